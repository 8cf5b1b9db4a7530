Forgetful
scn
cmp #1,0
jmp 3
trn 1
jmp -4
mov
