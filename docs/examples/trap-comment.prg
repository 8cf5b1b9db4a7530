Commented
; look around
scn
  trn 1
jmp -2
