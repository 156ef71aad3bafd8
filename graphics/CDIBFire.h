#pragma once
// Rising flames on a small heat field, drawn stretched over a target rectangle.
//
// The image's own pixels are the coloured heat field (800 x 150); a quad maps
// its inner part (the crop) onto the target. The simulation advances in whole
// 10 ms steps and keeps the remainder for the next Move, so the flame speed
// does not depend on the frame rate. New flames draw from the process-wide
// random generator, column by column from the left.
//
// CDIBFire spawns flames evenly across the bottom row (the Fire transition);
// CDIBFireEx (CDIBFireEx.h) spawns most at a centre column (the layer fire).
#include <cstdint>

#include "graphics/CDIBImage.h"
#include "core/Random.h"

// The simulation shared by both fire images.
namespace fire {

constexpr int32_t kStep = 10;         // milliseconds per simulation step
constexpr int32_t kWidth = 800;       // heat field columns
constexpr int32_t kHeight = 150;      // heat field rows
constexpr int32_t kHeatBase = 10000;  // least heat of a new flame cell
constexpr int32_t kMaxHeat = 767;     // heat beyond this draws as white
constexpr int32_t kPaletteSize = 768;
constexpr int32_t kCropU = 80;   // trunc(800 * 0.1)
constexpr int32_t kCropV = 15;   // trunc(150 * 0.1)
constexpr int32_t kCropW = 640;  // 800 - trunc(800 * 0.1 * 2)
constexpr int32_t kCropH = 120;  // 150 - trunc(150 * 0.1 * 2)

// Red ramp, then yellow, then white; alpha bytes 0.
void FillPalette(uint32_t* palette);
// A new flame cell: rnd() % 1000 + base, saturated to 32 bits.
int32_t NewFlame(int32_t base);
// Heat rises one row and cools (rows 1 .. H-2 read, rows 0 .. H-3 written).
void Rise(int32_t* heat);
// Colours every cell into the image, then tints it when any tint is set.
void Colour(const int32_t* heat, const uint32_t* palette, uint32_t* pixels, int32_t tintR, int32_t tintG,
            int32_t tintB);
// The quad from the draw rectangle onto the crop.
void BuildQuad(DIBVERTEX& quad, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour);

// The field, palette and draw parameters both fire images keep, with the
// steps they take the same way.
struct State {
    bool IsMoving() const { return mbMove != 0; }
    const int32_t* GetHeat() const { return mpHeat; }
    int32_t* GetHeat() { return mpHeat; }
    const DIBVERTEX& GetQuad() const { return mQuad; }
    int32_t GetLeftTime() const { return mnLeftTime; }

    uint8_t mbMove = 0;
    int32_t* mpHeat = nullptr;     // W x H, row by row, top row first
    uint32_t* mpPalette = nullptr;  // 768 colours
    int32_t mnHeatBase = 0;
    DIBVERTEX mQuad = {};
    int32_t mnDrawX = 0, mnDrawY = 0, mnDrawW = 0, mnDrawH = 0;
    int32_t mnCropU = 0, mnCropV = 0, mnCropW = 0, mnCropH = 0;
    uint32_t mDrawColor = 0;
    int32_t mnTintR = 0, mnTintG = 0, mnTintB = 0;
    int32_t mnLeftTime = 0;

    // Allocates the field and palette and resets the draw parameters; false
    // when memory runs out (the caller then releases).
    bool AllocField();
    void FreeField();
    void StoreMove(CDIBImage& image, bool moving, bool clear);
    void StoreDrawParam(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour, int32_t tintR,
                        int32_t tintG, int32_t tintB);
    // Whole steps due after ms more; the remainder waits for the next call.
    int32_t TakeSteps(int32_t ms);
    // Runs the steps: each refills the bottom row, column k burning when a
    // random draw % 100 falls below chance(k) (above 40 draws nothing), then
    // rises; the field is coloured into pixels at the end.
    template <class Chance>
    void Advance(int32_t steps, uint32_t* pixels, Chance chance);
};

template <class Chance>
void State::Advance(int32_t steps, uint32_t* pixels, Chance chance)
{
    int32_t* bottom = mpHeat + (kHeight - 1) * kWidth;
    for (int32_t s = 0; s < steps; ++s) {
        for (int32_t k = 0; k < kWidth; ++k) {
            const int64_t e = chance(k);
            if (e > 40 || keva::Random() % 100 >= e)
                bottom[k] = 0;
            else
                bottom[k] = NewFlame(mnHeatBase);
        }
        Rise(mpHeat);
    }
    Colour(mpHeat, mpPalette, pixels, mnTintR, mnTintG, mnTintB);
}

}  // namespace fire

class CDIBFire : public CDIBImage, public fire::State {
public:
    CDIBFire();
    ~CDIBFire() override;
    void Release() override;
    // Creates the field and the palette; false when memory runs out (the image
    // must then not be moved or drawn; Move and Draw do nothing).
    virtual bool Initialize();

    void SetMove(bool moving, bool clear);
    void SetDrawParam(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour, int32_t tintR,
                      int32_t tintG, int32_t tintB);
    void Move(int32_t ms);
    void Draw(CDIBImage* target);
};
