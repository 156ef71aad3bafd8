#pragma once
// The movie screen: one full-screen movie through the main window's movie
// player, then back to the screen that called it, optionally starting a music
// track. Called with keep 1 by the scenario's MOVIE (and the title's opening).
//
// Its steps: 0 starts the movie (at the music volume of the settings, or
// silent with music off); 1 waits for its end or, for a skippable movie, a
// click, the right button, Escape or CONTROL held; 2 stops it and keeps its
// last picture; 3 returns. A movie that cannot be played returns at once,
// without a message. While the movie plays the screen draws nothing (the main
// window shows the movie); from its stop on, the kept picture.
#include <cstdint>

#include "framework/CDIBBaseScreen.h"
#include "game/ScreenOpeners.h"

class CDIBMovieScreen : public CDIBBaseScreen {
public:
    explicit CDIBMovieScreen(CBaseGame* parent);
    ~CDIBMovieScreen() override;

    using CDIBBaseScreen::Initialize;
    // Copies the parameter and makes the 800 x 600 still picture; false when
    // it cannot be made.
    bool Initialize(const MovieParam* param);
    void Release() override;
    void Move(int32_t ms) override;
    void Draw(CDIBImage* target) override;
    void CopyImage(CDIBImage* target) override;
    void Update() override {}
    // Back to the caller, with the parameter's music.
    void OnEnd();

    const MovieParam& GetParam() const { return mParam; }
    CDIBImage* GetStill() const { return mpStill; }

protected:
    MovieParam mParam = {};
    CDIBImage* mpStill = nullptr;
};
