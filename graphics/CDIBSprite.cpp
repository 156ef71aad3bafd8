/*
 * Keeps a picture together with a table of element rectangles, and turns one element into a quad
 * ready for drawing. Read fills both: it loads the whole file into memory, sizes the picture from
 * the header, decodes the pixels into it, then replaces the table with the elements stored after
 * them. SetVertex and SetStretchVertex look an element up and clip it through VisiblePart, so a
 * quad's source points stay inside the picture. InitSprtInfo and Release own the table; the pixels
 * belong to the base class.
 */
#include "graphics/CDIBSprite.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/ByteStream.h"
#include "graphics/Saturate.h"
#include "resources/CFileJoin.h"
#include "core/GameConst.h"
#include "core/Trace.h"

namespace {

// Atomic, so that two threads naming sprites at once get different numbers.
std::atomic<uint32_t> gUniqueNameCounter{0};

// An element outside the table or the picture: all corners far above any
// picture, two of them apart so that no point of a screen lies inside it.
DIBVERTEX* EmptyQuad(DIBVERTEX* out, uint32_t color)
{
    for (int i = 0; i < 4; ++i) {
        out->pos[i] = {int16_t(i == 1 || i == 2 ? -32767 : -32768), -32768, 0};
        out->src[i] = {0, 0};
    }
    out->color = color;
    return out;
}

// The part of an element that lies inside a picture of w x h, as the half-open
// source rectangle [u0, u1) x [v0, v1); false when no pixel of it does.
struct ElementPart {
    int64_t u0, v0, u1, v1;
    bool whole;  // the element lies wholly inside
};
// An element at x = -3, 10 wide, in a picture 640 wide gives u0 = 0, u1 = 7 and whole = false. An
// element of zero or negative size gives u0 >= u1 or v0 >= v1 and so returns false;
// SetStretchVertex relies on this when it divides by the element's size.
bool VisiblePart(const SprtInfo& e, int32_t w, int32_t h, ElementPart& part)
{
    const int64_t x1 = int64_t(e.x) + e.width, y1 = int64_t(e.y) + e.height;
    part.u0 = std::max<int64_t>(e.x, 0);
    part.v0 = std::max<int64_t>(e.y, 0);
    part.u1 = std::min<int64_t>(x1, w);
    part.v1 = std::min<int64_t>(y1, h);
    part.whole = part.u0 == e.x && part.v0 == e.y && part.u1 == x1 && part.v1 == y1;
    return part.u0 < part.u1 && part.v0 < part.v1;
}

}  // namespace

CDIBSprite::CDIBSprite() = default;

CDIBSprite::~CDIBSprite()
{
    // Release here drops just the element table, so the base class needs its own call. Both are
    // qualified, which fixes the versions that run.
    CDIBSprite::Release();
    CDIBImage::Release();
}

// Leaves the picture and the key alone. Clearing the pointer and count makes a second call
// harmless.
void CDIBSprite::Release()
{
    TRACE("CDIBSprite::Release");
    delete[] mpSprtInfo;
    mpSprtInfo = nullptr;
    mnSprtCount = 0;
    mnSprtValues = 0;
}

const char* CDIBSprite::GetClassName() const { return "CDIBSprite"; }

void CDIBSprite::SetKey(const char* key) { CopyFixed(mKey, sizeof mKey, key ? key : ""); }

// The new picture gets one element covering all of it, so element 0 is usable without a file.
bool CDIBSprite::Create(int32_t width, int32_t height)
{
    TRACE("CDIBSprite::Create");
    if (!CDIBImage::Create(width, height)) return false;
    if (!InitSprtInfo(1, 4)) return false;
    mpSprtInfo[0] = {0, 0, DibCoord(width), DibCoord(height), 0, 0};
    return true;
}

