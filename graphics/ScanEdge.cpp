/*
 * Turns the edges of a shape into row spans: each walked edge widens the rows it crosses in a
 * table of leftmost and rightmost x, with the source place and shade at each end, and a finished
 * row then becomes a clipped span with 16.16 source steps. The CDIBImage walkers narrow their
 * coordinates to 16 bits and share one routine. Rows must be reset before the first edge, since
 * walking only widens them, and all edges must be walked before a row is prepared.
 */
#include "graphics/ScanEdge.h"

#include <algorithm>

#include "graphics/CDIBImage.h"

// The walkers step in 16.16 fixed point as 64-bit values: where the 32-bit
// steps would not overflow (edges shorter than 32768 pixels) the results are
// the same, and longer edges stay sound instead of wrapping.

CScanEdgeTable& GetScanEdgeTable() {
    thread_local CScanEdgeTable table;
    return table;
}

namespace {

struct EdgeEnd {
    int32_t x, y, u, v, s;
};

// The strict tests let the first edge to reach an x keep its source place. They are independent
// because the first x after a reset has to replace both ends.
inline void Reach(SCANEDGE& e, int32_t x, int32_t u, int32_t v, int32_t s, bool shaded) {
    if (x < e.left) {
        e.left = static_cast<int16_t>(x);
        e.lu = static_cast<int16_t>(u);
        e.lv = static_cast<int16_t>(v);
        if (shaded) e.ls = s;
    }
    if (x > e.right) {
        e.right = static_cast<int16_t>(x);
        e.ru = static_cast<int16_t>(u);
        e.rv = static_cast<int16_t>(v);
        if (shaded) e.rs = s;
    }
}

void Walk(SCANEDGE* edge, const SCANCLIP& clip, EdgeEnd a, EdgeEnd b, bool shaded) {
    // Also keeps the horizontal case below from indexing a row outside the clip.
    if ((a.y < clip.top && b.y < clip.top) || (a.y > clip.bottom && b.y > clip.bottom)) return;
    if (a.y == b.y) {
        // Horizontal edge: A then B, each widening the row.
        SCANEDGE& e = edge[a.y];
        Reach(e, a.x, a.u, a.v, a.s, shaded);
        Reach(e, b.x, b.u, b.v, b.s, shaded);
        return;
    }
    if (a.y > b.y) std::swap(a, b);
    const int64_t rows = b.y - a.y;
    // Example: x from 10 to 13 over 2 rows gives 196608 / 2 = 98304, or 1.5, so the rows get 10,
    // 11 and 13.
    const int64_t dx = FixDiv(static_cast<int64_t>(b.x - a.x) << 16, rows);
    const int64_t du = FixDiv(static_cast<int64_t>(b.u - a.u) << 16, rows);
    const int64_t dv = FixDiv(static_cast<int64_t>(b.v - a.v) << 16, rows);
    // Shades keep their full 32 bits, so the difference is taken in 64.
    const int64_t ds = shaded ? FixDiv((static_cast<int64_t>(b.s) - a.s) * 65536, rows) : 0;
    const int32_t y0 = std::max(a.y, clip.top);
    const int32_t y1 = std::min(b.y, clip.bottom);
    const int64_t skip = y0 - a.y;  // rows above the clip
    int64_t x = (static_cast<int64_t>(a.x) << 16) + dx * skip;
    int64_t u = (static_cast<int64_t>(a.u) << 16) + du * skip;
    int64_t v = (static_cast<int64_t>(a.v) << 16) + dv * skip;
    int64_t s = static_cast<int64_t>(a.s) * 65536 + ds * skip;
    for (int32_t y = y0; y <= y1; ++y) {
        Reach(edge[y], static_cast<int32_t>(x >> 16), static_cast<int32_t>(u >> 16), static_cast<int32_t>(v >> 16),
              static_cast<int32_t>(s >> 16), shaded);
        x += dx;
        u += du;
        v += dv;
        s += ds;
    }
}

// Keeps the low 16 bits as a signed value, 40000 becoming -25536, so places fit SCANEDGE's fields.
inline int32_t S16(int32_t v) { return static_cast<int16_t>(v); }

}  // namespace

void CDIBImage::TScanEdge(SCANEDGE* edge, const SCANCLIP& clip, int32_t xa, int32_t ya, int32_t xb, int32_t yb,
                          int32_t ua, int32_t va, int32_t ub, int32_t vb) {
    Walk(edge, clip, {S16(xa), S16(ya), S16(ua), S16(va), 0}, {S16(xb), S16(yb), S16(ub), S16(vb), 0}, false);
}

void CDIBImage::TScanEdge(SCANEDGE* edge, const SCANCLIP& clip, int32_t xa, int32_t ya, int32_t xb, int32_t yb,
                          int32_t ua, int32_t va, int32_t ub, int32_t vb, int32_t sa, int32_t sb) {
    Walk(edge, clip, {S16(xa), S16(ya), S16(ua), S16(va), sa}, {S16(xb), S16(yb), S16(ub), S16(vb), sb}, true);
}

void CDIBImage::TScanEdgeForFill(SCANEDGE* edge, const SCANCLIP& clip, int32_t xa, int32_t ya, int32_t xb,
                                 int32_t yb) {
    Walk(edge, clip, {S16(xa), S16(ya), 0, 0, 0}, {S16(xb), S16(yb), 0, 0, 0}, false);
}

bool PrepareScanSpan(const SCANEDGE& e, const SCANCLIP& clip, int32_t k, SCANSPAN& span) {
    if (e.left > e.right) return false;  // no edge reached this row
    span.first = std::max<int32_t>(e.left, clip.left);
    span.last = std::min<int32_t>(e.right, clip.right);
    if (span.first > span.last) return false;
    // Taken from the unclipped ends, so clipping does not change the steps; it is at least 1 here,
    // as FixDiv needs.
    const int64_t len = static_cast<int64_t>(e.right) - e.left + 1;
    // With columns 10 to 13 and source 0 to 3, len is 4: k = 1 gives a step of 4 / 4 = 1, k = 0
    // gives 3 / 4.
    span.du = FixDiv((static_cast<int64_t>(e.ru) - e.lu + k) << 16, len);
    span.dv = FixDiv((static_cast<int64_t>(e.rv) - e.lv + k) << 16, len);
    const int64_t hidden = span.first - e.left;  // pixels left of the clip, stepped over
    span.u = (static_cast<int64_t>(e.lu) << 16) + span.du * hidden;
    span.v = (static_cast<int64_t>(e.lv) << 16) + span.dv * hidden;
    return true;
}
