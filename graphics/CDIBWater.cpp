// The water image: wave steps on a coarse height grid, the mesh it pushes, and
// the masked quad fill that draws it.
#include "graphics/CDIBWater.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "graphics/CCpuInfo.h"
#include "graphics/PixelKernels.h"
#include "graphics/Saturate.h"
#include "core/Trace.h"

namespace {

// Truncation toward zero of a value that may lie beyond 32 bits: held at the
// 32-bit range before the conversion.
int64_t Trunc(float f)
{
    // Written as a negated test so that NaN, which fails every comparison, also ends here;
    // converting NaN or a value outside the target type to an integer is undefined.
    if (!(f > -2147483648.0f)) return INT32_MIN;
    if (f >= 2147483648.0f) return INT32_MAX;
    return int64_t(f);
}

// The grid's size along the shorter side: trunc(shorter / longer * 50) in
// single precision, but at least two points so that one row of quads remains.
int32_t ShortSide(int32_t shorter, int32_t longer)
{
    // For 800 x 600 the shorter side gets 600 / 800 * 50 = 37.5, so 37 points. Past a ratio of 25
    // to 1 the quotient drops below 2, and the grid steps in Initialize, which divide by points -
    // 1, would divide by zero without the minimum.
    const int32_t n = int32_t(float(shorter) / float(longer) * float(water::kGrid));
    return std::max(n, 2);
}

// Axis-aligned, with every corner difference equal to its source difference:
// the quad is its source rectangle moved.
bool IsMovedRect(const DIBVERTEX& q)
{
    const auto& tl = q.pos[DIBVERTEX::TL];
    const auto& tr = q.pos[DIBVERTEX::TR];
    const auto& br = q.pos[DIBVERTEX::BR];
    const auto& bl = q.pos[DIBVERTEX::BL];
    const auto& stl = q.src[DIBVERTEX::TL];
    const auto& str = q.src[DIBVERTEX::TR];
    const auto& sbr = q.src[DIBVERTEX::BR];
    const auto& sbl = q.src[DIBVERTEX::BL];
    // Both sizes must match as well as the alignment: a scaled rectangle needs the rasteriser,
    // since the plain blend copies one to one.
    return tl.x == bl.x && tr.x == br.x && tl.y == tr.y && bl.y == br.y && stl.u == sbl.u && str.u == sbr.u &&
           stl.v == str.v && sbl.v == sbr.v && tr.x - tl.x == str.u - stl.u && bl.y - tl.y == sbl.v - stl.v;
}

}  // namespace

CDIBWater::CDIBWater() { TRACE("CDIBWater::CDIBWater"); }

CDIBWater::~CDIBWater()
{
    TRACE("CDIBWater::~CDIBWater");
    CDIBWater::Release();
}

void CDIBWater::Release()
{
    TRACE("CDIBWater::Release");
    CDIBImage::Release();
    // Pointers are nulled and counts zeroed, so a second call, such as the destructor's after a
    // failed Initialize, finds nothing to free. The moving flag, the draw rectangle and the
    // left-over time are not touched here.
    for (int32_t*& field : mpField) {
        delete[] field;
        field = nullptr;
    }
    delete[] mpPoint;
    mpPoint = nullptr;
    delete[] mpMesh;
    mpMesh = nullptr;
    delete[] mpMask;
    mpMask = nullptr;
    mnMaskBytes = 0;
    mnColumns = mnRows = 0;
    mnCurrent = 0;
}

