Overshoot
mov
trn 1
jmp -3
