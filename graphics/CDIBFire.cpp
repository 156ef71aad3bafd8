// Fire image with flames spawned evenly across the bottom row, and the
// simulation steps shared with the layer fire.
#include "graphics/CDIBFire.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "graphics/Saturate.h"
#include "core/Random.h"
#include "core/Trace.h"

namespace fire {

void FillPalette(uint32_t* palette)
{
    // Each ramp raises one channel while the earlier ones stay at 255, so the ramps join without a
    // jump: entries 255 and 256 are both 0xFF0000. Entry 300 is 0xFF2C00, as 300 - 256 = 44 =
    // 0x2C.
    for (int32_t i = 0; i < 256; ++i) {
        palette[i] = uint32_t(i) << 16;
        palette[256 + i] = 0xFF0000u | uint32_t(i) << 8;
        palette[512 + i] = 0xFFFF00u | uint32_t(i);
    }
}

int32_t NewFlame(int32_t base)
{
    // A script may give any base: saturate instead of overflowing.
    return Sat32(int64_t(keva::Random() % 1000) + base);
}

// Works in place without a second buffer: step j reads rows j and j + 1 and writes row j - 1,
// which no later step reads. Going from the bottom up would read rows already changed.
void Rise(int32_t* heat)
{
    for (int32_t j = 1; j <= kHeight - 2; ++j) {
        int32_t* row = heat + j * kWidth;
        const int32_t* below = row + kWidth;
        int32_t* above = row - kWidth;
        for (int32_t k = 1; k <= kWidth - 2; ++k) {
            // The 64-bit sum holds four heats near the 32-bit limit. With 10000 below and nothing
            // around, the result is 10000 / 4 - 7 = 2493; an average of 8 leaves 1, and anything
            // lower goes out.
            int64_t v = (int64_t(below[k]) + row[k - 1] + row[k + 1] + row[k]) / 4;
            above[k] = v < 8 ? 0 : int32_t(v - 7);
        }
    }
}

void Colour(const int32_t* heat, const uint32_t* palette, uint32_t* pixels, int32_t tintR, int32_t tintG,
            int32_t tintB)
{
    const int32_t cells = kWidth * kHeight;
    for (int32_t i = 0; i < cells; ++i) {
        int32_t g = heat[i];
        // Negative heat (a negative base from a script) draws as empty.
        if (g > 0) {
            // 767 is the palette's last index. Alpha grows with heat up to 128; heat 383 gives 383
            // * 128 / 767 = 63.
            g = std::min(g, kMaxHeat);
            pixels[i] = palette[g] | uint32_t(g * 128 / kMaxHeat) << 24;
        } else {
            pixels[i] = 0;
        }
    }
    if (tintR == 0 && tintG == 0 && tintB == 0) return;
    auto add = [](uint32_t c, int32_t t) {
        return uint32_t(std::clamp<int64_t>(int64_t(c) + t, 0, 255));
    };
    // The tint pass replaces the alpha set above with 255, in empty cells as well: a tint of 20,
    // 0, 0 turns an empty cell into 0xFF140000.
    for (int32_t i = 0; i < cells; ++i) {
        uint32_t p = pixels[i];
        uint32_t r = add(p >> 16 & 0xFF, tintR);
        uint32_t gr = add(p >> 8 & 0xFF, tintG);
        uint32_t b = add(p & 0xFF, tintB);
        pixels[i] = 0xFF000000u | r << 16 | gr << 8 | b;
    }
}

void BuildQuad(DIBVERTEX& quad, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour)
{
    const int64_t r = int64_t(x) + width, b = int64_t(y) + height;
    quad.pos[DIBVERTEX::TL] = {DibCoord(x), DibCoord(y), 0};
    quad.pos[DIBVERTEX::TR] = {DibCoord(r), DibCoord(y), 0};
    quad.pos[DIBVERTEX::BR] = {DibCoord(r), DibCoord(b), 0};
    quad.pos[DIBVERTEX::BL] = {DibCoord(x), DibCoord(b), 0};
    // The crop spans 80..720 by 15..135, which leaves out the edge columns Rise never writes and
    // the bottom row where flames are spawned.
    quad.src[DIBVERTEX::TL] = {int16_t(kCropU), int16_t(kCropV)};
    quad.src[DIBVERTEX::TR] = {int16_t(kCropU + kCropW), int16_t(kCropV)};
    quad.src[DIBVERTEX::BR] = {int16_t(kCropU + kCropW), int16_t(kCropV + kCropH)};
    quad.src[DIBVERTEX::BL] = {int16_t(kCropU), int16_t(kCropV + kCropH)};
    quad.color = colour;
}

bool State::AllocField()
{
    // The trailing () zeroes the heat, so the fire starts cold. Arrays from an earlier call are
    // not freed here, so FreeField must run first.
    mpHeat = new (std::nothrow) int32_t[size_t(kWidth) * kHeight]();
    mpPalette = new (std::nothrow) uint32_t[kPaletteSize];
    if (!mpHeat || !mpPalette) return false;
    FillPalette(mpPalette);
    mnHeatBase = kHeatBase;
    mnDrawX = 0;
    mnDrawY = 0;
    mnDrawW = kWidth;
    mnDrawH = kHeight;
    mnCropU = kCropU;
    mnCropV = kCropV;
    mnCropW = kCropW;
    mnCropH = kCropH;
    mDrawColor = 0xFFFFFFFFu;
    mnTintR = mnTintG = mnTintB = 0;
    return true;
}

void State::FreeField()
{
    delete[] mpHeat;
    mpHeat = nullptr;
    delete[] mpPalette;
    mpPalette = nullptr;
}

void State::StoreMove(CDIBImage& image, bool moving, bool clear)
{
    mbMove = moving ? 1 : 0;
    // Colour runs only from Move, so the picture is wiped along with the heat; otherwise a Draw
    // before the next Move would show the old flames.
    if (clear && mpHeat) {
        std::memset(mpHeat, 0, sizeof(int32_t) * size_t(kWidth) * kHeight);
        image.FillFull(0);
    }
}

void State::StoreDrawParam(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour, int32_t tintR,
                           int32_t tintG, int32_t tintB)
{
    mnDrawX = x;
    mnDrawY = y;
    mnDrawW = width;
    mnDrawH = height;
    mDrawColor = colour;
    mnTintR = tintR;
    mnTintG = tintG;
    mnTintB = tintB;
}

int32_t State::TakeSteps(int32_t ms)
{
    // With 6 ms left over, 16 more make 22: two steps, and 2 ms wait.
    mnLeftTime += ms;
    const int32_t steps = mnLeftTime / kStep;
    mnLeftTime %= kStep;
    return steps;
}

}  // namespace fire

