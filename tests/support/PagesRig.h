#pragma once
// Services with what the composition pages use: a sprite cache holding
// pictures made in memory, the dirty-region manager and an input poller whose
// keys are set directly. Also a stand-in movie sprite and movie operations
// that count their calls.
#include <cstdint>
#include <functional>
#include <string>

#include "graphics/CDIBDirtyRgn.h"
#include "graphics/CDIBSprite.h"
#include "graphics/CSpriteCache.h"
#include "scenario/CDIBSnrLayer.h"
#include "framework/CInput.h"
#include "tests/support/TestServices.h"

namespace keva_test {

// A sprite that answers the movie class name; its playing state is plain fields.
class PagesFakeMovie : public CDIBSprite {
public:
    const char* GetClassName() const override { return "CDIBMovie"; }
    int32_t nMoves = 0;     // Moves that acted
    int32_t nMovedMs = 0;   // their milliseconds in all
    uint8_t bMoved = 0;
    uint8_t bPaused = 0;
    float fRate = 0.0f;
    int32_t nClears = 0;
};

inline PagesFakeMovie* AsFakeMovie(CDIBSprite* s) { return static_cast<PagesFakeMovie*>(s); }

inline const SnrMovieOps& PagesFakeMovieOps()
{
    static const SnrMovieOps ops = {
        [](CDIBSprite* m, int32_t ms) {
            PagesFakeMovie* f = AsFakeMovie(m);
            if (f->bMoved) return;
            f->bMoved = 1;
            f->nMoves += 1;
            f->nMovedMs += ms;
        },
        [](const CDIBSprite* m) { return static_cast<const PagesFakeMovie*>(m)->fRate; },
        [](CDIBSprite* m, float rate) { AsFakeMovie(m)->fRate = rate; },
        [](const CDIBSprite* m) { return static_cast<const PagesFakeMovie*>(m)->bPaused != 0; },
        [](CDIBSprite* m, bool pause) { AsFakeMovie(m)->bPaused = pause ? 1 : 0; },
        [](CDIBSprite* m) {
            AsFakeMovie(m)->bMoved = 0;
            AsFakeMovie(m)->nClears += 1;
        },
    };
    return ops;
}

class PagesRig {
public:
    PagesRig()
    {
        mCache.Initialize(nullptr);
        mRgn.Initialize();
        mServices.mpSpriteCache = &mCache;
        mServices.mpDirtyRgn = &mRgn;
        mServices.mpInput = &mInput;
        CDIBSnrLayer::SetMovieOps(&PagesFakeMovieOps());
    }
    ~PagesRig()
    {
        CDIBSnrLayer::SetMovieOps(nullptr);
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
