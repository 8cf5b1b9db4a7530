Spacer
scn
trn 1

jmp -2
