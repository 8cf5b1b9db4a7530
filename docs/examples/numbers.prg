Numbers
set 2,300
set 3,200
set 4,-129
set $5,$10
set 6,x1F
set 7,0x1f
set 8,-$10
set 9,12ab
add 9,-1 ; one back
add 9, -1 ; one back
set 1,2,3