bool CDIBWater::Initialize(int32_t width, int32_t height)
{
    TRACE("CDIBWater::Initialize");
    Release();
    if (width <= 0 || height <= 0 || width > water::kMaxSide || height > water::kMaxSide) return false;
    if (!Create(width, height)) return false;
    if (height < width) {
        mnColumns = water::kGrid;
        mnRows = ShortSide(height, width);
    } else {
        mnColumns = ShortSide(width, height);
        mnRows = water::kGrid;
    }
    // An 800 x 600 picture has 50 x 37 points: 100 x 74 = 7400 stored cells per field, 1850 points
    // and 49 x 36 = 1764 quads.
    const size_t cells = size_t(2 * mnColumns) * size_t(2 * mnRows);
    const size_t points = size_t(mnColumns) * size_t(mnRows);
    const size_t quads = size_t(mnColumns - 1) * size_t(mnRows - 1);
    mpField[0] = new (std::nothrow) int32_t[cells]();
    mpField[1] = new (std::nothrow) int32_t[cells]();
    mpPoint = new (std::nothrow) WATERPOINT[points]();
    mpMesh = new (std::nothrow) DIBVERTEX[quads]();
    // All or nothing: one failed allocation releases everything. Other methods rely on this when
    // they test a single pointer, such as mpField[0], before using the rest.
    if (!mpField[0] || !mpField[1] || !mpPoint || !mpMesh || !FitMask(*this)) {
        Release();
        return false;
    }
    mnCurrent = 0;
    // Dividing by points - 1 spreads the points from edge to edge. At width 800 the step is 800 /
    // 49 = 16.33, so columns 0, 1 and 2 show u = 0, 16 and 32. The last point lies at about the
    // width itself, one past the last pixel.
    const float stepU = float(width) / float(mnColumns - 1);
    const float stepV = float(height) / float(mnRows - 1);
    for (int32_t i = 0; i < mnRows; ++i) {
        for (int32_t j = 0; j < mnColumns; ++j) {
            WATERPOINT& p = mpPoint[i * mnColumns + j];
            p.u = int32_t(float(j) * stepU);
            p.v = int32_t(float(i) * stepV);
        }
    }
    for (int32_t i = 0; i + 1 < mnRows; ++i) {
        for (int32_t j = 0; j + 1 < mnColumns; ++j) {
            DIBVERTEX& q = mpMesh[i * (mnColumns - 1) + j];
            // The corners run around the quad, not row by row, because BltWater traces an edge
            // from each corner to the next. BuildMesh must use the same order so that positions
            // and source places belong together.
            const WATERPOINT* corner[4] = {GetPoint(i, j), GetPoint(i, j + 1), GetPoint(i + 1, j + 1),
                                           GetPoint(i + 1, j)};
            for (int c = 0; c < 4; ++c) q.src[c] = {int16_t(corner[c]->u), int16_t(corner[c]->v)};
        }
    }
    return true;
}

void CDIBWater::SetMove(bool moving, bool clear)
{
    TRACE("CDIBWater::SetMove");
    mbMove = moving ? 1 : 0;
    if (clear && mpField[0]) {
        const size_t cells = size_t(2 * mnColumns) * size_t(2 * mnRows);
        std::memset(mpField[0], 0, cells * sizeof(int32_t));
        std::memset(mpField[1], 0, cells * sizeof(int32_t));
    }
}

void CDIBWater::SetDrawParam(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour)
{
    TRACE("CDIBWater::SetDrawParam");
    // Only stored: the mesh keeps its old place and colour until the next Move rebuilds it.
    mDraw = {x, y, width, height, colour};
}

int32_t CDIBWater::StoredIndex(int32_t row, int32_t column) const
{
    // With 50 x 37 points, cell (0, 0) is stored at row 18, column 25, index 18 * 100 + 25 = 1825.
    // There is no range check, so callers pass grid cells only.
    return (row + mnRows / 2) * (2 * mnColumns) + column + mnColumns / 2;
}

int32_t CDIBWater::GetLevel(int32_t row, int32_t column, int32_t field) const
{
    if (!mpField[0]) return 0;
    // Widened before the margin is added, so that an extreme row or column cannot overflow and
    // pass the range test.
    const int64_t sr = int64_t(row) + mnRows / 2, sc = int64_t(column) + mnColumns / 2;
    if (sr < 0 || sc < 0 || sr >= 2 * mnRows || sc >= 2 * mnColumns) return 0;
    const int32_t f = field == 0 || field == 1 ? field : mnCurrent;
    return mpField[f][sr * 2 * mnColumns + sc];
}

const WATERPOINT* CDIBWater::GetPoint(int32_t row, int32_t column) const
{
    if (!mpPoint || row < 0 || column < 0 || row >= mnRows || column >= mnColumns) return nullptr;
    return &mpPoint[row * mnColumns + column];
}

