// The makers of the screens the title's menu opens.
#include "game/TitleMenu.h"

#include "core/Trace.h"
#include "game/CDIBConfScreen.h"
#include "game/CDIBOmakeScreen.h"
#include "game/CDIBOptionScreen.h"
#include "game/NewSnrScreen.h"

TitleMenu DefaultTitleMenu()
{
    TRACE("DefaultTitleMenu");
    TitleMenu menu;
    menu.start = [](const SnrScreenParam& param) -> CDIBBaseScreen* { return NewSnrScreen(nullptr, param); };
    // The save and load screen is not part of this build yet: Load does nothing.
    menu.omake = [](CBaseGame* owner, const char* music) -> CDIBBaseScreen* {
        return MakeScreen<CDIBOmakeScreen>(owner, music);
    };
    menu.option = [](CBaseGame* owner) -> CDIBBaseScreen* {
        return MakeScreen<CDIBOptionScreen>(owner, static_cast<const void*>(nullptr));
    };
    menu.quit = [](CBaseGame* owner, CBaseGame* caller, int32_t tag) -> CDIBBaseScreen* {
        const ConfParam param{CONF_MODE_QUIT, caller, tag};
        return MakeScreen<CDIBConfScreen>(owner, &param);
    };
    return menu;
}

TitleMenu& GetTitleMenu()
{
    static TitleMenu menu = DefaultTitleMenu();
    return menu;
}
