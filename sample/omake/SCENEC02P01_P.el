# x y width height
0 0 120 90
0 90 120 90
