Cut
mov 1,5 ignored
trn 1
mo
jmp -2