const DIBVERTEX* CDIBWater::GetMeshQuad(int32_t row, int32_t column) const
{
    if (!mpMesh || row < 0 || column < 0 || row + 1 >= mnRows || column + 1 >= mnColumns) return nullptr;
    return &mpMesh[row * (mnColumns - 1) + column];
}

void CDIBWater::Drop(int32_t x, int32_t y, int32_t width, int32_t height, int32_t strength)
{
    TRACE("CDIBWater::Drop");
    if (!mpField[0] || width <= 0 || height <= 0) return;
    // The cell under the corner, in single precision: an integer quotient
    // (x - width / 2) / W would be 0 for every x inside the picture.
    const float fx = float(int64_t(x) - width / 2) / float(mWidth) * float(mnColumns);
    // For y = 300 and height = 4 on a picture 600 high with 37 rows, 298 / 600 * 37 = 18.4, so the
    // drop starts at grid row 18, stored row 36.
    const float fy = float(int64_t(y) - height / 2) / float(mHeight) * float(mnRows);
    const int64_t sx0 = Trunc(fx) + mnColumns / 2, sy0 = Trunc(fy) + mnRows / 2;
    const int64_t storedW = 2 * mnColumns, storedH = 2 * mnRows;
    // Only the part of the area inside the stored field is visited.
    const int64_t c0 = std::max<int64_t>(0, -sx0), c1 = std::min<int64_t>(width, storedW - sx0);
    // With sy0 = -3 and height 8, rows 3 to 7 remain. A drop wholly outside gives r0 >= r1, and
    // the loop does not run.
    const int64_t r0 = std::max<int64_t>(0, -sy0), r1 = std::min<int64_t>(height, storedH - sy0);
    int32_t* field = mpField[mnCurrent];
    for (int64_t r = r0; r < r1; ++r) {
        for (int64_t c = c0; c < c1; ++c) {
            int32_t& cell = field[(sy0 + r) * storedW + sx0 + c];
            // Added in 64 bits and held at the 32-bit range, so repeated drops on one cell cannot
            // wrap around.
            cell = Sat32(int64_t(cell) + strength);
        }
    }
}

void CDIBWater::Step()
{
    const int32_t* p = mpField[mnCurrent];
    // The other field still holds the heights of one step earlier. It can be overwritten in place
    // because each cell needs only its own old value from it, while the neighbours come from p.
    int32_t* q = mpField[mnCurrent ^ 1];
    const int32_t pitch = 2 * mnColumns;
    for (int32_t i = 0; i < mnRows; ++i) {
        for (int32_t j = 0; j < mnColumns; ++j) {
            const int32_t k = StoredIndex(i, j);
            // With at least two rows and columns the margin is at least one cell wide on every
            // side, so the neighbours of border cells stay inside the array.
            const int64_t around = int64_t(p[k - 1]) + p[k + 1] + p[k - pitch - 1] + p[k - pitch] + p[k - pitch + 1] +
                                   p[k + pitch - 1] + p[k + pitch] + p[k + pitch + 1];
            // Neighbours summing to 800 and an earlier height of 50 give 200 - 50 = 150; damping
            // takes 150 / 30 = 5 and leaves 145. Below 30 the integer quotient is 0, so small
            // heights lose nothing to damping.
            int64_t v = (around >> 2) - q[k];
            v -= v / water::kDamping;
            const bool border = i == 0 || j == 0 || i == mnRows - 1 || j == mnColumns - 1;
            // Border cells are held at 0, and inner cells have no margin neighbours, so heights
            // dropped into the margin never enter the waves.
            q[k] = (v < 0 || border) ? 0 : Sat32(v);
        }
    }
    mnCurrent ^= 1;
}

