Botà
scn
cmp #1,0
jmp -2
mov
