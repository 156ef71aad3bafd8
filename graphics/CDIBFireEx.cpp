// Fire image whose flames spawn most at a centre column.
#include "graphics/CDIBFireEx.h"

#include <cstdlib>
#include "core/Trace.h"

CDIBFireEx::CDIBFireEx() { TRACE("CDIBFireEx::CDIBFireEx"); }

CDIBFireEx::~CDIBFireEx()
{
    TRACE("CDIBFireEx::~CDIBFireEx");
    // The qualified name fixes the call to this class. CDIBImage's destructor then releases again
    // and finds its pointers already null.
    CDIBFireEx::Release();
}

void CDIBFireEx::Release()
{
    TRACE("CDIBFireEx::Release");
    CDIBImage::Release();
    FreeField();
}

bool CDIBFireEx::Initialize()
{
    TRACE("CDIBFireEx::Initialize");
    Release();
    if (!Create(fire::kWidth, fire::kHeight)) return false;
    if (!AllocField()) {
        // AllocField leaves cleanup to its caller, and the picture already exists here.
        Release();
        return false;
    }
    mnCenter = fire::kWidth / 2;
    mnWidth = fire::kWidth;
    return true;
}

void CDIBFireEx::SetMove(bool moving, bool clear)
{
    TRACE("CDIBFireEx::SetMove");
    StoreMove(*this, moving, clear);
}

void CDIBFireEx::SetDrawParam(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour, int32_t tintR,
                              int32_t tintG, int32_t tintB)
{
    TRACE("CDIBFireEx::SetDrawParam");
    StoreDrawParam(x, y, width, height, colour, tintR, tintG, tintB);
}

int64_t CDIBFireEx::SpawnChance(int32_t column) const
{
    const int64_t half = mnWidth / 2;
    const int64_t distance = std::llabs(int64_t(column) - mnCenter);
    // A zero half would divide by zero below.
    if (half <= 0) return distance == 0 ? 40 : 0;
    // With centre 400 and width 800, half is 400: column 400 gives 40, column 200 gives 20, column
    // 0 gives 0. Farther out than half the value turns negative; as that is not above 40, Advance
    // still draws a random number for the column.
    return (half - distance) * 40 / half;
}

void CDIBFireEx::Move(int32_t ms)
{
    TRACE("CDIBFireEx::Move");
    if (!mbMove || !mpHeat) {
        // Drops the remainder, so a restart does not inherit time from before the stop.
        mnLeftTime = 0;
        return;
    }
    // Even with no whole step due, Advance recolours the picture from the field.
    Advance(TakeSteps(ms), mpBits, [this](int32_t k) { return SpawnChance(k); });
}

void CDIBFireEx::Draw(CDIBImage* target)
{
    TRACE("CDIBFireEx::Draw");
    // An empty rectangle (a layer fire never played yet) draws nothing.
    if (!mbMove || !mpHeat || !target || mnDrawW <= 0 || mnDrawH <= 0) return;
    fire::BuildQuad(mQuad, mnDrawX, mnDrawY, mnDrawW, mnDrawH, mDrawColor);
    StretchBltBlend(target, &mQuad, false);
}
