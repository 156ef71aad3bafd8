#pragma once
// The scenario command table: one row per command of compiled scenario files,
//
//   X(id, NAME)
//
// with the 16-bit command id of the file format and the name the interpreter
// shows in its messages and the assembler reads. The rows generate the id
// constants snr::kCmdNAME and the name table snr::kCommands (SnrCommands.h),
// the interpreter's virtual handlers CDIBSnrBaseScreen::MoveCmdNAME and its
// dispatch; an id without a row runs MoveCmdUnknow.
//
// A new command is one row here plus the body of its handler. A screen derived
// from the interpreter replaces a command by overriding MoveCmdNAME; the base
// handlers of the commands marked "game screen" only step over them, since the
// interpreter has no message window. Rows stay in ascending id order (checked
// where the names are made).
#define KEVA_SNR_COMMANDS(X)                                                   \
    X(1, LPT)               /* save point */                                   \
    X(2, LS)                /* continue in another scenario file */            \
    X(3, JP)                /* jump to a label */                              \
    X(4, ONJP)              /* jump to the label a value chooses */            \
    X(5, MOV)               /* set an integer variable */                      \
    X(6, IF)                /* jump when conditions hold */                    \
    X(7, ATIMES)            /* start the wait timer */                         \
    X(8, AWAIT)             /* wait for the timer or a key */                  \
    X(9, RANDOM)            /* random integer in a range */                    \
    X(10, CMPSTR)           /* jump when two strings are equal */              \
    X(100, IMREAD)          /* read a sprite into an image slot */             \
    X(101, IMFREE)          /* free an image slot */                           \
    X(102, LYIMAGE)         /* back-page layer image */                        \
    X(103, LYPOS)           /* back-page layer position */                     \
    X(104, LYSIZE)          /* back-page layer size */                         \
    X(105, LYCOLOR)         /* back-page layer colour */                       \
    X(106, LYBLEND)         /* back-page layer blending */                     \
    X(107, LYANTI)          /* back-page layer smoothing */                    \
    X(108, LYACTION)        /* animation of a back-page layer */               \
    X(109, LYCAMSTATE)      /* camera state of a back-page layer */            \
    X(110, OVERLAP)         /* transition to the back page */                  \
    X(111, CAMMOVE)         /* camera move */                                  \
    X(112, CURSOR)          /* mouse cursor slot */                            \
    X(113, MOVIE)           /* full-screen movie (game screen) */              \
    X(200, BGMLIST)         /* music list entry */                             \
    X(201, BGMPLAY)         /* play music */                                   \
    X(202, BGMSTOP)         /* stop music */                                   \
    X(203, BGMWAIT)         /* wait for a music fade */                        \
    X(204, VOICELIST)       /* voice name prefix entry */                      \
    X(205, VOICEPLAY)       /* play a voice */                                 \
    X(206, VOICESTOP)       /* stop the voice */                               \
    X(207, VOICEWAIT)       /* wait for the voice */                           \
    X(208, SEPLAY)          /* play a sound effect */                          \
    X(209, SESTOP)          /* stop a sound effect */                          \
    X(210, SEWAIT)          /* wait for a sound effect */                      \
    X(211, SEREAD)          /* read a sound effect into a slot */              \
    X(212, SEFREE)          /* free a sound-effect slot */                     \
    X(1000, MSG)            /* message (game screen) */                        \
    X(1001, MWO)            /* open the message window (game screen) */        \
    X(1002, MWC)            /* close the message window (game screen) */       \
    X(1003, SELECT)         /* choice screen (game screen) */                  \
    X(1004, CHKSCEXEC)      /* whether a scene replay runs */                  \
    X(1005, SUBTITLE)       /* sub-title of the next save */                   \
    X(1006, SETCGFLAG)      /* set a picture flag */                           \
    X(1007, SETSCENEFLAG)   /* set a scene flag */                             \
    X(1008, SETMESSKIP)     /* message skip switch (game screen) */            \
    X(1009, SELITEM)        /* define a choice item */                         \
    X(2000, MESFTSIZE)      /* text size (game screen) */                      \
    X(2001, MESFTCOLOR)     /* text or shadow colour (game screen) */          \
    X(2002, MESFTBLOD)      /* bold (game screen) */                           \
    X(2003, MESFTSHADOW)    /* shadow (game screen) */                         \
    X(2004, MESTXAREA)      /* text area (no effect) */                        \
    X(2005, MESTXKINSOKU)   /* line-start rule switch (game screen) */         \
    X(2006, MESTXDOWN)      /* bracket indent switch (game screen) */          \
    X(2007, MESNAME)        /* name plate of the next message (game screen) */ \
    X(2008, MESVPLAY)       /* voice of the message (game screen) */           \
    X(2009, MESVSTOP)       /* stop or await the voice (game screen) */        \
    X(2010, MESRUN)         /* free-form message output (game screen) */       \
    X(2011, BLOGSAVEBEGIN)  /* no effect */                                    \
    X(2012, BLOGSAVEEND)    /* no effect */                                    \
    X(2013, SELMAKE)        /* store a window choice (game screen) */          \
    X(2014, SELRUN)         /* show the stored choices (game screen) */        \
    X(2015, ACTMAKE)        /* set an animation up */                          \
    X(2016, ACTFREE)        /* release an animation */                         \
    X(2017, ACTPLAY)        /* start animations */                             \
    X(2018, ACTSTOP)        /* stop animations */                              \
    X(2019, SCREENACT)      /* animation over the whole page */                \
    X(2020, SAVESAM)        /* how the save thumbnail is made */               \
    X(2021, FACE)           /* no effect */                                    \
    X(2040, MOVIEPAUSE)     /* pause a movie sprite */                         \
    X(2041, MOVIERATE)      /* movie sprite rate */                            \
    X(2042, MOVIELOOP)      /* movie sprite loop count */                      \
    X(10000, END)           /* end of the scenario */
