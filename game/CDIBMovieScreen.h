#pragma once
// The movie screen: one full-screen movie between two screens.
//
// It is called over the screen that asks for it (ChangeScreen with keep 1),
// plays the movie through the main window's movie player and returns to that
// screen with two fades of 1000 ms, starting the parameter's music track on the
// way back when it names one. While the movie plays the screen draws nothing
// (the frame loop shows the movie); afterwards a still image of its own holds
// the movie's last picture, which lies under the return transition.
//
// The screen has no controls, no definition file and neither the back nor the
// draw image of a base screen: its Move, Update, Draw and CopyImage never reach
// the base screen's paths over those images.
//
// Per frame, by step: 0 starts the movie (grabbed when the parameter asks or
// the renderer presenter is in use); 1 waits for its end or, for a skippable
// movie, a click of either button, Escape or Control held; 2 stops it and
// keeps its last picture; 3 asks to return (again each frame until the flow
// takes the screen away; the flow ignores a return while one runs). A movie
// that cannot be played goes from step 0 straight to step 3.
#include <cstdint>

#include "framework/CDIBBaseScreen.h"
#include "game/ScreenOpeners.h"

class CDIBImage;

class CDIBMovieScreen : public CDIBBaseScreen {
public:
    static constexpr int32_t kReturnFadeMs = 1000;
    static constexpr int32_t kMusicFadeInMs = 1000;

    explicit CDIBMovieScreen(CBaseGame* parent);
    ~CDIBMovieScreen() override;

    // Copies the parameter (names cut to their fields) and makes the still
    // image (opaque black). False only when memory runs out (or no parameter).
    bool Initialize(const MovieParam* param);
    void Release() override;
    void Move(int32_t ms) override;
    // Nothing while the movie plays; afterwards the still image.
    void Draw(CDIBImage* target) override;
    void CopyImage(CDIBImage* target) override;
    void Update() override {}

    // Back to the caller: two fades and the parameter's music, if any. Does
    // nothing while a change of screens runs.
    void OnEnd();

    const MovieParam& GetParam() const { return mParam; }
    CDIBImage* GetStillImage() const { return mpStillImage; }
    int32_t GetStep() const { return mnRunStep; }

private:
    MovieParam mParam{};
    CDIBImage* mpStillImage = nullptr;
};
