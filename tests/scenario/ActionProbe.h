/*
 * Builds what the layer animation tests feed to CDIBSnrAction and opens what they read back. A
 * test fills a SnrActionParam with one of the builders, passes it to Setup, steps the animation
 * with Play and Move, and hands Draw the result of Request; inner state is then read through Probe
 * and the record bytes through Saved. Rain needs a live RainRig first, because its record refers
 * to the drop sprite by the name the cache gave it. A request holds plain pointers, so its images
 * must outlive it.
 */
#pragma once
// Helpers for the layer animation tests: a probe that opens the kinds' state,
// set-up records per kind, a draw request over two plain images, and a rig
// with a main window and a sprite cache holding a drop sprite.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graphics/CDIBImage.h"
#include "graphics/CDIBSprite.h"
#include "graphics/CSpriteCache.h"
#include "platform/ByteStream.h"
#include "scenario/CDIBSnrAction.h"
#include "tests/support/InterpRig.h"

namespace action_test {

// The using declarations make inherited members public, so a test can set a drop's clock or read a
// phase directly. No state or behaviour is added.
struct Probe : CDIBSnrAction {
    using CDIBSnrAction::BuildRasterGrid;
    using CDIBSnrAction::mKind;
    using CDIBSnrAction::RasterAmplitude;
    using CDIBSnrAction::RasterSpeed;
    using CDIBSnrAction::RotAngle;
    using CDIBSnrAction::ScrollPosition;
    using CDIBSnrAction::SnrRasterPoint;
    // The row comes first: Grid(0, 50) is the right end of the top row. BuildRasterGrid or a
    // raster Draw must have filled the mesh before, and the indices are not checked.
    const SnrRasterPoint& Grid(int row, int column) const { return mKind.pRasterGrid[row * kSnrRasterGrid + column]; }
};

inline SnrActionParam Blank(int32_t type)
{
    SnrActionParam p;
    // Clears the fields of the other kinds too, so records that are saved and compared byte for
    // byte hold no leftovers.
    std::memset(static_cast<void*>(&p), 0, sizeof p);
    p.nType = type;
    return p;
}
inline SnrActionParam Rot(int32_t period, int32_t repeat, int32_t direction)
{
    SnrActionParam p = Blank(SNRACT_2DROT);
    p.rot = {period, repeat, direction};
    return p;
}
struct Point3 {
    int32_t x, y, z;
};
inline SnrActionParam Scroll(int32_t duration, bool loop, bool curve, std::vector<Point3> points)
{
    SnrActionParam p = Blank(SNRACT_SCROLL);
    p.scroll.nTime = duration;
    p.scroll.bLoop = loop;
    p.scroll.bCurve = curve;
    // The count is the full list size although at most 16 points are copied below.
    p.scroll.nCount = int32_t(points.size());
    for (size_t i = 0; i < points.size() && i < 16; ++i) {
        p.scroll.nX[i] = points[i].x;
        p.scroll.nY[i] = points[i].y;
        p.scroll.nZ[i] = points[i].z;
    }
    return p;
}
inline SnrActionParam Raster(int32_t period, int32_t fadeIn, int32_t fadeOut, int32_t amplitude, int32_t mode)
{
    SnrActionParam p = Blank(SNRACT_RASTER);
    // Record order differs from argument order: both fades come before the period.
    p.raster = {fadeIn, fadeOut, period, amplitude, mode};
    return p;
}
inline SnrActionParam Rain(int32_t fall, int32_t drops, int32_t swing, int32_t wind, const std::string& sprite)
{
    SnrActionParam p = Blank(SNRACT_RAIN);
    p.rain.nFallTime = fall;
    p.rain.nCount = drops;
    p.rain.nSwing = swing;
    p.rain.nWind = wind;
    CopyFixed(p.rain.szSprite, sizeof p.rain.szSprite, sprite);
    return p;
}
inline SnrActionParam Fire(int32_t base = 10000, int32_t centre = 400, int32_t width = 800, int32_t front = 1)
{
    SnrActionParam p = Blank(SNRACT_FIRE);
    p.fire = {base, centre, width, front};
    return p;
}

// A picture whose pixels differ (opaque unless alpha is given).
inline void Pattern(CDIBImage& image, int w, int h, uint32_t alpha = 0xFF)
{
    image.Create(w, h);
    // Red runs from 0 to 255 across the width and green down the height. A side of one pixel
    // divides by 1 instead of 0.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.GetRow(y)[x] = alpha << 24 | uint32_t(x * 255 / (w > 1 ? w - 1 : 1)) << 16 |
                                 uint32_t(y * 255 / (h > 1 ? h - 1 : 1)) << 8 | uint32_t((x ^ y) & 0x3F);
}

inline SnrDrawParam Request(CDIBImage* target, CDIBImage* source, int32_t x, int32_t y, int32_t w, int32_t h,
                            uint32_t colour = 0xFFFFFFFF, bool blend = false)
{
    SnrDrawParam d{};
    d.pTarget = target;
    d.nX = x;
    d.nY = y;
    d.nZ = 0;
    d.pSource = source;
    d.nWidth = w;
    d.nHeight = h;
    d.nColor = colour;
    d.bBlend = blend;
    d.bAnti = 0;
    d.pCamera = nullptr;
    return d;
}

inline std::vector<uint8_t> Saved(const CDIBSnrAction& a)
{
    std::vector<uint8_t> bytes;
    ByteWriter w(bytes);
    a.Save(w);
    return bytes;
}

// A main window with a sprite cache that holds one drop sprite (4 x 20,
// opaque white unless a picture is given).
class RainRig {
public:
    explicit RainRig(const std::string& name, int w = 4, int h = 20) : rig(name)
    {
        CSpriteCache* cache = rig.UseSpriteCache();
        auto* sprite = new CDIBSprite;
        sprite->Create(w, h);
        sprite->FillFull(0xFFFFFFFF);
        sprite->SetUniqueName();
        // After a successful Add the cache keeps the sprite and drop is a borrowed pointer. On
        // failure the sprite is freed here, drop stays null and dropName empty.
        if (cache->Add(sprite)) {
            drop = sprite;
            dropName = cache->GetDataID(sprite);
        } else {
            delete sprite;
        }
    }
    keva_test::InterpRig rig;
    CDIBSprite* drop = nullptr;
    std::string dropName;
};

}  // namespace action_test
