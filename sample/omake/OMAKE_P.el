# x y width height: element n = cell n of the extras screen's controls
0 0 30 30   # page 1, normal
150 0 30 30   # page 1, focused
300 0 30 30   # page 1, pressed
450 0 30 30   # page 1, disabled
600 0 30 30   # page 1, focused, disabled
0 30 30 30   # page 2, normal
150 30 30 30   # page 2, focused
300 30 30 30   # page 2, pressed
450 30 30 30   # page 2, disabled
600 30 30 30   # page 2, focused, disabled
0 60 30 30   # page 3, normal
150 60 30 30   # page 3, focused
300 60 30 30   # page 3, pressed
450 60 30 30   # page 3, disabled
600 60 30 30   # page 3, focused, disabled
0 90 120 40   # mode switch in the picture mode (to scenes), normal
150 90 120 40   # mode switch in the picture mode (to scenes), focused
300 90 120 40   # mode switch in the picture mode (to scenes), pressed
450 90 120 40   # mode switch in the picture mode (to scenes), disabled
600 90 120 40   # mode switch in the picture mode (to scenes), focused, disabled
0 130 120 40   # mode switch in the scene mode (to pictures), normal
150 130 120 40   # mode switch in the scene mode (to pictures), focused
300 130 120 40   # mode switch in the scene mode (to pictures), pressed
450 130 120 40   # mode switch in the scene mode (to pictures), disabled
600 130 120 40   # mode switch in the scene mode (to pictures), focused, disabled
0 170 120 40   # return, normal
150 170 120 40   # return, focused
300 170 120 40   # return, pressed
450 170 120 40   # return, disabled
600 170 120 40   # return, focused, disabled
0 210 40 40   # previous track, normal
150 210 40 40   # previous track, focused
300 210 40 40   # previous track, pressed
450 210 40 40   # previous track, disabled
600 210 40 40   # previous track, focused, disabled
0 250 40 40   # play, normal
150 250 40 40   # play, focused
300 250 40 40   # play, pressed
450 250 40 40   # play, disabled
600 250 40 40   # play, focused, disabled
0 290 40 40   # stop, normal
150 290 40 40   # stop, focused
300 290 40 40   # stop, pressed
450 290 40 40   # stop, disabled
600 290 40 40   # stop, focused, disabled
0 330 40 40   # next track, normal
150 330 40 40   # next track, focused
300 330 40 40   # next track, pressed
450 330 40 40   # next track, disabled
600 330 40 40   # next track, focused, disabled
0 370 150 35   # character 1, normal
150 370 150 35   # character 1, focused
300 370 150 35   # character 1, pressed
450 370 150 35   # character 1, disabled
600 370 150 35   # character 1, focused, disabled
0 405 150 35   # character 2, normal
150 405 150 35   # character 2, focused
300 405 150 35   # character 2, pressed
450 405 150 35   # character 2, disabled
600 405 150 35   # character 2, focused, disabled
0 440 150 35   # character 3, normal
150 440 150 35   # character 3, focused
300 440 150 35   # character 3, pressed
450 440 150 35   # character 3, disabled
600 440 150 35   # character 3, focused, disabled
0 475 150 35   # character 4, normal
150 475 150 35   # character 4, focused
300 475 150 35   # character 4, pressed
450 475 150 35   # character 4, disabled
600 475 150 35   # character 4, focused, disabled
0 510 150 35   # character 5, normal
150 510 150 35   # character 5, focused
300 510 150 35   # character 5, pressed
450 510 150 35   # character 5, disabled
600 510 150 35   # character 5, focused, disabled
0 545 150 35   # character 6, normal
150 545 150 35   # character 6, focused
300 545 150 35   # character 6, pressed
450 545 150 35   # character 6, disabled
600 545 150 35   # character 6, focused, disabled
0 580 150 35   # character 7, normal
150 580 150 35   # character 7, focused
300 580 150 35   # character 7, pressed
450 580 150 35   # character 7, disabled
600 580 150 35   # character 7, focused, disabled
