Sower
scn
cmp #1,0
jmp 3
trn 1
jmp -4
mov
add 2,1
cmp #2,4
jmp 2
jmp -9
set 2,0
trn 1
crt 3,9
trn 0
jmp -14
scn
cmp #1,2
jmp 3
trn 1
jmp -4
kll
jmp -6