void CDIBWater::BuildMesh()
{
    const int32_t* h = mpField[mnCurrent];
    const int32_t pitch = 2 * mnColumns;
    // The cap is about one cell of the picture's shorter side as drawn: 600 / 37 = 16 pixels for
    // 800 x 600. It keeps steep heights from throwing points far across the mesh.
    const int64_t limit = mWidth > mHeight ? mDraw.height / mnRows : mDraw.width / mnColumns;
    const float cw = float(mDraw.width) / float(mnColumns - 1);
    const float ch = float(mDraw.height) / float(mnRows - 1);
    for (int32_t i = 0; i < mnRows; ++i) {
        for (int32_t j = 0; j < mnColumns; ++j) {
            const int32_t k = StoredIndex(i, j);
            // The margin holds the neighbours past the last column and row.
            const int64_t s = std::min<int64_t>(h[k], limit);
            const int64_t r = std::min<int64_t>(h[k + 1], limit);
            const int64_t b = std::min<int64_t>(h[k + pitch], limit);
            WATERPOINT& p = mpPoint[i * mnColumns + j];
            // The shift is the right neighbour's height less the cell's own: 40 and 10 under a cap
            // of 16 give 10 - 16 = -6, six pixels left. The first column keeps its x and the first
            // row its y, which pins the left and top edges.
            p.x = j == 0 ? mDraw.x : Sat32(Trunc(float(j) * cw) - s + r + mDraw.x);
            p.y = i == 0 ? mDraw.y : Sat32(Trunc(float(i) * ch) - s + b + mDraw.y);
        }
    }
    for (int32_t i = 0; i + 1 < mnRows; ++i) {
        for (int32_t j = 0; j + 1 < mnColumns; ++j) {
            DIBVERTEX& q = mpMesh[i * (mnColumns - 1) + j];
            const WATERPOINT* corner[4] = {GetPoint(i, j), GetPoint(i, j + 1), GetPoint(i + 1, j + 1),
                                           GetPoint(i + 1, j)};
            // Neighbouring quads take their shared corners from the same points, so their outlines
            // still meet after displacement.
            for (int c = 0; c < 4; ++c) q.pos[c] = {DibCoord(corner[c]->x), DibCoord(corner[c]->y), 0};
            q.color = mDraw.colour;
        }
    }
}

void CDIBWater::Move(int32_t ms)
{
    TRACE("CDIBWater::Move");
    if (!mbMove || !mpField[0]) {
        // Dropping the remainder means that a restarted surface begins with a full step to wait.
        mnLeftTime = 0;
        return;
    }
    // Time never runs backwards: a negative total keeps nothing.
    const int64_t total = std::max<int64_t>(int64_t(mnLeftTime) + ms, 0);
    const int64_t steps = total / water::kStep;
    // 20 ms left over plus 50 ms gives 70: two steps run and 4 ms wait for the next call.
    mnLeftTime = int32_t(total % water::kStep);
    for (int64_t n = 0; n < steps; ++n) Step();
    // Needed even without a step, since a Drop or a new draw rectangle may have changed what the
    // mesh should show.
    BuildMesh();
}

bool CDIBWater::FitMask(const CDIBImage& target)
{
    const size_t bytes = size_t(target.GetWidth()) * size_t(target.GetHeight());
    // The mask never shrinks, and its old marks are kept here; clearing is left to Draw.
    if (bytes <= mnMaskBytes) return true;
    uint8_t* mask = new (std::nothrow) uint8_t[bytes]();
    if (!mask) return false;
    // The old mask goes only once the new one exists, so a failed allocation leaves the previous
    // mask usable.
    delete[] mpMask;
    mpMask = mask;
    mnMaskBytes = bytes;
    return true;
}

void CDIBWater::Draw(CDIBImage* target)
{
    TRACE("CDIBWater::Draw");
    if (!mbMove || !mpMesh || !target || target->IsEmpty() || IsEmpty()) return;
    if (!FitMask(*target)) return;
    // Cleared once per Draw, not per quad: marks must last across all quads, so where two overlap
    // the earlier one keeps the pixel.
    std::memset(mpMask, 0, size_t(target->GetWidth()) * size_t(target->GetHeight()));
    const int32_t quads = (mnColumns - 1) * (mnRows - 1);
    for (int32_t n = 0; n < quads; ++n) BltWater(target, &mpMesh[n]);
}

