#pragma once
// The one place the extras screen gets its scenario screens from.
#include "scenario/CDIBSnrBaseScreen.h"

class CBaseGame;

// Makes the game's scenario screen with `owner` (which keeps the play's
// variables) and initialises it with `param`: a new game of the script named
// there. Null when it cannot be made or set up; the failure has been shown and
// nothing is left behind.
CDIBSnrBaseScreen* NewSnrScreen(CBaseGame* owner, const SnrScreenParam& param);