// The old table goes first, so a refused or failed call leaves the sprite with no elements.
bool CDIBSprite::InitSprtInfo(uint16_t count, uint16_t valuesPerElement)
{
    TRACE("CDIBSprite::InitSprtInfo");
    Release();
    if (valuesPerElement <= 3) return false;
    // A count of 0 still allocates one entry, while mnSprtCount stays 0.
    mpSprtInfo = new (std::nothrow) SprtInfo[count ? count : 1]();
    if (!mpSprtInfo) return false;
    mnSprtCount = count;
    mnSprtValues = valuesPerElement;
    return true;
}

void CDIBSprite::SetUniqueName()
{
    TRACE("CDIBSprite::SetUniqueName");
    char text[16];
    // fetch_add returns the value before the increment, hence the + 1: the first name is
    // ZR00000001. Names repeat only after the 32-bit counter wraps.
    std::snprintf(text, sizeof text, "ZR%08x", unsigned(gUniqueNameCounter.fetch_add(1) + 1));
    CopyFixed(mKey, sizeof mKey, text);
}

// Only the part of the element inside the picture is drawn, at the place it
// has in the whole element.
DIBVERTEX* CDIBSprite::SetVertex(DIBVERTEX* out, int32_t element, int32_t x, int32_t y, uint32_t color)
{
    TRACE("CDIBSprite::SetVertex");
    if (!out) return out;
    const SprtInfo* e = GetSprtInfo(element);
    ElementPart part;
    if (!e || !VisiblePart(*e, mWidth, mHeight, part)) return EmptyQuad(out, color);
    // The clipped-off left and top move the target point by the same amount: the element at -3
    // drawn at x = 100 starts at 103 and is 7 wide.
    return CDIBImage::SetVertex(out, Sat32(int64_t(x) + (part.u0 - e->x)), Sat32(int64_t(y) + (part.v0 - e->y)),
                                int32_t(part.u0), int32_t(part.v0), int32_t(part.u1 - part.u0),
                                int32_t(part.v1 - part.v0), color);
}

// The part of the element inside the picture is stretched onto its share of
// the target rectangle: a source column a pixels into the element begins
// a × width / element width pixels into the rectangle.
DIBVERTEX* CDIBSprite::SetStretchVertex(DIBVERTEX* out, int32_t element, int32_t x, int32_t y, int32_t width,
                                        int32_t height, uint32_t color)
{
    TRACE("CDIBSprite::SetStretchVertex");
    if (!out) return out;
    const SprtInfo* e = GetSprtInfo(element);
    ElementPart part;
    if (!e || !VisiblePart(*e, mWidth, mHeight, part)) return EmptyQuad(out, color);
    // An element at -10, 40 wide, stretched to 80 at x = 100 has u0 = 0 and, if the picture is
    // wide enough, u1 = 30: tx0 = 100 + 10 * 80 / 40 = 120 and tx1 = 180.
    const int64_t tx0 = x + (part.u0 - e->x) * width / e->width, tx1 = x + (part.u1 - e->x) * width / e->width;
    const int64_t ty0 = y + (part.v0 - e->y) * height / e->height, ty1 = y + (part.v1 - e->y) * height / e->height;
    // A visible part that shrinks below one target pixel draws nothing.
    if (!part.whole && (tx0 == tx1 || ty0 == ty1)) return EmptyQuad(out, color);
    // Quad corners are inclusive, so the exclusive ends step back by one: 180 becomes 179 and
    // source column 30 becomes 29.
    const int64_t x1 = tx1 - 1, y1 = ty1 - 1, u1 = part.u1 - 1, v1 = part.v1 - 1;
    out->pos[0] = {DibCoord(tx0), DibCoord(ty0), 0};
    out->pos[1] = {DibCoord(x1), DibCoord(ty0), 0};
    out->pos[2] = {DibCoord(x1), DibCoord(y1), 0};
    out->pos[3] = {DibCoord(tx0), DibCoord(y1), 0};
    out->src[0] = {DibCoord(part.u0), DibCoord(part.v0)};
    out->src[1] = {DibCoord(u1), DibCoord(part.v0)};
    out->src[2] = {DibCoord(u1), DibCoord(v1)};
    out->src[3] = {DibCoord(part.u0), DibCoord(v1)};
    out->color = color;
    return out;
}

