#pragma once
// The screen flow: owns the screens and moves from one to the next.
//
// It holds the current screen, the screen that becomes current when a change
// ends, and a stack of up to 256 called screens. A change runs one transition
// (old picture to new) or two (old picture to black, black to new), and may
// change the music on the way. The main window calls Move and then Draw once a
// frame.
//
// Ownership: every screen handed to ChangeScreen belongs to the flow from then
// on. Screens the flow lets go are deleted when the running change ends, never
// inside the call that dropped them (their own code may still be running).
#include <cstdint>
#include <vector>

#include "graphics/OVPARAM.h"
#include "media/BGMCHANGE.h"

class CDIBBaseScreen;
class CDIBImage;
class CDIBOverlap;

constexpr int kRootFlowStack = 256;

class CRootFlow {
public:
    CRootFlow();
    virtual ~CRootFlow();
    virtual bool Initialize();
    virtual void Release();

    // Replaces the current screen (keep false, dropping every called screen) or
    // calls next over it (keep true). next may be null: the flow then closes the
    // program when the change ends. Ignored while a change runs, and when next
    // is a screen the flow already holds.
    void ChangeScreen(const OVPARAM* effect, const OVPARAM* second, const BGMCHANGE* bgm, CDIBBaseScreen* next,
                      bool keep);
    // Leaves the current screen and returns to the screen count levels down the
    // stack. Ignored while a change runs or when the stack is empty.
    void ReturnScreen(const OVPARAM* effect, const OVPARAM* second, const BGMCHANGE* bgm, int32_t count);

    // One frame of `ms` milliseconds: the current screen, or the running change.
    void Move(int32_t ms);
    void Draw(CDIBImage* target);

    CDIBBaseScreen* GetCurrentScreen() const { return mpCurrent; }
    CDIBBaseScreen* GetNextScreen() const { return mpNext; }
    int32_t GetStackDepth() const { return mnStackCount; }
    CDIBBaseScreen* GetStackScreen(int32_t index) const
    {
        return (index >= 0 && index < mnStackCount) ? mpStack[index] : nullptr;
    }
    bool IsChanging() const { return mbChange != 0; }
    CDIBOverlap* GetOverlap() const { return mpOverlap; }

protected:
    // The music player as the music change sees it. Kept together so that the
    // flow's music steps have one seam; tests replace them.
    virtual bool BGMCache(const char* name);
    virtual bool BGMRead(const char* name);
    virtual bool BGMPlay(int32_t fadeIn, bool loop);
    virtual void BGMStop(int32_t fadeOut);
    virtual bool BGMCheckPlaying(const char* name);
    virtual bool BGMIsPlaying();
    virtual bool BGMIsFading();
    virtual void BGMFinishFade();

    // The test that the game's data can be read, done once by Initialize.
    virtual bool CheckStartScenario();

private:
    void StartChange(const OVPARAM* effect, const OVPARAM* second, const BGMCHANGE* bgm, bool callFirst);
    void StartEffect(const OVPARAM* record);
    void MoveBGM(bool& proceed, int32_t ms);
    void EndChange();
    void Drop(CDIBBaseScreen* screen);
    void DeleteDropped();
    bool Owns(const CDIBBaseScreen* screen) const;
    bool SkipRequested();
    void AddAllDirty();

    CDIBBaseScreen* mpCurrent = nullptr;
    CDIBBaseScreen* mpNext = nullptr;
    uint8_t mbKeep = 0;
    CDIBBaseScreen* mpStack[kRootFlowStack] = {};
    int32_t mnStackCount = 0;
    CDIBOverlap* mpOverlap = nullptr;
    CDIBImage* mpOVImage[2] = {nullptr, nullptr};
    uint8_t mbDelay = 0;  // a second transition follows the first
    uint32_t mnFillColor = 0;
    OVPARAM mOVParam2 = {};
    uint8_t mbBGMChange = 0;
    BGMCHANGE mBGMChange = {};
    int32_t mnBGMCount = 0;
    uint8_t mbBGMSkip = 0;
    int32_t mnBGMState = 0;

    // A change is running (set by ChangeScreen/ReturnScreen, cleared when it
    // ends); also covers a change whose next screen is null.
    uint8_t mbChange = 0;
    // Screens let go during the running change, deleted when it ends.
    std::vector<CDIBBaseScreen*> mDropped;
};
