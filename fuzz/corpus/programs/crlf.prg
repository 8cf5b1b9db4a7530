Spiral walker 2
scn
cmp #1,2
jmp 6
mov
trn $1
add 2,-3
set #2,$1F
MOV 1

kll #300
