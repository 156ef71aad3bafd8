// The scenario screens of the extras screen.
#include "game/NewSnrScreen.h"

#include "core/Trace.h"
#include "game/CDIBGameScreen.h"
#include "game/CDIBSnrScreen.h"

// The game's scenario screen, with its message window; it reads the script.
CDIBSnrBaseScreen* NewSnrScreen(CBaseGame* owner, const SnrScreenParam& param)
{
    TRACE("NewSnrScreen");
    return MakeScreen<CDIBSnrScreen>(owner, &param);
}
