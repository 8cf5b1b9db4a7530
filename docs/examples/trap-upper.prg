Shouter
SCN
cmp #1,2
jmp 3
Trn 1
jmp -4
kll
jmp -6
