/*
 * Collects the screen rectangles touched in a frame, merges them with those of the frame before
 * and hands the result to a presenter. The adding methods write into the region at mnCurrent, Flip
 * swaps the two regions, and GetUnion feeds both the exported region data and the presentation.
 * Flip has to come before a frame's adds, because it empties the region they go into.
 */
#include "graphics/CDIBDirtyRgn.h"

#include <algorithm>
#include <new>
#include <vector>

#include "graphics/CDIBImage.h"
#include "graphics/PixelKernels.h"
#include "platform/Presenter.h"
#include "core/Trace.h"

namespace {

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return std::min(std::max(v, lo), hi); }

// Clears the alpha bytes inside the rectangles (clipped to the image).
void ClearAlpha(CDIBImage& image, const std::vector<DIBRECT>& rects)
{
    uint32_t* bits = image.GetBits();
    const int32_t w = image.GetWidth(), h = image.GetHeight();
    for (const DIBRECT& r : rects) {
        const int32_t l = Clamp(r.left, 0, w), rr = Clamp(r.right, 0, w);
        const int32_t t = Clamp(r.top, 0, h), b = Clamp(r.bottom, 0, h);
        // The l < rr test skips a rectangle clamped to no width: 900..950 in an image 800 wide
        // gives l = rr = 800.
        for (int32_t y = t; y < b && l < rr; ++y) pixelkernels::ClearAlphaRow(bits + size_t(y) * size_t(w) + size_t(l), rr - l);
    }
}

}  // namespace

bool gbAlphaFlip = true;

CDIBDirtyRgn::CDIBDirtyRgn() = default;

CDIBDirtyRgn::~CDIBDirtyRgn() { Release(); }

// Starting with Release lets a second call replace the old objects without leaking them. A failure
// leaves what was already made for the next Release or the destructor.
bool CDIBDirtyRgn::Initialize()
{
    TRACE("CDIBDirtyRgn::Initialize");
    Release();
    mpImage = new (std::nothrow) CDIBImage();
    if (!mpImage) return false;
    if (!mpImage->Create(kWidth, kHeight)) return false;
    mpImage->CreateRGN();
    mpRgn[0] = new (std::nothrow) CDIBRegion();
    mpRgn[1] = new (std::nothrow) CDIBRegion();
    if (!mpRgn[0] || !mpRgn[1]) return false;
    mnCurrent = 0;
    return true;
}

void CDIBDirtyRgn::Release()
{
    TRACE("CDIBDirtyRgn::Release");
    delete mpImage;
    mpImage = nullptr;
    for (CDIBRegion*& r : mpRgn) {
        delete r;
        r = nullptr;
    }
    delete mpRgnData;
    mpRgnData = nullptr;
}

void CDIBDirtyRgn::AddRect(DIBINCLRECT* rect)
{
    TRACE("CDIBDirtyRgn::AddRect");
    if (!rect) return;
    rect->left = Clamp(rect->left, 0, kWidth - 1);
    rect->right = Clamp(rect->right, 0, kWidth - 1);
    rect->top = Clamp(rect->top, 0, kHeight - 1);
    rect->bottom = Clamp(rect->bottom, 0, kHeight - 1);
    // Inclusive edges turn exclusive here: 10..19 goes in as 10..20. Clamping to 799 before adding
    // 1 keeps the result within 800.
    if (mpRgn[mnCurrent]) mpRgn[mnCurrent]->AddRect(rect->left, rect->top, rect->right + 1, rect->bottom + 1);
}

void CDIBDirtyRgn::AddVertex(const DIBVERTEX* quad)
{
    TRACE("CDIBDirtyRgn::AddVertex");
    if (!quad || !mpRgn[mnCurrent]) return;
    int32_t minX = quad->pos[0].x, maxX = minX, minY = quad->pos[0].y, maxY = minY;
    // The corners may come in any order, so a turned quad works too: x of 30, 90, 70 and 10 gives
    // 10..90, added as 10..91.
    for (int i = 1; i < 4; ++i) {
        minX = std::min<int32_t>(minX, quad->pos[i].x);
        maxX = std::max<int32_t>(maxX, quad->pos[i].x);
        minY = std::min<int32_t>(minY, quad->pos[i].y);
        maxY = std::max<int32_t>(maxY, quad->pos[i].y);
    }
    minX = Clamp(minX, 0, kWidth - 1);
    maxX = Clamp(maxX, 0, kWidth - 1);
    minY = Clamp(minY, 0, kHeight - 1);
    maxY = Clamp(maxY, 0, kHeight - 1);
    mpRgn[mnCurrent]->AddRect(minX, minY, maxX + 1, maxY + 1);
}

void CDIBDirtyRgn::AddAll()
{
    TRACE("CDIBDirtyRgn::AddAll");
    if (mpRgn[mnCurrent]) mpRgn[mnCurrent]->AddRect(0, 0, kWidth, kHeight);
}

void CDIBDirtyRgn::Flip()
{
    TRACE("CDIBDirtyRgn::Flip");
    // The region left behind keeps the last frame's changes for GetUnion; the one now current held
    // those of the frame before that, which are dropped.
    mnCurrent ^= 1;
    if (mpRgn[mnCurrent]) mpRgn[mnCurrent]->Clear();
}

CDIBRegion CDIBDirtyRgn::GetUnion() const
{
    CDIBRegion u;
    for (const CDIBRegion* r : mpRgn)
        if (r) u.Union(*r);
    return u;
}

void CDIBDirtyRgn::MakeRgnData()
{
    TRACE("CDIBDirtyRgn::MakeRgnData");
    CDIBRegion u = GetUnion();
    // The old object is freed at every call, so no pointer to it may be kept across calls. If the
    // new allocation fails, mpRgnData becomes null.
    delete mpRgnData;
    mpRgnData = new (std::nothrow) DIBREGIONDATA();
    if (!mpRgnData) return;
    mpRgnData->rects = u.GetRects();
    mpRgnData->bound = u.GetBox();
    for (DIBRECT& r : mpRgnData->rects) {
        r.left = Clamp(r.left, 0, kWidth);
        r.right = Clamp(r.right, 0, kWidth);
        r.top = Clamp(r.top, 0, kHeight);
        r.bottom = Clamp(r.bottom, 0, kHeight);
    }
}

void CDIBDirtyRgn::BltDC(platform::Presenter* target, bool alphaFlip)
{
    TRACE("CDIBDirtyRgn::BltDC");
    if (!mpImage || mpImage->IsEmpty() || !target) return;
    // The union is taken afresh instead of from mpRgnData, so rectangles added after MakeRgnData
    // are presented too.
    const std::vector<DIBRECT> rects = GetUnion().GetRects();
    if (rects.empty()) return;
    // Only what is presented is cleared: the rest of the image is not shown this
    // frame, and an idle frame costs nothing. The renderer shows it all.
    if (alphaFlip) {
        if (target->GetKind() == platform::Presenter::Kind::kRenderer)
            ClearAlpha(*mpImage, {DIBRECT{0, 0, mpImage->GetWidth(), mpImage->GetHeight()}});
        else
            ClearAlpha(*mpImage, rects);
    }
    std::vector<platform::Rect> list;
    list.reserve(rects.size());
    for (const DIBRECT& r : rects) list.push_back(platform::Rect{r.left, r.top, r.right, r.bottom});
    target->PresentRects(mpImage->GetBits(), mpImage->GetWidth(), mpImage->GetHeight(), list.data(), list.size());
}

void CDIBDirtyRgn::BltDC(platform::Presenter* target) { BltDC(target, gbAlphaFlip); }
