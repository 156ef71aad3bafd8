// The makers of the screens opened from the game, and the changes to them.
#include "game/ScreenOpeners.h"

#include "core/Services.h"
#include "core/Trace.h"
#include "game/CDIBConfScreen.h"
#include "game/CDIBGameScreen.h"
#include "game/CDIBMovieScreen.h"
#include "game/CDIBOmakeScreen.h"
#include "game/CDIBOptionScreen.h"
#include "game/CDIBSaveLoadScreen.h"
#include "game/CDIBTitleScreen.h"
#include "game/NewSnrScreen.h"
#include "media/CBGMBuffer.h"
#include "platform/ByteStream.h"

namespace {

ScreenMakers DefaultMakers()
{
    // titleMusic gets no default here, which sends TitleMusic to the title layout's own field.
    ScreenMakers m;
    m.title = [](int32_t arg) -> CDIBBaseScreen* {
        // Any argument other than kTitleOnMenu, not just 0, starts with the opening.
        const uint8_t start = arg == kTitleOnMenu ? CDIBTitleScreen::kStartMenu : CDIBTitleScreen::kStartOpening;
        return MakeScreen<CDIBTitleScreen>(nullptr, &start);
    };
    m.start = [](const SnrScreenParam& param) -> CDIBBaseScreen* { return NewSnrScreen(nullptr, param); };
    m.conf = [](CBaseGame* owner, const ConfParam& param) -> CDIBBaseScreen* {
        return MakeScreen<CDIBConfScreen>(owner, &param);
    };
    m.option = [](CBaseGame* owner) -> CDIBBaseScreen* {
        // The cast gives MakeScreen a typed null: its Param is deduced from this pointer, and a
        // bare nullptr would not compile.
        return MakeScreen<CDIBOptionScreen>(owner, static_cast<const void*>(nullptr));
    };
    m.movie = [](CBaseGame* owner, const MovieParam& param) -> CDIBBaseScreen* {
        return MakeScreen<CDIBMovieScreen>(owner, &param);
    };
    m.saveLoad = [](CBaseGame* owner, bool save) -> CDIBBaseScreen* { return CDIBSaveLoadScreen::Make(owner, save); };
    m.omake = [](CBaseGame* owner, const char* music) -> CDIBBaseScreen* {
        return MakeScreen<CDIBOmakeScreen>(owner, music);
    };
    return m;
}

}  // namespace

ScreenMakers& GetScreenMakers()
{
    static ScreenMakers makers = DefaultMakers();
    return makers;
}

// Assigns into the existing object, so references handed out earlier by GetScreenMakers stay valid
// and see the defaults.
void ResetScreenMakers() { GetScreenMakers() = DefaultMakers(); }

std::string TitleMusic()
{
    const ScreenMakers& m = GetScreenMakers();
    if (m.titleMusic) return m.titleMusic();
    const char* music = CDIBTitleScreen::sLayout.szMusic;
    return std::string(music, FixedLength(music, sizeof CDIBTitleScreen::sLayout.szMusic));
}

BGMCHANGE MusicChange(const std::string& name, int32_t flags, int32_t fadeIn, int32_t fadeOut)
{
    BGMCHANGE c = {};
    CopyFixed(c.szName, sizeof c.szName, name);
    c.nFlag = flags;
    c.nDelay = 0;
    c.nFadeIn = fadeIn;
    c.nFadeOut = fadeOut;
    return c;
}

// The flags start as stop and play and are narrowed from there: an empty name leaves BGM_STOP, a
// track that CheckPlaying reports leaves 0. Without a BGM buffer nothing can be checked, so a
// named track is still sent as stop and play. The name and fade times go into the record in every
// case.
BGMCHANGE ReturnMusicChange(const std::string& name, int32_t fadeIn, int32_t fadeOut)
{
    TRACE("ReturnMusicChange");
    int32_t flags = BGM_STOP | BGM_PLAY;
    if (name.empty()) {
        flags = BGM_STOP;
    } else {
        CBGMBuffer* bgm = GetServices().GetBGMBuffer();
        if (bgm && bgm->CheckPlaying(name.c_str())) flags = 0;
    }
    return MusicChange(name, flags, fadeIn, fadeOut);
}

bool CallMadeScreen(CDIBBaseScreen* screen, const OVPARAM* effect, const OVPARAM* second, const BGMCHANGE* bgm,
                    bool keep)
{
    TRACE("CallMadeScreen");
    Services& services = GetServices();
    if (!screen) {
        services.PostQuit();
        return false;
    }
    services.ChangeScreen(effect, second, bgm, screen, keep);
    return true;
}

bool ChangeToTitle(int32_t fadeOutMs, int32_t fadeInMs, const BGMCHANGE& bgm)
{
    TRACE("ChangeToTitle");
    const OVPARAM out = FadeParam(fadeOutMs), in = FadeParam(fadeInMs);
    const ScreenMakers& makers = GetScreenMakers();
    // This case must not go through CallMadeScreen, which takes a null screen for a failed maker
    // and would quit without running the fades. Here the null goes to ChangeScreen and the result
    // is true.
    if (!makers.title) {
        // No title: the flow closes the program when the change has run.
        GetServices().ChangeScreen(&out, &in, &bgm, nullptr, false);
        return true;
    }
    return CallMadeScreen(makers.title(kTitleOnMenu), &out, &in, &bgm, false);
}
