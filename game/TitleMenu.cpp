// The makers of the screens the title's menu opens.
#include "game/TitleMenu.h"

#include "core/Trace.h"

TitleMenu DefaultTitleMenu()
{
    TRACE("DefaultTitleMenu");
    TitleMenu menu;
    // One entry per screen, each a MakeScreen of its class with its parameter
    // (the scenario screen's SnrScreenParam, the save and load screen's save
    // flag 0, the extras screen's music, the confirmation dialog's ConfParam
    // {mode 0 (quit), caller, tag}). The screens not in this build leave theirs
    // empty.
    return menu;
}

TitleMenu& GetTitleMenu()
{
    static TitleMenu menu = DefaultTitleMenu();
    return menu;
}
