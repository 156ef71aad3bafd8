#pragma once
// The screen-transition player: changes the picture from a FROM image to a TO
// image over a duration, in one of fifteen ways.
//
// FROM and TO are borrowed (owned by the caller) and must stay alive and keep
// their size for the whole transition; FROM, TO and the target are the same size
// (800 x 600 in every use). Per frame the owner calls Move once, reads
// mbActive, then calls Draw once. The owner sets mbSkip to jump to the end: the
// next Move brings the clock to the duration, the Draw after it shows the final
// picture, and the Move after that ends the transition.
//
// An id outside 1-15 (0 included) starts nothing: the player stays idle. Ids this
// build does not play yet also start nothing.
//
// Each effect lives in a room of its own (CDIBOverlapBlend.cpp,
// CDIBOverlapAlpha.cpp, ...) with its own state, reached through the transition
// table by effect id (CDIBOverlap.cpp; the room interface is CDIBOverlapRoom.h).
#include <cstdint>
#include <memory>

#include "graphics/OVPARAM.h"

class CDIBImage;

// The running effect's own state; each room derives its state from it.
struct OverlapState {
    virtual ~OverlapState() = default;
};

class CDIBOverlap {
public:
    CDIBOverlap();
    virtual ~CDIBOverlap();
    // Releases the running effect's resources and returns to id 0; leaves
    // mbActive alone. Harmless when idle.
    virtual void Release();

    // Starts the effect the record names. Returns whether one started.
    bool InitEffect(CDIBImage* from, CDIBImage* to, const OVPARAM* param);

    // Typed starts for the screens that start an effect without a record.
    void InitBlt(CDIBImage* from, CDIBImage* to, int32_t time);
    void InitFade(CDIBImage* from, CDIBImage* to, int32_t time);
    // The rule image is read by name through the sprite cache; a name that cannot
    // be read shows the read-error box and the transition draws nothing.
    void InitAlpha(CDIBImage* from, CDIBImage* to, int32_t time, int32_t type, const char* rule, int32_t soft);
    void InitWipe(CDIBImage* from, CDIBImage* to, int32_t time, int32_t type, const char* shape);
    // The flare sprite is read by name through the sprite cache (the read-error
    // box when it cannot be); without a usable one the transition is a plain
    // cross-fade. The flare plays while start <= elapsed <= end; side 1 brings it
    // from the right.
    void InitLensFlare(CDIBImage* from, CDIBImage* to, int32_t time, const char* flare, int32_t start, int32_t end,
                       int32_t side);
    // Sets FROM's and TO's alpha bytes to 255 (the owner's pictures change).
    void InitBlur(CDIBImage* from, CDIBImage* to, int32_t time, int32_t mode);

    // The same starts with the rule or shape picture given directly (not owned;
    // must outlive the transition). The named forms end here.
    void InitAlphaImage(CDIBImage* from, CDIBImage* to, int32_t time, int32_t type, CDIBImage* rule, int32_t soft);
    void InitWipeImage(CDIBImage* from, CDIBImage* to, int32_t time, int32_t type, CDIBImage* shape);

    void Move(int32_t ms);
    void Draw(CDIBImage* target);

    // ---- for the effect rooms ----
    // The common start of every effect: a running effect is released first;
    // then FROM, TO, the id and the duration are recorded, the clock set to 0,
    // the skip flag cleared and the player made active.
    void Begin(CDIBImage* from, CDIBImage* to, int32_t id, int32_t time);
    // The running effect's state: set by its start, dropped after its release.
    OverlapState* GetState() const { return mpState.get(); }
    void SetState(std::unique_ptr<OverlapState> state) { mpState = std::move(state); }

    uint8_t mbActive = 0;
    CDIBImage* mpFrom = nullptr;
    CDIBImage* mpTo = nullptr;
    int32_t mnEffect = 0;
    int32_t mnTime = 0;     // elapsed ms
    int32_t mnMaxTime = 0;  // duration ms
    uint8_t mbSkip = 0;

private:
    std::unique_ptr<OverlapState> mpState;
};
