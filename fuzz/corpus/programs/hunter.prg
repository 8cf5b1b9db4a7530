Hunter
scn
cmp #1,0
jmp 6
cmp #1,2
jmp 6
rnd 2,2
trn #2
jmp -7
mov
jmp -9
kll
jmp -11
