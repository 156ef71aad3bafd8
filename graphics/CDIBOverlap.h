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
#include <cstdint>

#include "graphics/OVPARAM.h"

class CDIBImage;
class CDIBSprite;

class CDIBOverlap {
public:
    CDIBOverlap();
    virtual ~CDIBOverlap();
    // Releases the running effect's resources and returns to id 0; leaves
    // mbActive alone. Harmless when idle.
    virtual void Release();

    // Starts the effect the record names. Returns whether one started.
    bool InitEffect(CDIBImage* from, CDIBImage* to, const OVPARAM* param);

    void InitBlt(CDIBImage* from, CDIBImage* to, int32_t time);
    void InitFade(CDIBImage* from, CDIBImage* to, int32_t time);
    // The rule image is read by name through the sprite cache; a name that cannot
    // be read shows the read-error box and the transition draws nothing.
    void InitAlpha(CDIBImage* from, CDIBImage* to, int32_t time, int32_t type, const char* rule, int32_t soft);
    void InitWipe(CDIBImage* from, CDIBImage* to, int32_t time, int32_t type, const char* shape);

    // The same starts with the rule or shape picture given directly (not owned;
    // must outlive the transition). The named forms end here.
    void InitAlphaImage(CDIBImage* from, CDIBImage* to, int32_t time, int32_t type, CDIBImage* rule, int32_t soft);
    void InitWipeImage(CDIBImage* from, CDIBImage* to, int32_t time, int32_t type, CDIBImage* shape);

    void Move(int32_t ms);
    void Draw(CDIBImage* target);

    uint8_t mbActive = 0;
    CDIBImage* mpFrom = nullptr;
    CDIBImage* mpTo = nullptr;
    int32_t mnEffect = 0;
    int32_t mnTime = 0;     // elapsed ms
    int32_t mnMaxTime = 0;  // duration ms
    uint8_t mbSkip = 0;

private:
    void StartCommon(CDIBImage* from, CDIBImage* to, int32_t id, int32_t time);
    bool Packed() const;
    // t * scale / duration, taken as scale when the duration is not positive.
    int32_t Ratio(int32_t scale) const;
    // (duration - t) * scale / duration, taken as 0 when the duration is not positive.
    int32_t Remaining(int32_t scale) const;
    void SetupAlpha(int32_t type, CDIBImage* rule, int32_t soft);
    // Rule and shape pictures come from the sprite cache; one reference is held
    // from the start to the release.
    CDIBImage* ReadEffectImage(const char* name, bool reportError);
    void FreeEffectImage();

    void DrawBlt(CDIBImage* target);
    void DrawFade(CDIBImage* target);
    void DrawAlpha(CDIBImage* target);
    void DrawAlpha00(CDIBImage* target);
    void DrawAlpha01(CDIBImage* target);
    void DrawAlpha02(CDIBImage* target);
    void DrawWipe(CDIBImage* target);
    void DrawWipe00(CDIBImage* target);
    void DrawWipe01(CDIBImage* target);
    void ReleaseBlt() {}
    void ReleaseFade() {}
    void ReleaseAlpha();
    void ReleaseWipe();

    // The effect state, cleared by Release. Each effect keeps only its own part.
    struct State {
        int32_t nType = 0;               // Alpha and Wipe variant
        int32_t nSoft = 0;               // Alpha softness 0-255
        CDIBSprite* pSprite = nullptr;   // cache reference held (rule or shape)
        CDIBImage* pRule = nullptr;      // the rule or shape picture in use
        CDIBImage* pMix = nullptr;       // Alpha variant 0: the halfway picture, owned
    };
    State mState;
};
