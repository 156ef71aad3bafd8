#include "graphics/CDIBImage.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "graphics/CCpuInfo.h"
#include "graphics/PixelKernels.h"
#include "graphics/FastMemCopy.h"
#include "core/Trace.h"

namespace {

// Allocation and deletion must both name this alignment; freeing over-aligned memory with the
// plain operator delete is undefined.
constexpr std::align_val_t kPictureAlign{64};


}  // namespace

CDIBImage::CDIBImage() = default;

// The derived part is already gone when this runs, so only the base Release can be called here.
CDIBImage::~CDIBImage() { CDIBImage::Release(); }

// Can be called repeatedly, since each pointer is nulled after its delete. Width, height, size and
// clip keep their old values, so test mpBits, not the sizes, to learn whether a picture is held.
void CDIBImage::Release() {
    TRACE("CDIBImage::Release");
    if (mpBits) {
        ::operator delete(mpBits, kPictureAlign);
        mpBits = nullptr;
    }
    delete mpRgn;
    mpRgn = nullptr;
    delete mpRgnData;
    mpRgnData = nullptr;
}

bool CDIBImage::Create(int32_t width, int32_t height) {
    TRACE("CDIBImage::Create");
    // A picture already held would leak: let it go first.
    if (mpBits) {
        ::operator delete(mpBits, kPictureAlign);
        // Nulled before the checks below, so every failing return leaves the image empty. The
        // update region is not touched.
        mpBits = nullptr;
    }
    if (width <= 0 || height <= 0) return false;
    const int64_t bytes = static_cast<int64_t>(width) * height * 4;
    if (bytes > INT32_MAX) return false;
    void* memory = ::operator new(static_cast<size_t>(bytes), kPictureAlign, std::nothrow);
    if (!memory) return false;
    // Zero pixels have alpha 0, so a new picture starts fully transparent.
    std::memset(memory, 0, static_cast<size_t>(bytes));
    mpBits = static_cast<uint32_t*>(memory);
    mWidth = width;
    mHeight = height;
    mSize = static_cast<int32_t>(bytes);
    // Inclusive bounds: an 800 x 150 picture gets 0, 0, 799, 149.
    mClip = DIBRECT{0, 0, width - 1, height - 1};
    return true;
}

// ---- update region ----

bool CDIBImage::CreateRGN() {
    TRACE("CDIBImage::CreateRGN");
    // Starts over with a fresh region; a pointer obtained earlier from GetRGN is dangling after
    // this.
    delete mpRgn;
    mpRgn = new (std::nothrow) CDIBRegion();
    return mpRgn != nullptr;
}

CDIBRegion* CDIBImage::GetRGN() { return mpRgn; }

void CDIBImage::ClearRGN() {
    TRACE("CDIBImage::ClearRGN");
    // The rectangle's right and bottom are exclusive: the last column and row stay.
    if (mpRgn) mpRgn->SubtractRect(DIBRECT{0, 0, mWidth - 1, mHeight - 1});
}

void CDIBImage::MergeRGN(const CDIBRegion* region) {
    TRACE("CDIBImage::MergeRGN");
    if (mpRgn && region) mpRgn->Union(*region);
}

void CDIBImage::FullRGN() {
    TRACE("CDIBImage::FullRGN");
    if (mpRgn) mpRgn->AddRect(DIBRECT{0, 0, mWidth - 1, mHeight - 1});
}

void CDIBImage::AddRGN(const DIBVERTEX* quad) {
    TRACE("CDIBImage::AddRGN");
    if (!mpRgn || !quad) return;
    int32_t minX = quad->pos[0].x, maxX = minX, minY = quad->pos[0].y, maxY = minY;
    for (int i = 1; i < 4; ++i) {
        minX = std::min<int32_t>(minX, quad->pos[i].x);
        maxX = std::max<int32_t>(maxX, quad->pos[i].x);
        minY = std::min<int32_t>(minY, quad->pos[i].y);
        maxY = std::max<int32_t>(maxY, quad->pos[i].y);
    }
    // Adds the bounding box of the four corners. Corners are inclusive but the region's right and
    // bottom are exclusive, hence the + 1: corners from 10 to 19 become 10 to 20.
    mpRgn->AddRect(DIBRECT{minX, minY, maxX + 1, maxY + 1});
}

void CDIBImage::AddRGN(const DIBRECT* rect) {
    TRACE("CDIBImage::AddRGN");
    if (mpRgn && rect) mpRgn->AddRect(*rect);
}

