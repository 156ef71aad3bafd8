// The film image: the cells made once (ghost, specks, scratch, overlay) and the
// random cell shown per Move.
#include "graphics/CDIBFilm.h"

#include <cmath>

#include "graphics/CDIBSprite.h"
#include "core/Random.h"
#include "core/Trace.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

}  // namespace

CDIBFilm::CDIBFilm() { TRACE("CDIBFilm::CDIBFilm"); }

CDIBFilm::~CDIBFilm()
{
    TRACE("CDIBFilm::~CDIBFilm");
    CDIBFilm::Release();
}

void CDIBFilm::Release()
{
    TRACE("CDIBFilm::Release");
    CDIBImage::Release();
    mpScratch = nullptr;
    mpOverlay = nullptr;
    mnCells = 0;
}

bool CDIBFilm::Initialize(int32_t width, int32_t height, int32_t cells, CDIBSprite* overlay, CDIBSprite* scratch)
{
    TRACE("CDIBFilm::Initialize");
    Release();
    if (width <= 0 || height <= 0 || cells <= 0) return false;
    if (width > film::kMaxSide || int64_t(height) * cells > film::kMaxSide) return false;
    if (!Create(width, height * cells)) return false;
    mnCells = cells;
    mpOverlay = overlay;
    mpScratch = scratch;
    return true;
}

void CDIBFilm::MakeCell(CDIBImage* source, CDIBImage& cell, CDIBImage& specks)
{
    const int32_t w = mWidth, ch = mHeight / mnCells;
    DIBVERTEX q;
    source->SetStretchVertex(&q, 0, 0, w, ch, 0xFFFFFFFFu);
    source->StretchBltCopy(&cell, &q, false);

    // Ghost: up to 5 pixels off sideways and 10 up or down.
    const float phi = float(keva::Random() % 1000) * 0.001f * kTwoPi;
    const int32_t gx = int32_t(5.0f * std::cos(phi)), gy = int32_t(10.0f * std::sin(phi));
    source->SetStretchVertex(&q, gx, gy, w, ch, film::kGhostColor);
    source->StretchBltBlend(&cell, &q, false);

    // Specks: up to four layers, each pixel white with a chance of 5 in 100.
    const int32_t layers = keva::Random() % 5;
    const int64_t pixels = int64_t(w) * ch;
    for (int32_t n = 0; n < layers; ++n) {
        uint32_t* p = specks.GetBits();
        for (int64_t i = 0; i < pixels; ++i) p[i] = keva::Random() % 100 < 5 ? 0xFFFFFFFFu : 0u;
        specks.SetStretchVertex(&q, 0, 0, w, ch, film::kSpeckColor);
        specks.StretchBltBlend(&cell, &q, false);
    }

    // Scratch: one of three shapes stretched to the cell's height, sometimes
    // widened by the same factor, at a random place.
    if (mpScratch && mpScratch->GetSprtCount() >= film::kScratchShapes) {
        const int32_t e = keva::Random() % film::kScratchShapes;
        keva::Random();  // two numbers the scratch has always drawn and not used
        keva::Random();
        const SprtInfo* info = mpScratch->GetSprtInfo(e);
        const int32_t ew0 = info->width, eh0 = info->height;
        if (ew0 > 0 && eh0 > 0) {
            // Sizes are 16-bit and ch is at most 32768: every product fits.
            const float s = float(ch) / float(eh0);
            int32_t ew = ew0;
            if (keva::Random() % 100 < 20) ew = int32_t(float(ew0) * s);
            const int32_t eh = int32_t(s * float(eh0));
            const int32_t x = w == ew ? 0 : keva::Random() % (w - ew);
            const int32_t y = ch == eh ? 0 : keva::Random() % (ch - eh);
            mpScratch->SetStretchVertex(&q, e, x, y, ew, eh, 0xFFFFFFFFu);
            mpScratch->StretchBltBlend(&cell, &q, false);
        }
    }

    // Overlay: element 0 darkens the cell by its own alpha.
    if (mpOverlay) {
        mpOverlay->SetStretchVertex(&q, 0, 0, 0, w, ch, 0xFF000000u);
        mpOverlay->StretchBltBlend(&cell, &q, false);
    }
}

bool CDIBFilm::MakeAnmCell(CDIBImage* source)
{
    TRACE("CDIBFilm::MakeAnmCell");
    if (!source || source->IsEmpty() || IsEmpty() || mnCells <= 0) return false;
    const int32_t ch = mHeight / mnCells;
    CDIBImage cell, specks;
    if (!cell.Create(mWidth, ch) || !specks.Create(mWidth, ch)) return false;
    DIBVERTEX q;
    for (int32_t i = 0; i < mnCells; ++i) {
        MakeCell(source, cell, specks);
        cell.SetVertex(&q, 0, i * ch, 0, 0, mWidth, ch, 0xFFFFFFFFu);
        cell.StretchBltCopy(this, &q, false);
    }
    FillAlpha(255);
    return true;
}

void CDIBFilm::SetMove(bool moving)
{
    TRACE("CDIBFilm::SetMove");
    mbMove = moving ? 1 : 0;
}

void CDIBFilm::SetDrawParam(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour)
{
    TRACE("CDIBFilm::SetDrawParam");
    mDraw = {x, y, width, height, colour};
}

void CDIBFilm::Move(int32_t ms)
{
    TRACE("CDIBFilm::Move");
    (void)ms;
    if (!mbMove || IsEmpty() || mnCells <= 0) return;
    const int32_t ch = mHeight / mnCells;
    const int32_t k = keva::Random() % mnCells;
    const int64_t r = int64_t(mDraw.x) + mDraw.width - 1, b = int64_t(mDraw.y) + mDraw.height - 1;
    const int64_t top = int64_t(k) * ch, bottom = top + ch - 1, right = int64_t(mWidth) - 1;
    mQuad.pos[DIBVERTEX::TL] = {DibCoord(mDraw.x), DibCoord(mDraw.y), 0};
    mQuad.pos[DIBVERTEX::TR] = {DibCoord(r), DibCoord(mDraw.y), 0};
    mQuad.pos[DIBVERTEX::BR] = {DibCoord(r), DibCoord(b), 0};
    mQuad.pos[DIBVERTEX::BL] = {DibCoord(mDraw.x), DibCoord(b), 0};
    mQuad.src[DIBVERTEX::TL] = {0, DibCoord(top)};
    mQuad.src[DIBVERTEX::TR] = {DibCoord(right), DibCoord(top)};
    mQuad.src[DIBVERTEX::BR] = {DibCoord(right), DibCoord(bottom)};
    mQuad.src[DIBVERTEX::BL] = {0, DibCoord(bottom)};
    mQuad.color = mDraw.colour;
}

void CDIBFilm::Draw(CDIBImage* target)
{
    TRACE("CDIBFilm::Draw");
    if (!mbMove || IsEmpty() || !target) return;
    // A rectangle of no width or height turns its quad inside out, which would
    // still cover a sliver of two rows or columns.
    const auto& tl = mQuad.pos[DIBVERTEX::TL];
    if (mQuad.pos[DIBVERTEX::TR].x < tl.x || mQuad.pos[DIBVERTEX::BL].y < tl.y) return;
    StretchBltBlend(target, &mQuad, false);
}
