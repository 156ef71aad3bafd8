#pragma once
// A set of pixels kept as non-overlapping rectangles: the update region of a
// memory image, the dirty-region manager's regions, the screens' regions.
//
// Rectangles here are GDI-style: right and bottom are exclusive. The set is
// kept in a canonical banded form (bands sorted by y, each band's spans sorted
// by x and never touching), so two regions holding the same pixels export the
// same rectangle list, and vertically adjacent bands with equal spans are merged.
#include <cstdint>
#include <vector>

struct DIBRECT {
    int32_t left, top, right, bottom;

    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const DIBRECT&) const = default;
};

class CDIBRegion {
public:
    CDIBRegion() = default;
    explicit CDIBRegion(const DIBRECT& rect);

    void Clear() { mBands.clear(); }
    bool IsEmpty() const { return mBands.empty(); }

    // Union / difference / intersection with a rectangle (empty rectangles change nothing,
    // except that intersecting with one empties the region).
    void AddRect(const DIBRECT& rect);
    void AddRect(int32_t left, int32_t top, int32_t right, int32_t bottom) { AddRect(DIBRECT{left, top, right, bottom}); }
    void SubtractRect(const DIBRECT& rect);
    void IntersectRect(const DIBRECT& rect);

    // Union / difference / intersection with another region.
    void Union(const CDIBRegion& other);
    void Subtract(const CDIBRegion& other);
    void Intersect(const CDIBRegion& other);

    bool Contains(int32_t x, int32_t y) const;
    // The bounding box (all zero when empty).
    DIBRECT GetBox() const;
    // Non-overlapping rectangles covering the set, top to bottom, left to right.
    std::vector<DIBRECT> GetRects() const;
    int32_t GetRectCount() const;
    int64_t GetArea() const;

    bool operator==(const CDIBRegion& other) const;

private:
    struct Band {
        int32_t top, bottom;
        std::vector<int32_t> spans;  // pairs x1, x2 (x2 exclusive), sorted, disjoint, not touching
        bool operator==(const Band&) const = default;
    };
    enum class Op { Or, AndNot, And };
    static CDIBRegion Combine(const CDIBRegion& a, const CDIBRegion& b, Op op);

    std::vector<Band> mBands;
};

// A region exported as a rectangle list (the engine's "region data" block).
struct DIBREGIONDATA {
    DIBRECT bound = {0, 0, 0, 0};
    std::vector<DIBRECT> rects;
    int32_t Count() const { return static_cast<int32_t>(rects.size()); }
};
