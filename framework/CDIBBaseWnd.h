#pragma once
// The base of a window inside a screen (the message window): a timed open and
// close during which its controls ignore input.
#include <cstdint>

#include "framework/CBaseGame.h"

class CDIBBaseWnd : public CBaseGame {
public:
    explicit CDIBBaseWnd(CBaseGame* parent);
    ~CDIBBaseWnd() override;

    bool Initialize() override;
    void Release() override;
    void Move(int32_t ms) override;
    void Draw(CDIBImage* target) override;

    virtual void Open(bool animate);
    virtual void Close(bool animate);
    virtual void Blt(CDIBImage* target);
    virtual void MoveOpenClose(int32_t ms);
    virtual bool IsOpening() { return mbOpen != 0; }
    virtual bool IsAnimating() { return mbAnime != 0; }

    uint8_t mbAnime = 0;
    int32_t mnAnimeCount = 0;
    int32_t mnAnimeTime = 0;  // set by the owning window
    uint8_t mbOpen = 0;

private:
    void StartOpenClose(bool open, bool animate);
};
