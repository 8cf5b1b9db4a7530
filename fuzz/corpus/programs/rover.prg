Rover
scn
cmp #1,0
jmp 4
rnd 2,2
trn #2
jmp -5
mov
jmp -7
