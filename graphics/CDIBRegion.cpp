/*
 * Does set arithmetic on pixel areas held as horizontal bands of x spans. The editing methods
 * settle simple empty cases themselves and pass the rest to Combine, which builds a separate
 * result from two operands it only reads, so a region can safely be assigned the outcome of
 * combining itself. Combine cuts the y axis into strips and leaves the x direction of each strip
 * to CombineSpans. The queries then walk the finished bands and depend on their order, both for
 * stopping early and for finding outer edges.
 */
#include "graphics/CDIBRegion.h"

#include <algorithm>
#include <climits>

// Regions are combined by a sweep over the y boundaries of both operands: in
// each horizontal strip the two span lists are merged by the operation, and a
// strip whose spans equal the previous touching strip's extends it. This keeps
// the canonical banded form that GetRects exports.

namespace {

// Spans of one band (pairs x1, x2) combined by op: 0 or, 1 and-not, 2 and.
void CombineSpans(const std::vector<int32_t>& a, const std::vector<int32_t>& b, int op, std::vector<int32_t>& out) {
    // The caller reuses one output vector for all strips, so it starts empty here; it must not be
    // one of the inputs.
    out.clear();
    // Boundary sweep: inside-A and inside-B flags change at each x.
    size_t ia = 0, ib = 0;
    bool inA = false, inB = false, inOut = false;
    int32_t start = 0;
    while (ia < a.size() || ib < b.size()) {
        const bool hasA = ia < a.size(), hasB = ib < b.size();
        // Takes the nearest boundary not yet consumed, or the other list's next one once a list
        // has run out.
        const int32_t x = !hasA ? b[ib] : !hasB ? a[ia] : std::min(a[ia], b[ib]);
        if (hasA && a[ia] == x) {
            inA = !inA;
            ++ia;
        }
        // Both lists are checked against the same x before the result is judged, so a shared edge
        // flips both flags together. Or-ing {0, 10} with {10, 20} stays inside at 10 and yields
        // {0, 20}.
        if (hasB && b[ib] == x) {
            inB = !inB;
            ++ib;
        }
        // For and-not, {0, 10} minus {3, 5} turns on at 0, off at 3, on at 5 and off at 10, giving
        // {0, 3, 5, 10}.
        bool now = op == 0 ? (inA || inB) : op == 1 ? (inA && !inB) : (inA && inB);
        if (now != inOut) {
            if (now) {
                start = x;
            } else if (x > start) {
                if (!out.empty() && out.back() == start) {
                    out.back() = x;  // touching spans join
                } else {
                    out.push_back(start);
                    out.push_back(x);
                }
            }
            inOut = now;
        }
    }
}

}  // namespace

CDIBRegion::CDIBRegion(const DIBRECT& rect) {
    // An empty rectangle adds no band, which keeps an empty band list equivalent to an empty
    // region.
    if (!rect.IsEmpty()) mBands.push_back(Band{rect.top, rect.bottom, {rect.left, rect.right}});
}

CDIBRegion CDIBRegion::Combine(const CDIBRegion& a, const CDIBRegion& b, Op op) {
    CDIBRegion result;
    std::vector<int32_t> ys;
    ys.reserve((a.mBands.size() + b.mBands.size()) * 2);
    for (const Band& band : a.mBands) {
        ys.push_back(band.top);
        ys.push_back(band.bottom);
    }
    for (const Band& band : b.mBands) {
        ys.push_back(band.top);
        ys.push_back(band.bottom);
    }
    std::sort(ys.begin(), ys.end());
    // Dropping duplicates gives each strip a positive height.
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    static const std::vector<int32_t> kNone;
    const int opCode = op == Op::Or ? 0 : op == Op::AndNot ? 1 : 2;
    // Both indices only move forward, since strips and bands alike run downwards; finished bands
    // are never looked at again.
    size_t ia = 0, ib = 0;
    std::vector<int32_t> spans;
    // No band starts or ends inside a strip, so testing y0 alone decides whether a band covers it.
    // Writing the bound as i + 1 also copes with an empty list, where size() - 1 would wrap.
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        const int32_t y0 = ys[i], y1 = ys[i + 1];
        while (ia < a.mBands.size() && a.mBands[ia].bottom <= y0) ++ia;
        while (ib < b.mBands.size() && b.mBands[ib].bottom <= y0) ++ib;
        const std::vector<int32_t>& sa =
            (ia < a.mBands.size() && a.mBands[ia].top <= y0) ? a.mBands[ia].spans : kNone;
        const std::vector<int32_t>& sb =
            (ib < b.mBands.size() && b.mBands[ib].top <= y0) ? b.mBands[ib].spans : kNone;
        CombineSpans(sa, sb, opCode, spans);
        if (spans.empty()) continue;
        // Adding (0, 10, 10, 20) to (0, 0, 10, 10) extends the first band to bottom 20. A skipped
        // empty strip leaves a gap, so the bottoms differ and a new band starts.
        if (!result.mBands.empty() && result.mBands.back().bottom == y0 && result.mBands.back().spans == spans) {
            result.mBands.back().bottom = y1;
        } else {
            result.mBands.push_back(Band{y0, y1, spans});
        }
    }
    return result;
}

