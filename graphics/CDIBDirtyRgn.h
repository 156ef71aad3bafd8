#pragma once
// The present image and the record of what changed on screen.
//
// Two regions are kept: the changes of the current frame and those of the frame
// before. A part of the screen is redrawn and presented when it changed in either,
// so a picture that changes only every other frame leaves no stale pixels: a
// rectangle added in frame n is presented in frames n and n + 1.
//
// Two rectangle conventions meet here and are kept apart by type:
// - DIBINCLRECT, what callers hand to AddRect: left, top, right and bottom are
//   all inside the rectangle;
// - DIBRECT (CDIBRegion.h), the regions and the region data: right and bottom
//   are exclusive.
//
// Per frame (the main window drives it): Flip at the start; the owners of
// changing pictures add what they change; MakeRgnData after the moves; the
// screens draw into the present image limited to the region data; BltDC presents.
#include <cstdint>

#include "graphics/CDIBRegion.h"
#include "graphics/DIBVERTEX.h"

class CDIBImage;

namespace platform {
class Presenter;
}

// A rectangle whose right column and bottom row belong to it.
struct DIBINCLRECT {
    int32_t left, top, right, bottom;
    bool operator==(const DIBINCLRECT&) const = default;
};

class CDIBDirtyRgn {
public:
    static constexpr int32_t kWidth = 800;
    static constexpr int32_t kHeight = 600;

    CDIBDirtyRgn();
    virtual ~CDIBDirtyRgn();
    CDIBDirtyRgn(const CDIBDirtyRgn&) = delete;
    CDIBDirtyRgn& operator=(const CDIBDirtyRgn&) = delete;

    // Creates the 800 x 600 present image and two empty regions (region 0 current).
    // False when the image cannot be made; Release frees what was made.
    bool Initialize();
    // Frees the image, the regions and the region data; may be called again.
    void Release();

    // Clamps the caller's rectangle in place to 0..799 x 0..599, then adds it
    // (right and bottom included) to the current region.
    void AddRect(DIBINCLRECT* rect);
    // Adds the bounding box of the quad's corners, clamped to the screen.
    void AddVertex(const DIBVERTEX* quad);
    // Adds the whole screen.
    void AddAll();
    // The other region becomes current and is emptied.
    void Flip();
    // Exports the union of both regions as a rectangle list into mpRgnData.
    void MakeRgnData();
    // Presents the union of both regions of the present image. With
    // `alphaFlip` the alpha bytes of the presented part are cleared first (the
    // whole image after AddAll or for a renderer target, which shows it all);
    // the rest keeps its alpha. Without a target or with empty regions nothing
    // is presented and nothing cleared.
    void BltDC(platform::Presenter* target, bool alphaFlip);
    // The same with the process-wide "AlphaFlip" setting.
    void BltDC(platform::Presenter* target);

    // The union of both regions (tests, presentation).
    CDIBRegion GetUnion() const;

    // Read directly by the screens and the screen flow.
    CDIBImage* mpImage = nullptr;        // present image, owned
    CDIBRegion* mpRgn[2] = {nullptr, nullptr};
    int32_t mnCurrent = 0;
    DIBREGIONDATA* mpRgnData = nullptr;  // null until the first MakeRgnData
};

// "AlphaFlip" of the settings, set by the main window (true until the settings
// are read): alpha bytes are cleared before each presentation.
extern bool gbAlphaFlip;
