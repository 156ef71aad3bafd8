#pragma once
// The scan-edge rasteriser's edge table: one row per target row, holding the
// span's two ends and the source places (and shades) there. The walkers of
// CDIBImage (TScanEdge, TScanEdgeForFill) fill it; the blits then walk each
// row's span. One table serves every image (per thread), so an image costs no
// 80 KiB of scratch; effect images that rasterise quads of their own use it too.
#include <cstdint>

struct SCANEDGE {
    int16_t left;   // smallest x reached on this row
    int16_t right;  // greatest x reached on this row
    int16_t lu, lv; // source place at the left end
    int16_t ru, rv; // source place at the right end
    int32_t ls, rs; // brightness at the two ends (shading walker only)
};

// Clip bounds handed to the walkers: inclusive, already limited to the target picture.
struct SCANCLIP {
    int32_t left, top, right, bottom;
};

class CScanEdgeTable {
public:
    static constexpr int32_t kRows = 4096;  // no quad target may be higher

    // Resets rows top..bottom (clamped to the table) so any x reached replaces both ends.
    void Reset(int32_t top, int32_t bottom) {
        if (top < 0) top = 0;
        if (bottom >= kRows) bottom = kRows - 1;
        for (int32_t r = top; r <= bottom; ++r) {
            mRows[r].left = 32767;
            mRows[r].right = -32768;
        }
    }
    SCANEDGE* Rows() { return mRows; }
    SCANEDGE& operator[](int32_t row) { return mRows[row]; }

private:
    SCANEDGE mRows[kRows];
};

// The table of the calling thread.
CScanEdgeTable& GetScanEdgeTable();

// (a * b) >> 16 with the product formed in 64 bits, shifted arithmetically.
inline int32_t FixMul(int32_t a, int32_t b) {
    return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 16);
}

// n / d truncated toward zero, as the 64-bit division gives it; when both fit
// in 32 bits (every edge and span a screen holds) the much cheaper 32-bit
// division gives the same quotient. d must not be 0.
inline int64_t FixDiv(int64_t n, int64_t d) {
    if (n == static_cast<int32_t>(n) && d == static_cast<int32_t>(d) && !(n == INT32_MIN && d == -1))
        return static_cast<int32_t>(n) / static_cast<int32_t>(d);
    return n / d;
}

// One row's span prepared for drawing: target columns first..last (inclusive,
// inside the clip), the running 16.16 source place at the first column and its step.
struct SCANSPAN {
    int32_t first, last;
    int64_t u, v;    // source place at column `first` (16.16)
    int64_t du, dv;  // per-pixel step (16.16)
};

// Prepares row `row` of the table for drawing with span step k (1 or 0).
// False when the row is empty or not reached by any edge.
bool PrepareScanSpan(const SCANEDGE& edge, const SCANCLIP& clip, int32_t k, SCANSPAN& span);