CDIBFire::CDIBFire() { TRACE("CDIBFire::CDIBFire"); }

CDIBFire::~CDIBFire()
{
    TRACE("CDIBFire::~CDIBFire");
    CDIBFire::Release();
}

void CDIBFire::Release()
{
    TRACE("CDIBFire::Release");
    CDIBImage::Release();
    FreeField();
}

bool CDIBFire::Initialize()
{
    TRACE("CDIBFire::Initialize");
    Release();
    if (!Create(fire::kWidth, fire::kHeight)) return false;
    // Release also frees an array that was made before the other failed; the null mpHeat then
    // stops Move and Draw.
    if (!AllocField()) {
        Release();
        return false;
    }
    return true;
}

void CDIBFire::SetMove(bool moving, bool clear)
{
    TRACE("CDIBFire::SetMove");
    StoreMove(*this, moving, clear);
}

void CDIBFire::SetDrawParam(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour, int32_t tintR,
                            int32_t tintG, int32_t tintB)
{
    TRACE("CDIBFire::SetDrawParam");
    StoreDrawParam(x, y, width, height, colour, tintR, tintG, tintB);
}

// Even with no step due, the field is coloured again and the quad rebuilt, so a new tint or
// rectangle takes effect at the next Move.
void CDIBFire::Move(int32_t ms)
{
    TRACE("CDIBFire::Move");
    if (!mbMove || !mpHeat) {
        mnLeftTime = 0;
        return;
    }
    // Every column burns with the same chance.
    Advance(TakeSteps(ms), mpBits, [](int32_t) { return int64_t(40); });
    fire::BuildQuad(mQuad, mnDrawX, mnDrawY, mnDrawW, mnDrawH, mDrawColor);
}

void CDIBFire::Draw(CDIBImage* target)
{
    TRACE("CDIBFire::Draw");
    if (!mbMove || !mpHeat || !target) return;
    StretchBltBlend(target, &mQuad, false);
}
