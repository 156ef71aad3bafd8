#pragma once
// A strip of aged-film frames made once from one picture, shown one random
// frame per Move so that the picture flickers like an old film.
//
// The image is width x (height x cells): the cells lie one below the other,
// cell i at rows i x height .. (i + 1) x height - 1. MakeAnmCell renders every
// cell from a source picture: the source stretched over the cell, a faint ghost
// copy a few pixels off, white specks and, when sprites are given, a random
// scratch (one of the scratch sprite's elements 0 to 2, stretched to the cell's
// height) and the overlay sprite's element 0 laid over in black. All randomness
// (the process-wide generator, in a fixed order per cell) and all compositing
// happen there; a frame then costs one quad blit. Every stretched blit samples
// the nearest pixel: smoothing would pull the neighbouring elements of a sprite
// sheet into the scratch and overlay edges.
//
// The sprites belong to the caller and must outlive the image's use of them.
#include <cstdint>

#include "graphics/CDIBImage.h"
#include "graphics/EffectRect.h"

class CDIBSprite;

namespace film {

constexpr uint32_t kGhostColor = 0x40FFFFFFu;  // white, alpha 64
constexpr uint32_t kSpeckColor = 0x20FFFFFFu;  // white, alpha 32
constexpr int32_t kScratchShapes = 3;          // scratch sprite elements 0, 1, 2
// Source places of the cells are 16-bit.
constexpr int32_t kMaxSide = 32768;

}  // namespace film

class CDIBFilm : public CDIBImage {
public:
    CDIBFilm();
    ~CDIBFilm() override;
    // The picture; the sprites are forgotten, not freed.
    void Release() override;
    // Creates a strip of `cells` cells, each width x height, and keeps the sprites
    // (either may be null). False when a size or the count is not positive, when
    // width or height x cells passes 32768 (the quads' 16-bit source places), or
    // when memory runs out; Move and Draw then do nothing.
    virtual bool Initialize(int32_t width, int32_t height, int32_t cells, CDIBSprite* overlay, CDIBSprite* scratch);

    // Renders every cell from the source; false when there is no source or
    // strip, or the work pictures cannot be made. A scratch sprite with fewer
    // than three elements draws no scratches and no numbers for them; an
    // element of it with no width or height is chosen but left out (the numbers
    // after the choice are not drawn).
    bool MakeAnmCell(CDIBImage* source);
    void SetMove(bool moving);
    // The rectangle the shown cell is stretched onto, and the modulation colour.
    // The next Move takes them; until then the last frame's rectangle and colour stay.
    void SetDrawParam(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour);
    // While moving, chooses a random cell and builds its quad (the ms are not
    // used: a new cell every Move, whatever the frame's length).
    void Move(int32_t ms);
    // While moving, blends the quad into the target without smoothing. Nothing
    // is drawn when the quad was built from an empty rectangle. The target is
    // not cleared: an alpha below 255 lays the frame over what it held.
    void Draw(CDIBImage* target);

    // ---- state, for the transition and tests ----
    bool IsMoving() const { return mbMove != 0; }
    const EffectRect& GetDrawParam() const { return mDraw; }
    int32_t GetCellCount() const { return mnCells; }
    int32_t GetCellHeight() const { return mnCells > 0 && !IsEmpty() ? mHeight / mnCells : 0; }
    const DIBVERTEX& GetQuad() const { return mQuad; }

private:
    void MakeCell(CDIBImage* source, CDIBImage& cell, CDIBImage& specks);

    uint8_t mbMove = 0;
    CDIBSprite* mpScratch = nullptr;  // not owned
    CDIBSprite* mpOverlay = nullptr;  // not owned
    int32_t mnCells = 0;
    EffectRect mDraw;  // rectangle and colour
    DIBVERTEX mQuad = {};
};
