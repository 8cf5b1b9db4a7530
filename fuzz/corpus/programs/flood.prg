Flood
crt 0,2
trn 1
jmp -2
