#include "graphics/CDIBSprite.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/ByteStream.h"
#include "resources/CFileJoin.h"
#include "core/GameConst.h"
#include "core/Trace.h"

namespace {

std::atomic<uint32_t> gUniqueNameCounter{0};

// An element outside the table: all corners far above any picture.
DIBVERTEX* EmptyQuad(DIBVERTEX* out, uint32_t color)
{
    for (int i = 0; i < 4; ++i) {
        out->pos[i] = {0, -32768, 0};
        out->src[i] = {0, 0};
    }
    out->color = color;
    return out;
}

}  // namespace

CDIBSprite::CDIBSprite() = default;

CDIBSprite::~CDIBSprite()
{
    CDIBSprite::Release();
    CDIBImage::Release();
}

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

bool CDIBSprite::Create(int32_t width, int32_t height)
{
    TRACE("CDIBSprite::Create");
    if (!CDIBImage::Create(width, height)) return false;
    if (!InitSprtInfo(1, 4)) return false;
    mpSprtInfo[0] = {0, 0, DibCoord(width), DibCoord(height), 0, 0};
    return true;
}

bool CDIBSprite::InitSprtInfo(uint16_t count, uint16_t valuesPerElement)
{
    TRACE("CDIBSprite::InitSprtInfo");
    Release();
    if (valuesPerElement <= 3) return false;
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
    std::snprintf(text, sizeof text, "ZR%08x", unsigned(gUniqueNameCounter.fetch_add(1) + 1));
    CopyFixed(mKey, sizeof mKey, text);
}

DIBVERTEX* CDIBSprite::SetVertex(DIBVERTEX* out, int32_t element, int32_t x, int32_t y, uint32_t color)
{
    TRACE("CDIBSprite::SetVertex");
    if (!out) return out;
    const SprtInfo* e = GetSprtInfo(element);
    if (!e) return EmptyQuad(out, color);
    return CDIBImage::SetVertex(out, x, y, e->x, e->y, e->width, e->height, color);
}

DIBVERTEX* CDIBSprite::SetStretchVertex(DIBVERTEX* out, int32_t element, int32_t x, int32_t y, int32_t width,
                                        int32_t height, uint32_t color)
{
    TRACE("CDIBSprite::SetStretchVertex");
    if (!out) return out;
    const SprtInfo* e = GetSprtInfo(element);
    if (!e) return EmptyQuad(out, color);
    const int64_t x1 = int64_t(x) + width - 1, y1 = int64_t(y) + height - 1;
    const int64_t u1 = int64_t(e->x) + e->width - 1, v1 = int64_t(e->y) + e->height - 1;
    out->pos[0] = {DibCoord(x), DibCoord(y), 0};
    out->pos[1] = {DibCoord(x1), DibCoord(y), 0};
    out->pos[2] = {DibCoord(x1), DibCoord(y1), 0};
    out->pos[3] = {DibCoord(x), DibCoord(y1), 0};
    out->src[0] = {e->x, e->y};
    out->src[1] = {DibCoord(u1), e->y};
    out->src[2] = {DibCoord(u1), DibCoord(v1)};
    out->src[3] = {e->x, DibCoord(v1)};
    out->color = color;
    return out;
}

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

bool CDIBSprite::Read(CFileJoin* source, const char* name)
{
    TRACE("CDIBSprite::Read");
    SetKey(name);
    if (!source || !name || !source->Open(name)) {
        TRACE(Sj("オープンエラー").c_str());
        return false;
    }
    const uint32_t size = source->GetSize();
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
    default: break;
    }
    if (!decoded) {
        TRACE(Sj("デコード失敗").c_str());
        return false;
    }

    std::vector<SprtInfo> elements;
    uint16_t values = 0;
    switch (mgd::ReadElements(buffer.get(), size, end, h, elements, values)) {
    case mgd::Result::kOk: break;
    case mgd::Result::kElementRange:
        TRACE(Sj("スプライト要素範囲エラー").c_str());
        return false;
    default:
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
