// Fire image whose flames spawn most at a centre column.
#include "graphics/CDIBFireEx.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "shell/Random.h"
#include "shell/Trace.h"

CDIBFireEx::CDIBFireEx() { TRACE("CDIBFireEx::CDIBFireEx"); }

CDIBFireEx::~CDIBFireEx()
{
    TRACE("CDIBFireEx::~CDIBFireEx");
    CDIBFireEx::Release();
}

void CDIBFireEx::Release()
{
    TRACE("CDIBFireEx::Release");
    CDIBImage::Release();
    delete[] mpHeat;
    mpHeat = nullptr;
    delete[] mpPalette;
    mpPalette = nullptr;
}

bool CDIBFireEx::Initialize()
{
    TRACE("CDIBFireEx::Initialize");
    Release();
    if (!Create(fire::kWidth, fire::kHeight)) return false;
    mpHeat = new (std::nothrow) int32_t[size_t(fire::kWidth) * fire::kHeight]();
    mpPalette = new (std::nothrow) uint32_t[fire::kPaletteSize];
    if (!mpHeat || !mpPalette) {
        Release();
        return false;
    }
    fire::FillPalette(mpPalette);
    mnHeatBase = fire::kHeatBase;
    mnDrawX = 0;
    mnDrawY = 0;
    mnDrawW = fire::kWidth;
    mnDrawH = fire::kHeight;
    mnCropU = fire::kCropU;
    mnCropV = fire::kCropV;
    mnCropW = fire::kCropW;
    mnCropH = fire::kCropH;
    mDrawColor = 0xFFFFFFFFu;
    mnTintR = mnTintG = mnTintB = 0;
    mnCenter = fire::kWidth / 2;
    mnWidth = fire::kWidth;
    return true;
}

void CDIBFireEx::SetMove(bool moving, bool clear)
{
    TRACE("CDIBFireEx::SetMove");
    mbMove = moving ? 1 : 0;
    if (clear && mpHeat) {
        std::memset(mpHeat, 0, sizeof(int32_t) * size_t(fire::kWidth) * fire::kHeight);
        FillFull(0);
    }
}

void CDIBFireEx::SetDrawParam(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour, int32_t tintR,
                              int32_t tintG, int32_t tintB)
{
    TRACE("CDIBFireEx::SetDrawParam");
    mnDrawX = x;
    mnDrawY = y;
    mnDrawW = width;
    mnDrawH = height;
    mDrawColor = colour;
    mnTintR = tintR;
    mnTintG = tintG;
    mnTintB = tintB;
}

int64_t CDIBFireEx::SpawnChance(int32_t column) const
{
    const int64_t half = mnWidth / 2;
    const int64_t distance = std::llabs(int64_t(column) - mnCenter);
    if (half <= 0) return distance == 0 ? 40 : 0;
    return (half - distance) * 40 / half;
}

void CDIBFireEx::Move(int32_t ms)
{
    TRACE("CDIBFireEx::Move");
    if (!mbMove || !mpHeat) {
        mnLeftTime = 0;
        return;
    }
    mnLeftTime += ms;
    const int32_t steps = mnLeftTime / fire::kStep;
    mnLeftTime %= fire::kStep;
    int32_t* bottom = mpHeat + (fire::kHeight - 1) * fire::kWidth;
    for (int32_t s = 0; s < steps; ++s) {
        for (int32_t k = 0; k < fire::kWidth; ++k) {
            const int64_t e = SpawnChance(k);
            if (e > 40 || keva::Random() % 100 >= e)
                bottom[k] = 0;
            else
                bottom[k] = fire::NewFlame(mnHeatBase);
        }
        fire::Rise(mpHeat);
    }
    fire::Colour(mpHeat, mpPalette, mpBits, mnTintR, mnTintG, mnTintB);
}

void CDIBFireEx::Draw(CDIBImage* target)
{
    TRACE("CDIBFireEx::Draw");
    // An empty rectangle (a layer fire never played yet) draws nothing.
    if (!mbMove || !mpHeat || !target || mnDrawW <= 0 || mnDrawH <= 0) return;
    fire::BuildQuad(mQuad, mnDrawX, mnDrawY, mnDrawW, mnDrawH, mDrawColor);
    StretchBltBlend(target, &mQuad, false);
}
