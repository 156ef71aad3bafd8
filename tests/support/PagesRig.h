#pragma once
// Services with what the composition pages use: a sprite cache holding
// pictures made in memory, the dirty-region manager and an input poller whose
// keys are set directly. Also a stand-in movie sprite that counts its calls.
#include <cstdint>
#include <functional>
#include <string>

#include "graphics/CDIBDirtyRgn.h"
#include "graphics/CDIBMovieSprite.h"
#include "graphics/CDIBSprite.h"
#include "graphics/CSpriteCache.h"
#include "scenario/CDIBSnrLayer.h"
#include "framework/CInput.h"
#include "tests/support/TestServices.h"

namespace keva_test {

// A movie sprite whose playing state is plain fields; it counts its calls.
class PagesFakeMovie : public CDIBMovieSprite {
public:
    bool Read(const char*) override { return false; }
    void Play(int32_t loopLimit) override
    {
        nPlays += 1;
        nLoopLimit = loopLimit;
    }
    void Stop() override {}
    void Move(int32_t ms) override
    {
        if (bMoved) return;
        bMoved = 1;
        nMoves += 1;
        nMovedMs += ms;
    }
    void ClearMoved() override
    {
        bMoved = 0;
        nClears += 1;
    }
    void SetPause(bool pause) override { bPaused = pause ? 1 : 0; }
    bool IsPaused() const override { return bPaused != 0; }
    void SetRate(float rate) override { fRate = rate; }
    float GetRate() const override { return fRate; }
    void ConvertFrame() override {}

    int32_t nMoves = 0;     // Moves that acted
    int32_t nMovedMs = 0;   // their milliseconds in all
    uint8_t bMoved = 0;
    uint8_t bPaused = 0;
    float fRate = 0.0f;
    int32_t nClears = 0;
    int32_t nPlays = 0;
    int32_t nLoopLimit = 0;  // the last Play's
};

class PagesRig {
public:
    PagesRig()
    {
        mCache.Initialize(nullptr);
        mRgn.Initialize();
        mServices.mpSpriteCache = &mCache;
        mServices.mpDirtyRgn = &mRgn;
        mServices.mpInput = &mInput;
    }
    ~PagesRig()
    {
        mCache.Release();
        // The members go before the services: nothing may reach them on the way.
        InstallServices(nullptr);
    }
    PagesRig(const PagesRig&) = delete;
    PagesRig& operator=(const PagesRig&) = delete;

    // Registers a picture under `key` (the cache keeps one reference of its own).
    template <class Sprite = CDIBSprite>
    Sprite* AddSprite(const std::string& key, int w, int h, const std::function<uint32_t(int, int)>& pixel)
    {
        Sprite* s = new Sprite();
        if (!s->Create(w, h)) {
            delete s;
            return nullptr;
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) s->GetRow(y)[x] = pixel(x, y);
        s->SetKey(key.c_str());
        if (!mCache.Add(s)) {
            delete s;
            return nullptr;
        }
        return s;
    }

    // Sets the keys of this frame's poll: pressed (this poll) and held.
    void Keys(std::initializer_list<uint8_t> pressed = {}, std::initializer_list<uint8_t> held = {})
    {
        for (auto& k : mInput.mKey) k = CInput::KeyData{};
        for (uint8_t k : pressed) mInput.mKey[k].bPush = mInput.mKey[k].bDown = 1;
        for (uint8_t k : held) mInput.mKey[k].bDown = 1;
    }

    TestServices mServices;
    CSpriteCache mCache;
    CDIBDirtyRgn mRgn;
    CInput mInput;
};

}  // namespace keva_test
