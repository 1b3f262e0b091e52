a
bc