void CDIBRegion::AddRect(const DIBRECT& rect) {
    if (rect.IsEmpty()) return;
    *this = Combine(*this, CDIBRegion(rect), Op::Or);
}

void CDIBRegion::SubtractRect(const DIBRECT& rect) {
    if (rect.IsEmpty() || mBands.empty()) return;
    *this = Combine(*this, CDIBRegion(rect), Op::AndNot);
}

void CDIBRegion::IntersectRect(const DIBRECT& rect) {
    if (rect.IsEmpty()) {
        mBands.clear();
        return;
    }
    *this = Combine(*this, CDIBRegion(rect), Op::And);
}

void CDIBRegion::Union(const CDIBRegion& other) {
    if (other.mBands.empty()) return;
    // The other region is already in canonical form, so a plain copy equals what Combine would
    // build.
    if (mBands.empty()) {
        mBands = other.mBands;
        return;
    }
    *this = Combine(*this, other, Op::Or);
}

void CDIBRegion::Subtract(const CDIBRegion& other) {
    if (other.mBands.empty() || mBands.empty()) return;
    *this = Combine(*this, other, Op::AndNot);
}

void CDIBRegion::Intersect(const CDIBRegion& other) { *this = Combine(*this, other, Op::And); }

bool CDIBRegion::Contains(int32_t x, int32_t y) const {
    for (const Band& band : mBands) {
        // Bands are sorted by y, so a point above this band lies in a gap or above the region.
        if (y < band.top) return false;
        if (y >= band.bottom) continue;
        for (size_t i = 0; i < band.spans.size(); i += 2) {
            if (x < band.spans[i]) return false;
            if (x < band.spans[i + 1]) return true;
        }
        // Bands do not overlap vertically, so no later one can hold this y.
        return false;
    }
    return false;
}

DIBRECT CDIBRegion::GetBox() const {
    if (mBands.empty()) return DIBRECT{0, 0, 0, 0};
    // Top and bottom come straight from the first and last band, but any band may reach furthest
    // sideways, so left and right start at the opposite extremes and are narrowed by the loop.
    DIBRECT box{INT32_MAX, mBands.front().top, INT32_MIN, mBands.back().bottom};
    for (const Band& band : mBands) {
        box.left = std::min(box.left, band.spans.front());
        box.right = std::max(box.right, band.spans.back());
    }
    return box;
}

std::vector<DIBRECT> CDIBRegion::GetRects() const {
    std::vector<DIBRECT> rects;
    rects.reserve(GetRectCount());
    for (const Band& band : mBands) {
        for (size_t i = 0; i < band.spans.size(); i += 2) {
            rects.push_back(DIBRECT{band.spans[i], band.top, band.spans[i + 1], band.bottom});
        }
    }
    return rects;
}

int32_t CDIBRegion::GetRectCount() const {
    size_t n = 0;
    for (const Band& band : mBands) n += band.spans.size() / 2;
    return static_cast<int32_t>(n);
}

int64_t CDIBRegion::GetArea() const {
    int64_t area = 0;
    for (const Band& band : mBands) {
        for (size_t i = 0; i < band.spans.size(); i += 2) {
            // Widened before subtracting, because the distance between two 32-bit coordinates may
            // not fit in 32 bits.
            area += (static_cast<int64_t>(band.spans[i + 1]) - band.spans[i]) *
                    (static_cast<int64_t>(band.bottom) - band.top);
        }
    }
    return area;
}

// Comparing bands is enough to compare pixels, because the canonical form gives each pixel set one
// representation.
bool CDIBRegion::operator==(const CDIBRegion& other) const { return mBands == other.mBands; }
