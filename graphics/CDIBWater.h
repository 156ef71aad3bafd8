#pragma once
// A picture seen through a rippling water surface.
//
// The image's own pixels are the picture (its user copies one in); the surface
// is a coarse grid of heights, at most 50 cells along the longer side, stepped
// by a wave rule in whole 33 ms steps whose remainder waits for the next Move,
// so the waves run at the same speed whatever the frame rate. Drops add height.
// Every Move turns the surface into a mesh of quads whose corners are pushed by
// the slope of the surface (by at most the slope limit), and Draw fills each
// quad with BltWater, which keeps a mask of the target pixels already drawn so
// that no pixel is blended twice where quads meet.
//
// Draw never clears the target: pixels that no quad covers (the last row of a
// displaced mesh, the gaps a strong slope opens) keep what the target held.
//
// Each height field stores the visible grid with a margin of half the grid on
// every side: grid cell (row, column) sits at stored row row + rows / 2 and
// column column + columns / 2. Only drops reach the margin; it is never stepped,
// but the points of the last column and row read their neighbours from it.
//
// The image draws no random numbers: its user chooses where drops fall.
#include <cstddef>
#include <cstdint>

#include "graphics/CDIBImage.h"
#include "graphics/EffectRect.h"

namespace water {

constexpr int32_t kGrid = 50;     // cells along the longer side
constexpr int32_t kStep = 33;     // milliseconds per simulation step
constexpr int32_t kDamping = 30;  // a step keeps v - v / 30
// Quad corners and source places are 16-bit: larger pictures cannot be meshed.
constexpr int32_t kMaxSide = 32767;

}  // namespace water

// A grid point: where it is drawn (x, y, recomputed by every Move) and the
// place in the picture it shows (u, v, fixed by Initialize).
struct WATERPOINT {
    int32_t x, y, u, v;
};

class CDIBWater : public CDIBImage {
public:
    CDIBWater();
    ~CDIBWater() override;
    // The picture, both height fields, the points, the mesh and the mask.
    void Release() override;
    // A picture of width x height and a flat surface. False when a side is not
    // 1 to 32767 pixels or memory runs out (Move and Draw then do nothing).
    // A picture more than 25 times wider than high (or the other way round)
    // keeps at least two rows (columns) of points, so that one row of quads
    // remains.
    virtual bool Initialize(int32_t width, int32_t height);

    // With clear, both height fields become flat.
    void SetMove(bool moving, bool clear);
    // The rectangle the picture is drawn onto and the quads' modulation colour.
    void SetDrawParam(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour);
    // Adds strength to width x height grid cells of the current field, from the
    // cell under image pixel (x - width / 2, y - height / 2); cells outside the
    // grid and its margin are ignored.
    void Drop(int32_t x, int32_t y, int32_t width, int32_t height, int32_t strength);
    // Runs the steps due after ms more milliseconds, then rebuilds the points
    // and the mesh (also when no step was due). Keeps no time while stopped.
    void Move(int32_t ms);
    // While moving: clears the mask for the target and fills every quad, row by row.
    void Draw(CDIBImage* target);
    // Fills one quad of this picture into the target. An axis-aligned quad as
    // large as its source rectangle is blended as that rectangle (the mask is
    // neither read nor set); any other is rasterised, each row from its left end
    // up to but not including its right end, a pixel written only when its
    // sample is not transparent and its mask byte is clear (then set), and the
    // fill ends before a row whose next row is empty (a row past the target's
    // last counts as empty), so a quad's bottom row is left to the quad below.
    // Rasterised quads draw no row below the edge table's 4096.
    void BltWater(CDIBImage* target, const DIBVERTEX* quad);

    // ---- state, for the transition and tests ----
    bool IsMoving() const { return mbMove != 0; }
    const EffectRect& GetDrawParam() const { return mDraw; }
    int32_t GetColumns() const { return mnColumns; }
    int32_t GetRows() const { return mnRows; }
    int32_t GetCurrent() const { return mnCurrent; }
    int32_t GetLeftTime() const { return mnLeftTime; }
    // The height of grid cell (row, column) in field 0 or 1, or in the current
    // field when field is -1; rows -rows / 2 .. rows + rows / 2 - 1 (columns
    // likewise) reach into the margin; 0 outside it.
    int32_t GetLevel(int32_t row, int32_t column, int32_t field = -1) const;
    const WATERPOINT* GetPoint(int32_t row, int32_t column) const;
    // Quad (row, column) of the (columns - 1) x (rows - 1) mesh, or null.
    const DIBVERTEX* GetMeshQuad(int32_t row, int32_t column) const;
    // One byte per target pixel (row by row at the target's width); null before
    // Initialize. Set for the pixels drawn by rasterised quads since the last Draw.
    const uint8_t* GetMask() const { return mpMask; }

private:
    int32_t StoredIndex(int32_t row, int32_t column) const;
    void Step();
    void BuildMesh();
    // Makes the mask cover the target; false when memory runs out.
    bool FitMask(const CDIBImage& target);

    uint8_t mbMove = 0;
    int32_t* mpField[2] = {nullptr, nullptr};  // (2 x columns) x (2 x rows), row by row
    int32_t mnCurrent = 0;
    WATERPOINT* mpPoint = nullptr;  // columns x rows, row by row
    DIBVERTEX* mpMesh = nullptr;    // (columns - 1) x (rows - 1), row by row
    int32_t mnColumns = 0;
    int32_t mnRows = 0;
    EffectRect mDraw;  // rectangle and colour
    uint8_t* mpMask = nullptr;  // sized from the largest target drawn into
    size_t mnMaskBytes = 0;
    int32_t mnLeftTime = 0;
};