int32_t CDIBImage::UpdateRegionData() {
    TRACE("CDIBImage::UpdateRegionData");
    if (!mpRgn) return 0;
    // Ends the life of the previous snapshot, so a pointer from GetRegionData must not be kept
    // across this call. Without a region the method has already returned and the old snapshot
    // stays.
    delete mpRgnData;
    mpRgnData = new (std::nothrow) DIBREGIONDATA();
    if (!mpRgnData) return 0;
    mpRgnData->rects = mpRgn->GetRects();
    mpRgnData->bound = mpRgn->GetBox();
    return mpRgnData->Count();
}

const DIBREGIONDATA* CDIBImage::GetRegionData() { return mpRgnData; }

// ---- fills ----

SCANCLIP CDIBImage::GetTargetClip() const {
    // A clip rectangle wholly outside the picture comes back with left > right or top > bottom;
    // callers must treat that as empty.
    SCANCLIP c{std::max(mClip.left, 0), std::max(mClip.top, 0), std::min(mClip.right, mWidth - 1),
               std::min(mClip.bottom, mHeight - 1)};
    return c;
}

void CDIBImage::FillFull(uint32_t color) {
    TRACE("CDIBImage::FillFull");
    if (!mpBits) return;
    const int64_t count = static_cast<int64_t>(mWidth) * mHeight;
    if (IsMMXSupported()) {
        // Blocks of pixels in vector stores, then the rest one by one.
        pixelkernels::FillRow(mpBits, count, color);
    } else {
        for (int64_t i = 0; i < count; ++i) mpBits[i] = color;
    }
}

void CDIBImage::FillBox(uint32_t color, int32_t x, int32_t y, int32_t width, int32_t height) {
    TRACE("CDIBImage::FillBox");
    if (!mpBits) return;
    const SCANCLIP c = GetTargetClip();
    int64_t x0 = x, y0 = y, w = width, h = height;
    if (x0 < c.left) {
        w += x0 - c.left;
        x0 = c.left;
    }
    if (y0 < c.top) {
        h += y0 - c.top;
        y0 = c.top;
    }
    if (x0 + w - 1 > c.right) w = c.right - x0 + 1;
    if (y0 + h - 1 > c.bottom) h = c.bottom - y0 + 1;
    if (w <= 0 || h <= 0) return;
    for (int64_t r = 0; r < h; ++r) {
        pixelkernels::FillRow(mpBits + (y0 + r) * mWidth + x0, w, color);
    }
}

void CDIBImage::FillAlpha(int32_t alpha) {
    TRACE("CDIBImage::FillAlpha");
    if (!mpBits) return;
    // Only the low eight bits count: 256 acts as 0 and -1 as 255.
    const uint32_t a = static_cast<uint32_t>(alpha & 0xFF) << 24;
    const int64_t count = static_cast<int64_t>(mWidth) * mHeight;
    for (int64_t i = 0; i < count; ++i) mpBits[i] = (mpBits[i] & 0x00FFFFFFu) | a;
}

bool CDIBImage::IsRectQuad(const DIBVERTEX& q) {
    const auto& tl = q.pos[DIBVERTEX::TL];
    const auto& tr = q.pos[DIBVERTEX::TR];
    const auto& br = q.pos[DIBVERTEX::BR];
    const auto& bl = q.pos[DIBVERTEX::BL];
    const auto& utl = q.src[DIBVERTEX::TL];
    const auto& utr = q.src[DIBVERTEX::TR];
    const auto& ubr = q.src[DIBVERTEX::BR];
    const auto& ubl = q.src[DIBVERTEX::BL];
    // Differences of inclusive corners, thus one less than the pixel size. As they must be above
    // zero, a quad one pixel wide or high fails the test and takes the general path.
    const int32_t topW = tr.x - tl.x, botW = br.x - bl.x;
    const int32_t leftH = bl.y - tl.y, rightH = br.y - tr.y;
    return tl.x < tr.x && topW == utr.u - utl.u && bl.x < br.x && botW == ubr.u - ubl.u && topW == botW &&
           tl.x == bl.x && utl.u == ubl.u && tr.x == br.x && utr.u == ubr.u && tl.y < bl.y &&
           leftH == ubl.v - utl.v && tr.y < br.y && rightH == ubr.v - utr.v && leftH == rightH &&
           tl.y == tr.y && utl.v == utr.v && bl.y == br.y && ubl.v == ubr.v;
}

