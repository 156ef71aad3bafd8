# x y width height
0 0 200 30   # M01
0 30 200 30   # M02
0 60 200 30   # M03
