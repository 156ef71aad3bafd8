#pragma once
// The screens the title's menu opens, each reached through a maker of its own.
//
// A maker makes its screen with the owner given, initialises it with its
// parameter and answers it, or answers null after its own error box (the
// title then ends the program). It never hands the screen to the flow: the
// title does, with the fades and music change of its layout. An empty entry
// means the screen is not part of this build: its button does nothing.
//
// The entries in force start as the game's screens (TitleMenu.cpp); tests put
// stand-ins in their place and restore them.
#include <cstdint>
#include <functional>
#include <new>

class CBaseGame;
class CDIBBaseScreen;
struct SnrScreenParam;

struct TitleMenu {
    // Start: the scenario screen of a new game, without owner.
    std::function<CDIBBaseScreen*(const SnrScreenParam& param)> start;
    // Load: the save and load screen over `owner`, in load mode.
    std::function<CDIBBaseScreen*(CBaseGame* owner)> load;
    // Extras: the extras screen over `owner`; `music` (a 64-byte name field)
    // is the track it brings back when it is left.
    std::function<CDIBBaseScreen*(CBaseGame* owner, const char* music)> omake;
    // Options: the options screen over `owner`.
    std::function<CDIBBaseScreen*(CBaseGame* owner)> option;
    // End: the quit question over `owner`; the answer goes to
    // caller->Reaction(tag, 1 yes or 0 no).
    std::function<CDIBBaseScreen*(CBaseGame* owner, CBaseGame* caller, int32_t tag)> quit;
};

// The makers in force (process-wide).
TitleMenu& GetTitleMenu();
// The game's own makers, as GetTitleMenu starts.
TitleMenu DefaultTitleMenu();

// Makes a screen over `owner` and runs its Initialize(param); null (the screen
// deleted) when either fails.
template <class Screen, class Param>
Screen* MakeScreen(CBaseGame* owner, const Param* param)
{
    Screen* screen = new (std::nothrow) Screen(owner);
    if (screen && !screen->Initialize(param)) {
        delete screen;
        screen = nullptr;
    }
    return screen;
}
