AОхотница
mov
trn 1
