#pragma once
// The layer fire: like CDIBFire, but flames spawn most at a centre column and
// die out linearly toward half the spread width on either side. Its user sets
// the heat base, the centre column and the spread width directly after
// Initialize. The quad is built at the start of each Draw.
#include <cstdint>

#include "graphics/CDIBFire.h"

class CDIBFireEx : public CDIBImage, public fire::State {
public:
    CDIBFireEx();
    ~CDIBFireEx() override;
    void Release() override;
    // False when memory runs out (Move and Draw then do nothing).
    virtual bool Initialize();

    void SetMove(bool moving, bool clear);
    void SetDrawParam(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour, int32_t tintR,
                      int32_t tintG, int32_t tintB);
    void Move(int32_t ms);
    void Draw(CDIBImage* target);

    // The spawn chance of a column in percent, from 0; above 40 means the
    // column draws no random number and stays empty. A spread below 2 has no
    // half-width to fall off over: only the centre column burns then.
    int64_t SpawnChance(int32_t column) const;

    int32_t mnCenter = 0;  // centre column
    int32_t mnWidth = 0;   // spread width in columns
};
