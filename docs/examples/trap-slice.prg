Seeder
crt 2,3
jmp -1
mov
trn 1
jmp -2
