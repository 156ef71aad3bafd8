#pragma once
// The 32-bit memory image in which everything the engine shows is composed.
//
// Pixels are B, G, R, A bytes (a little-endian 32-bit value A<<24 | R<<16 | G<<8 | B),
// rows top-down, pitch exactly width * 4. Alpha 0 is transparent, 255 opaque; a
// source pixel is transparent when its value is at most 0x00FFFFFF.
//
// In every blit the image the method is called on is the source and the first
// argument is the target. Blending and fast blits skip transparent sources,
// copies take every pixel (the packed path of the rectangle BltFast writes every
// pixel too). The clip rectangle is inclusive and limits every operation for
// which the image is the target.
//
// Operations with a packed path (FillFull, rectangle Copy, BltBlend, BltFast,
// BlendPixel, XorBlendPixel) ask IsMMXSupported() on each call: packed blends
// shift right by 8, exact blends divide by 255 and truncate (CCpuInfo.h).
//
// Bad input never writes outside a picture or reads outside a source: sizes
// <= 0 fail or draw nothing, quad targets higher than 4096 rows draw nothing,
// and source places outside the source are clamped to its edge.
#include <cstdint>
#include <memory>

#include "graphics/CDIBRegion.h"
#include "graphics/DIBVERTEX.h"
#include "graphics/ScanEdge.h"

namespace platform {
class Font;
}

// The image's own drawing context: what the engine's GDI memory DC held that
// matters here, the text font selected into the picture.
struct DIBDC {
    std::shared_ptr<platform::Font> font;  // selected font, null when none
};

class CDIBImage {
public:
    CDIBImage();

    // ---- virtual operations, in slot order ----
    virtual ~CDIBImage();
    virtual void Release();
    // False (and an empty image) when width or height <= 0, the picture would pass
    // 2 GiB, or memory runs out. Releases a picture already held.
    virtual bool Create(int32_t width, int32_t height);

    virtual bool CreateRGN();
    virtual CDIBRegion* GetRGN();
    virtual void ClearRGN();
    virtual void MergeRGN(const CDIBRegion* region);
    virtual void FullRGN();
    virtual void AddRGN(const DIBVERTEX* quad);
    virtual void AddRGN(const DIBRECT* rect);
    // Exports the update region as a rectangle list; returns the rectangle count
    // (0 also when there is no region).
    virtual int32_t UpdateRegionData();
    virtual const DIBREGIONDATA* GetRegionData();

    // Glyph text (CDIBImageText.cpp). BeginDrawString is false when no font could
    // be made (no font at all on the system): the drawing calls then draw nothing.
    virtual bool BeginDrawString(const char* face, int32_t height, int32_t weight, int32_t italic,
                                 int32_t underline, int32_t strikeOut, int32_t escapement);
    virtual void EndDrawString();
    // The last two values of DrawString are reserved: callers pass them, the
    // drawing ignores them (DrawStringS hands its pair on).
    virtual void DrawString(int32_t x, int32_t y, uint32_t color, const char* text, int32_t reserved1,
                            int32_t reserved2);
    // The text over its shadow, which is drawn first at (x + shadowDx, y + shadowDy).
    virtual void DrawStringS(int32_t x, int32_t y, int32_t shadowDx, int32_t shadowDy, uint32_t color,
                             uint32_t shadowColor, const char* text, int32_t reserved1, int32_t reserved2);
    virtual void DrawString2(int32_t x, int32_t y, uint32_t color, const char* text);

    virtual void FillFull(uint32_t color);
    virtual void FillBox(uint32_t color, int32_t x, int32_t y, int32_t width, int32_t height);
    virtual void FillAlpha(int32_t alpha);
    virtual void StretchFillBox(const DIBVERTEX* quad);

    // Blits (CDIBImageBlt.cpp, CDIBImageQuad.cpp).
    virtual void Copy(CDIBImage* target, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t width,
                      int32_t height);
    virtual void Copy(CDIBImage* target, const DIBVERTEX* quad);
    // Copies the whole picture (width * height * 4 bytes) to memory.
    virtual void Copy(void* destination);
    virtual void StretchBltCopy(CDIBImage* target, const DIBVERTEX* quad, bool anti);
    virtual void BltBlend(CDIBImage* target, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t width,
                          int32_t height, uint32_t color);
    virtual void BltBlend(CDIBImage* target, const DIBVERTEX* quad);
    virtual void StretchBltBlend(CDIBImage* target, const DIBVERTEX* quad, bool anti);
    virtual void StretchBltBlendShadow(CDIBImage* target, const DIBVERTEX* quad, bool anti);
    virtual void BltFast(CDIBImage* target, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t width,
                         int32_t height, uint32_t color);
    virtual void BltFast(CDIBImage* target, const DIBVERTEX* quad);
    virtual void StretchBltFast(CDIBImage* target, const DIBVERTEX* quad, bool anti);
    virtual void StretchBltAddBlend(CDIBImage* target, const DIBVERTEX* quad);
    virtual void AddBlendPixel(uint32_t* target, const uint32_t* source, uint32_t color);
    virtual void StretchBltXorBlend(CDIBImage* target, const DIBVERTEX* quad);
    virtual void StretchBltOneBlend(CDIBImage* target, const DIBVERTEX* quad);
    virtual void StretchBltGrayBlend(CDIBImage* target, const DIBVERTEX* quad);