void CDIBImage::StretchFillBox(const DIBVERTEX* quad) {
    TRACE("CDIBImage::StretchFillBox");
    if (!mpBits || !quad) return;
    const DIBVERTEX& q = *quad;
    if (IsRectQuad(q)) {
        FillBox(q.color, q.pos[0].x, q.pos[0].y, q.pos[1].x - q.pos[0].x + 1, q.pos[3].y - q.pos[0].y + 1);
        return;
    }
    SCANCLIP clip = GetTargetClip();
    clip.bottom = std::min(clip.bottom, CScanEdgeTable::kRows - 1);
    if (clip.left > clip.right || clip.top > clip.bottom) return;
    CScanEdgeTable& table = GetScanEdgeTable();
    table.Reset(clip.top, clip.bottom);
    SCANEDGE* edge = table.Rows();
    for (int i = 0; i < 4; ++i) {
        const auto& a = q.pos[i];
        const auto& b = q.pos[(i + 1) & 3];
        TScanEdgeForFill(edge, clip, a.x, a.y, b.x, b.y);
    }
    for (int32_t r = clip.top; r <= clip.bottom; ++r) {
        const SCANEDGE& e = edge[r];
        if (e.left > e.right) continue;  // no edge reached this row
        const int32_t first = std::max<int32_t>(e.left, clip.left);
        const int32_t last = std::min<int32_t>(e.right, clip.right);
        if (first > last) continue;
        pixelkernels::FillRow(mpBits + static_cast<int64_t>(r) * mWidth + first, last - first + 1, q.color);
    }
}

void CDIBImage::Copy(void* destination) {
    TRACE("CDIBImage::Copy");
    if (!mpBits || !destination) return;
    // The destination must have room for mSize bytes.
    FastMemCopy(destination, mpBits, static_cast<size_t>(mSize));
}

// ---- quad builders ----

DIBVERTEX* CDIBImage::SetVertex(DIBVERTEX* out, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t width,
                                int32_t height, uint32_t color) {
    TRACE("CDIBImage::SetVertex");
    if (!out) return out;
    // Far corners are inclusive: x 10 and width 20 give 29. The sum is made in 64 bits and only
    // then narrowed by DibCoord.
    const int64_t x1 = static_cast<int64_t>(x) + width - 1, y1 = static_cast<int64_t>(y) + height - 1;
    const int64_t u1 = static_cast<int64_t>(sx) + width - 1, v1 = static_cast<int64_t>(sy) + height - 1;
    out->pos[0] = {DibCoord(x), DibCoord(y), 0};
    out->pos[1] = {DibCoord(x1), DibCoord(y), 0};
    out->pos[2] = {DibCoord(x1), DibCoord(y1), 0};
    out->pos[3] = {DibCoord(x), DibCoord(y1), 0};
    out->src[0] = {DibCoord(sx), DibCoord(sy)};
    out->src[1] = {DibCoord(u1), DibCoord(sy)};
    out->src[2] = {DibCoord(u1), DibCoord(v1)};
    out->src[3] = {DibCoord(sx), DibCoord(v1)};
    out->color = color;
    return out;
}

DIBVERTEX* CDIBImage::SetStretchVertex(DIBVERTEX* out, int32_t x, int32_t y, int32_t width, int32_t height,
                                       uint32_t color) {
    TRACE("CDIBImage::SetStretchVertex");
    if (!out) return out;
    const int64_t x1 = static_cast<int64_t>(x) + width - 1, y1 = static_cast<int64_t>(y) + height - 1;
    // The source corners come from this image's own size, so call it on the image that will be the
    // source, after Create.
    const int16_t u1 = DibCoord(static_cast<int64_t>(mWidth) - 1), v1 = DibCoord(static_cast<int64_t>(mHeight) - 1);
    out->pos[0] = {DibCoord(x), DibCoord(y), 0};
    out->pos[1] = {DibCoord(x1), DibCoord(y), 0};
    out->pos[2] = {DibCoord(x1), DibCoord(y1), 0};
    out->pos[3] = {DibCoord(x), DibCoord(y1), 0};
    out->src[0] = {0, 0};
    out->src[1] = {u1, 0};
    out->src[2] = {u1, v1};
    out->src[3] = {0, v1};
    out->color = color;
    return out;
}
