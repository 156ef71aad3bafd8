#pragma once
// The screens that the game's screens open from one another: the title, a new
// game's scenario screen, the confirmation dialog, the save and load screen,
// the options, the extras and the movie screen.
//
// A maker makes its screen with the owner given, initialises it with its
// parameter and answers it, or answers null after its own error box (the
// caller then ends the program). It never hands the screen to the flow: the
// caller does, with its own effects and music change. Every entry starts as
// the game's own screen; an entry left empty makes its callers do without it,
// as each entry says. Tests register stand-ins and reset the defaults.
#include <cstdint>
#include <functional>
#include <string>

#include "game/CDIBConfScreen.h"
#include "graphics/OVPARAM.h"
#include "media/BGMCHANGE.h"

class CBaseGame;
class CDIBBaseScreen;
struct SnrScreenParam;

// The movie screen's parameter.
constexpr int kMovieNameBytes = 64;
struct MovieParam {
    char szFile[kMovieNameBytes];  // the movie in the DATA source
    uint8_t bGrab;                 // drawn by the frame loop (1) or in the player's own window (0)
    uint8_t bSkip;                 // keys may end it early
    char szBGM[kMovieNameBytes];   // music started on the way back; "" none
};

// Title menu argument: open on the menu (the way back from a game).
constexpr int32_t kTitleOnMenu = 1;

struct ScreenMakers {
    // The title without owner (default: CDIBTitleScreen; arg 0 plays the
    // opening, kTitleOnMenu opens on the menu). Unset: leaving for the title
    // ends the program once the change has run.
    std::function<CDIBBaseScreen*(int32_t arg)> title;
    // The title's music. Unset: the title layout's music.
    std::function<std::string()> titleMusic;
    // A new game's scenario screen without owner (default: the game's
    // scenario screen). Unset: the title's Start does nothing.
    std::function<CDIBBaseScreen*(const SnrScreenParam& param)> start;
    // The confirmation dialog (default: CDIBConfScreen). Unset: the buttons
    // that ask (back to the title, quit) do nothing.
    std::function<CDIBBaseScreen*(CBaseGame* owner, const ConfParam& param)> conf;
    // The save and load screen (default: CDIBSaveLoadScreen). Unset: the save
    // and load buttons do nothing.
    std::function<CDIBBaseScreen*(CBaseGame* owner, bool save)> saveLoad;
    // The options (default: CDIBOptionScreen). Unset: the button does nothing.
    std::function<CDIBBaseScreen*(CBaseGame* owner)> option;
    // The extras (default: CDIBOmakeScreen); `music` (a 64-byte name field) is
    // the track it brings back when it is left. Unset: the button does nothing.
    std::function<CDIBBaseScreen*(CBaseGame* owner, const char* music)> omake;
    // The movie screen (default: CDIBMovieScreen). Unset: MOVIE shows nothing
    // and the script goes on.
    std::function<CDIBBaseScreen*(CBaseGame* owner, const MovieParam& param)> movie;
};

// The makers in force (process-wide), and the defaults back.
ScreenMakers& GetScreenMakers();
void ResetScreenMakers();
std::string TitleMusic();

// A music change record: name, flags (BGMChangeFlag), no delay.
BGMCHANGE MusicChange(const std::string& name, int32_t flags, int32_t fadeIn, int32_t fadeOut);
// The music change of a return to the screen that started a scene replay:
// no name stops the music, a name that already plays goes on, another one
// starts after the current music stopped.
BGMCHANGE ReturnMusicChange(const std::string& name, int32_t fadeIn, int32_t fadeOut);

// Hands a made screen to the flow (ChangeScreen). A null screen (its maker
// failed) ends the program instead; false then.
bool CallMadeScreen(CDIBBaseScreen* screen, const OVPARAM* effect, const OVPARAM* second, const BGMCHANGE* bgm,
                    bool keep);

// Replaces everything with the title opened on its menu, through two fades
// and the music change given. Without a title the program ends after the
// change; a title that cannot be made ends it at once (false).
bool ChangeToTitle(int32_t fadeOutMs, int32_t fadeInMs, const BGMCHANGE& bgm);
