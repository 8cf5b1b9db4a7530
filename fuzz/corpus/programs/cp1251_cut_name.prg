abcdefghà€xyz
kll