// Writes straight into mpBits, so the picture must already have the header's size. The end
// position returned is where Read looks for the element table.
bool CDIBSprite::DecodeNone(const uint8_t* data, size_t size, const mgd::Header& h, size_t& end)
{
    TRACE("CDIBSprite::DecodeNone");
    return mgd::DecodeNone(data, size, h, reinterpret_cast<uint8_t*>(mpBits), end);
}

bool CDIBSprite::DecodeSGD(const uint8_t* data, size_t size, const mgd::Header& h, size_t& end)
{
    TRACE("CDIBSprite::DecodeSGD");
    return mgd::DecodeSGD(data, size, h, reinterpret_cast<uint8_t*>(mpBits), end);
}

bool CDIBSprite::DecodePNG(const uint8_t* data, size_t size, const mgd::Header& h, size_t& end)
{
    TRACE("CDIBSprite::DecodePNG");
    return mgd::DecodePNG(data, size, h, reinterpret_cast<uint8_t*>(mpBits), end);
}

// Failures before Create leave the former picture and elements in place, with only the key
// changed. Later ones do not roll back: a failed decode leaves the new picture with its single
// element.
bool CDIBSprite::Read(CFileJoin* source, const char* name)
{
    TRACE("CDIBSprite::Read");
    SetKey(name);
    if (!source || !name || !source->Open(name)) {
        TRACE(Sj("オープンエラー").c_str());
        return false;
    }
    const uint32_t size = source->GetSize();
    // An empty file still gets a one-byte buffer, skips the read and is left to ReadHeader to
    // judge with size 0.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size ? size : 1]);
    if (!buffer) {
        TRACE(Sj("メモリ確保失敗").c_str());
        source->Close();
        return false;
    }
    const uint32_t got = size ? source->Read(buffer.get(), size) : 0;
    source->Close();
    if (got != size) {
        TRACE(Sj("オープンエラー").c_str());
        return false;
    }

    mgd::Header h;
    if (mgd::ReadHeader(buffer.get(), size, h) != mgd::Result::kOk) {
        TRACE(Sj("フォーマットエラー").c_str());
        return false;
    }
    // The decoders receive a bare pointer and the header, so the picture must match the header's
    // dimensions exactly before they write.
    if (!Create(h.width, h.height) || IsEmpty() || GetWidth() != h.width || GetHeight() != h.height) {
        TRACE(Sj("イメージ作成失敗").c_str());
        return false;
    }
    size_t end = 0;
    bool decoded = false;
    switch (h.codec) {
    case mgd::kCodecRaw: decoded = DecodeNone(buffer.get(), size, h, end); break;
    case mgd::kCodecSGD: decoded = DecodeSGD(buffer.get(), size, h, end); break;
    case mgd::kCodecPNG: decoded = DecodePNG(buffer.get(), size, h, end); break;
    // An unknown codec leaves decoded false and is reported as a decoding failure.
    default: break;
    }
    if (!decoded) {
        TRACE(Sj("デコード失敗").c_str());
        return false;
    }

    std::vector<SprtInfo> elements;
    uint16_t values = 0;
    if (mgd::ReadElements(buffer.get(), size, end, elements, values) != mgd::Result::kOk) {
        TRACE(Sj("スプライト要素数エラー").c_str());
        return false;
    }
    if (!InitSprtInfo(uint16_t(elements.size()), values)) {
        TRACE(Sj("メモリ確保失敗").c_str());
        return false;
    }
    for (size_t i = 0; i < elements.size(); ++i) mpSprtInfo[i] = elements[i];
    return true;
}