    // Filters (CDIBImageFilter.cpp).
    virtual void Mozaiku(int32_t size, bool noise, bool centred);
    virtual void Befog(int32_t passes);

    // Quad builders: a one-to-one copy of a source rectangle, and the whole
    // picture stretched onto a target rectangle. Coordinates saturate to 16 bits.
    virtual DIBVERTEX* SetVertex(DIBVERTEX* out, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t width,
                                 int32_t height, uint32_t color);
    virtual DIBVERTEX* SetStretchVertex(DIBVERTEX* out, int32_t x, int32_t y, int32_t width, int32_t height,
                                        uint32_t color);

    // ---- per-pixel operations (not virtual) ----
    static void BlendPixel(uint32_t* target, const uint32_t* source, uint32_t color);
    static void XorBlendPixel(uint32_t* target, const uint32_t* source, uint32_t color);
    static void OneBlendPixel(uint32_t* target, const uint32_t* source, uint32_t color);
    static void GrayBlendPixel(uint32_t* target, const uint32_t* source, uint32_t color);
    static uint32_t ModulatePixel(uint32_t pixel, int32_t r, int32_t g, int32_t b);
    // Bilinear sample at 16.16 place (u, v) whose integer part is (column, row);
    // reads (column + 1, row + 1), so the caller keeps them inside the picture.
    uint32_t GetBilinearPixel(uint32_t u, uint32_t v, int32_t column, int32_t row) const;

    // ---- the rasteriser's edge walkers (ScanEdge.cpp) ----
    static void TScanEdge(SCANEDGE* edge, const SCANCLIP& clip, int32_t xa, int32_t ya, int32_t xb, int32_t yb,
                          int32_t ua, int32_t va, int32_t ub, int32_t vb);
    static void TScanEdge(SCANEDGE* edge, const SCANCLIP& clip, int32_t xa, int32_t ya, int32_t xb, int32_t yb,
                          int32_t ua, int32_t va, int32_t ub, int32_t vb, int32_t sa, int32_t sb);
    static void TScanEdgeForFill(SCANEDGE* edge, const SCANCLIP& clip, int32_t xa, int32_t ya, int32_t xb,
                                 int32_t yb);

    // ---- accessors ----
    uint32_t* GetBits() { return mpBits; }
    const uint32_t* GetBits() const { return mpBits; }
    uint32_t* GetRow(int32_t y) { return mpBits + static_cast<int64_t>(y) * mWidth; }
    const uint32_t* GetRow(int32_t y) const { return mpBits + static_cast<int64_t>(y) * mWidth; }
    int32_t GetWidth() const { return mWidth; }
    int32_t GetHeight() const { return mHeight; }
    int32_t GetSize() const { return mSize; }
    bool IsEmpty() const { return mpBits == nullptr; }
    DIBDC* GetDC() { return mpBits ? &mDC : nullptr; }
    // The clip rectangle as stored (inclusive), and limited to the picture.
    const DIBRECT& GetClipRect() const { return mClip; }
    SCANCLIP GetTargetClip() const;

    // The axis-aligned one-to-one quad test shared by the fill and the blits' fast paths.
    static bool IsRectQuad(const DIBVERTEX& quad);

    CDIBImage(const CDIBImage&) = delete;
    CDIBImage& operator=(const CDIBImage&) = delete;

protected:
    uint32_t* mpBits = nullptr;  // picture memory (owned; 64-byte aligned)
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mSize = 0;  // width * height * 4
    DIBDC mDC;          // valid while the image holds a picture

    CDIBRegion* mpRgn = nullptr;          // update region, null until CreateRGN
    DIBREGIONDATA* mpRgnData = nullptr;   // last export of the update region

    // Text font state (CDIBImageText.cpp).
    char mFaceName[256] = {};
    int32_t mFontHeight = 0;
    int32_t mFontWeight = 0;
    uint8_t mItalic = 0;
    uint8_t mUnderline = 0;
    uint8_t mStrikeOut = 0;
    int32_t mEscapement = 0;
    std::shared_ptr<platform::Font> mFont;      // the font this image created, null when none
    std::shared_ptr<platform::Font> mPrevFont;  // what the DC held before it

    DIBRECT mClip = {0, 0, 0, 0};  // inclusive
};