void CDIBWater::BltWater(CDIBImage* target, const DIBVERTEX* quad)
{
    TRACE("CDIBWater::BltWater");
    if (!target || !quad || target->IsEmpty() || IsEmpty()) return;
    const DIBVERTEX& q = *quad;
    // A flat surface drawn at the picture's own size takes this path, because its points are
    // computed with the same steps as their source places.
    if (IsMovedRect(q)) {
        const auto& tl = q.pos[DIBVERTEX::TL];
        BltBlend(target, tl.x, tl.y, q.src[DIBVERTEX::TL].u, q.src[DIBVERTEX::TL].v, q.pos[DIBVERTEX::TR].x - tl.x,
                 q.pos[DIBVERTEX::BL].y - tl.y, q.color);
        return;
    }
    // Repeated here because this method can be called without Draw. Marks from such calls stay
    // until the next Draw clears them.
    if (!FitMask(*target)) return;
    SCANCLIP clip = target->GetTargetClip();
    // Only the quad's own rows can hold a span; the edge table ends at 4096 rows.
    int32_t top = q.pos[0].y, bottom = q.pos[0].y;
    for (const auto& p : q.pos) {
        top = std::min<int32_t>(top, p.y);
        bottom = std::max<int32_t>(bottom, p.y);
    }
    clip.top = std::max(clip.top, top);
    clip.bottom = std::min({clip.bottom, bottom, CScanEdgeTable::kRows - 1});
    if (clip.left > clip.right || clip.top > clip.bottom) return;
    CScanEdgeTable& table = GetScanEdgeTable();
    // Must precede the edge traces, which fill in the rows that the loop below reads.
    table.Reset(clip.top, clip.bottom);
    SCANEDGE* edge = table.Rows();
    for (int i = 0; i < 4; ++i) {
        // The mask wraps corner 3 back to corner 0 and closes the outline.
        const int j = (i + 1) & 3;
        TScanEdge(edge, clip, q.pos[i].x, q.pos[i].y, q.pos[j].x, q.pos[j].y, q.src[i].u, q.src[i].v, q.src[j].u,
                  q.src[j].v);
    }
    const bool packed = IsMMXSupported();
    const pixelkernels::SpanSource source{GetBits(), GetWidth(), GetHeight()};
    const int32_t tw = target->GetWidth();
    bool started = false;
    for (int32_t r = clip.top; r <= clip.bottom; ++r) {
        const SCANEDGE& e = edge[r];
        if (e.left > e.right) continue;  // no edge reached this row
        // The first row found is exempt from the test, so a quad one row high is still drawn. A
        // quad covering rows 10 to 14 inside the clip draws 10 to 13.
        if (started) {
            // The row after the last one walked (or past the target) is empty.
            const bool nextEmpty = r + 1 > clip.bottom || edge[r + 1].right < 0;
            if (nextEmpty) break;
        }
        started = true;
        const int32_t first = std::max<int32_t>(e.left, clip.left);
        // The right end belongs to the quad beside it. A row with left equal to right therefore
        // has no pixel and is skipped below.
        const int32_t last = std::min<int32_t>(e.right - 1, clip.right);
        if (first > last) continue;
        const int64_t len = int64_t(e.right) - e.left + 1;
        // Steps are 16.16 fixed point over both end columns: u from 0 to 19 across columns 10 to
        // 19 gives 20 / 10 = 2 source pixels per column.
        const int64_t du = FixDiv((int64_t(e.ru) - e.lu + 1) << 16, len);
        const int64_t dv = FixDiv((int64_t(e.rv) - e.lv + 1) << 16, len);
        // A span starting at column -5 with the clip at 0 skips 5 columns, so u and v advance by
        // five steps and the visible part does not shift.
        const int64_t hidden = first - e.left;  // columns left of the clip, stepped over
        const int64_t u = (int64_t(e.lu) << 16) + du * hidden, v = (int64_t(e.lv) << 16) + dv * hidden;
        // Places outside the picture are held at its edge.
        pixelkernels::BlendMaskedSpan({target->GetRow(r), mpMask + int64_t(r) * tw, first, last, last, u, v, du, dv},
                                      source, q.color, packed);
    }
}
