// The rain kind: falling drops, each a copy of one drop sprite, drawn around
// the layer (split behind and in front of it when the layer blends).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "graphics/CDIBCamera.h"
#include "graphics/CDIBImage.h"
#include "graphics/CDIBSprite.h"
#include "graphics/CSpriteCache.h"
#include "platform/ByteStream.h"
#include "scenario/CDIBSnrAction.h"
#include "scenario/CDIBSnrActionMath.h"
#include "core/Random.h"
#include "core/Trace.h"

namespace {

// A fall time below 1 ms counts as 1 ms (it divides every drop's progress).
int32_t FallTime(int32_t t) { return t < 1 ? 1 : t; }

// Counts over places 0 to n - 1 (a Fenwick tree, padded to a power of two).
class CountTree {
public:
    explicit CountTree(size_t n) : mTree(std::bit_ceil(std::max<size_t>(n, 1)) + 1, 0) {}
    // Places 0 to n - 1 counted once each, the tree built in one pass.
    void Fill(size_t n)
    {
        for (size_t i = 1; i <= n; ++i) mTree[i] = 1;
        for (size_t i = 1; i < mTree.size(); ++i) {
            const size_t up = i + (i & (0 - i));
            if (up < mTree.size()) mTree[up] += mTree[i];
        }
    }
    void Add(size_t place, int32_t d)
    {
        for (size_t i = place + 1; i < mTree.size(); i += i & (0 - i)) mTree[i] += d;
    }
    // The count of places below `end`.
    int32_t Below(size_t end) const
    {
        int32_t sum = 0;
        for (size_t i = end; i > 0; i -= i & (0 - i)) sum += mTree[i];
        return sum;
    }
    // The place holding the k-th count (from 0; k below the total), each place
    // counted at most once. Branch-free steps: which way each goes cannot be
    // foreseen.
    size_t Kth(int32_t k) const
    {
        size_t at = 0;
        for (size_t step = (mTree.size() - 1) / 2; step > 0; step /= 2) {
            const int32_t c = mTree[at + step];
            const size_t take = size_t(0) - size_t(c <= k);
            at |= step & take;
            k -= c & int32_t(take);
        }
        return at;
    }

private:
    std::vector<int32_t> mTree;
};

}  // namespace

// A negative count is treated as no drops, which PrepareRain accepts as a success without arrays.
int32_t CDIBSnrAction::RainCount() const
{
    const int32_t n = mParam.rain.nCount;
    return n < 0 ? 0 : n;
}

// Gives drop i a new random start. The clock begins at zero or below, and DrawRain skips a drop
// until its clock reaches zero, so the negative part is a waiting time. At preparation the wait is
// spread over a whole fall time so the drops do not all start together; a respawned drop waits
// less than 500.
void CDIBSnrAction::PlaceDrop(int32_t i, bool respawn)
{
    SnrRainDrops& d = mKind.rain;
    d.x[i] = keva::Random() % 1000 - 100;
    d.y[i] = -1000;
    d.z[i] = 100 - keva::Random() % 200;
    d.t[i] = respawn ? -(keva::Random() % 500) : -(keva::Random() % FallTime(mParam.rain.nFallTime));
    d.phase[i] = float(keva::Random() % 1000) * 0.001f * kTwoPi;
    // The scale runs from 0.1 to just under 1 and shortens the drop's height only; DrawRain leaves
    // the width alone.
    d.scale[i] = float(keva::Random() % 1000) * 0.0009f + 0.1f;
    // DrawRain drifts drops in the wind's direction, so they start 400 further upwind to still
    // cross the layer.
    if (mParam.rain.nWind > 0) d.x[i] -= 400;
    if (mParam.rain.nWind < 0) d.x[i] += 400;
}

bool CDIBSnrAction::PrepareRain(const char* spriteName)
{
    TRACE("CDIBSnrAction::PrepareRain");
    CSpriteCache* cache = SpriteCache();
    // The sprite is held even when a later step here fails; ReleaseRain gives it back to the
    // cache.
    mKind.pRainSprite = cache ? cache->Read(spriteName) : nullptr;
    if (!mKind.pRainSprite) return false;
    const int32_t n = RainCount();
    // Counts beyond this are refused rather than asking for gigabytes.
    if (n > kSnrRainMaxDrops) return false;
    if (n == 0) return true;
    SnrRainDrops& d = mKind.rain;
    d.x = new (std::nothrow) int32_t[size_t(n)]();
    d.y = new (std::nothrow) int32_t[size_t(n)]();
    d.z = new (std::nothrow) int32_t[size_t(n)]();
    d.t = new (std::nothrow) int32_t[size_t(n)]();
    d.phase = new (std::nothrow) float[size_t(n)]();
    d.scale = new (std::nothrow) float[size_t(n)]();
    d.quad = new (std::nothrow) DIBVERTEX[size_t(n)]();
    d.order = new (std::nothrow) DIBVERTEX*[size_t(n)]();
    if (!d.x || !d.y || !d.z || !d.t || !d.phase || !d.scale || !d.quad || !d.order) {
        FreeRainDrops();
        return false;
    }
    // The count is set only after all the arrays exist, so the loops in MoveRain and DrawRain
    // never index a null array.
    d.count = n;
    for (int32_t i = 0; i < n; ++i) PlaceDrop(i, false);
    return true;
}

void CDIBSnrAction::FreeRainDrops()
{
    TRACE("CDIBSnrAction::FreeRainDrops");
    SnrRainDrops& d = mKind.rain;
    delete[] d.x;
    delete[] d.y;
    delete[] d.z;
    delete[] d.t;
    delete[] d.phase;
    delete[] d.scale;
    delete[] d.quad;
    delete[] d.order;
    // Resetting the whole struct clears the count together with the pointers, so later Moves and
    // Draws find no drops.
    d = SnrRainDrops{};
}

bool CDIBSnrAction::SetupRain(const SnrActionParam* param)
{
    TRACE("CDIBSnrAction::SetupRain");
    mParam = *param;
    // The name is about to be read as a C string, so its last byte is forced to zero in the
    // layer's own copy.
    mParam.rain.szSprite[kSnrRainNameBytes - 1] = 0;
    mKind.nRainReserved = 0;
    return PrepareRain(mParam.rain.szSprite);
}

void CDIBSnrAction::ReleaseRain()
{
    TRACE("CDIBSnrAction::ReleaseRain");
    FreeRainDrops();
    if (mKind.pRainSprite) {
        if (CSpriteCache* cache = SpriteCache()) cache->Free(mKind.pRainSprite);
        mKind.pRainSprite = nullptr;
    }
}

// The drops are not saved. LoadRain reads the reserved number and the name in this order, then
// scatters new drops through PrepareRain.
void CDIBSnrAction::SaveRain(ByteWriter& out) const
{
    TRACE("CDIBSnrAction::SaveRain");
    out.I32(mKind.nRainReserved);
    const CSpriteCache* cache = SpriteCache();
    const char* key = (cache && mKind.pRainSprite) ? cache->GetDataID(mKind.pRainSprite) : nullptr;
    // A sprite that could not be read keeps the record's name, so a later
    // load can try again.
    out.FixedString(key ? key : std::string_view(mParam.rain.szSprite,
                                                 FixedLength(mParam.rain.szSprite, kSnrRainNameBytes)),
                    kSnrRainNameBytes);
}

void CDIBSnrAction::LoadRain(ByteReader& in)
{
    TRACE("CDIBSnrAction::LoadRain");
    mKind.nRainReserved = in.I32();
    char name[kSnrRainNameBytes];
    CopyFixed(name, sizeof name, in.FixedString(kSnrRainNameBytes));
    // A failed read leaves the name unusable, so no sprite is fetched and the layer goes on
    // without rain.
    if (in.Failed()) return;
    PrepareRain(name);
}

void CDIBSnrAction::MoveRain(int32_t f)
{
    TRACE("CDIBSnrAction::MoveRain");
    BeginMove();
    SnrRainDrops& d = mKind.rain;
    const float fall = float(FallTime(mParam.rain.nFallTime));
    for (int32_t i = 0; i < d.count; ++i) {
        d.t[i] = SatAdd(d.t[i], f);
        // A drop is retired once its start height plus 3000 per fall time passes 600. From -1000
        // that takes 1600, a little over half the fall time: with a fall time of 1000, a clock of
        // 534 gives 602 and the drop respawns.
        if (int64_t(d.y[i]) - TruncF(float(d.t[i]) / fall * -3000.0f) > 600) PlaceDrop(i, true);
    }
    mbUpdated = 1;
}

// The exchange sort's order without its n² steps. A pass of the exchange sort
// (place i swaps with every later quad of lower depth) moves the strict running
// minima of the rest one minimum further on and takes the first lowest quad.
// Restricted to the quads of depth at most v, a pass does the same as on that
// sub-list alone, so the order among the quads of depth v is that of the
// exchange sort of this sub-list, in which they lie deepest. There, a
// quad of depth v moves only while it leads the list: the leading run of depth
// v quads turns by one place for each lower quad that comes after one of them,
// and the run is taken last in its final order.
//
// So for each depth, in the list's order: each quad of that depth joins the
// end of the run, then the run turns by the count of lower quads up to the next
// one. The run is kept as a ring read from a moving start: a quad joins the
// ring just before the start, and turning moves the start. The places in the
// ring come from the joining places in reverse, each the k-th of the places
// still free.
void CDIBSnrAction::SortRainOrder(DIBVERTEX** order, int32_t count)
{
    TRACE("CDIBSnrAction::SortRainOrder");
    if (!order || count < 2) return;
    const size_t n = size_t(count);
    // The list's places by depth, equal depths in the list's order: two stable
    // counting passes over the depth made unsigned, low byte first.
    std::vector<uint16_t> depth(n);
    for (size_t i = 0; i < n; ++i) depth[i] = uint16_t(order[i]->pos[0].z ^ 0x8000);
    std::vector<int32_t> byDepth(n), byLow(n);
    for (size_t i = 0; i < n; ++i) byLow[i] = int32_t(i);
    for (int shift : {0, 8}) {
        size_t start[257] = {};
        for (size_t i = 0; i < n; ++i) ++start[((depth[i] >> shift) & 0xFF) + 1];
        for (int b = 0; b < 256; ++b) start[b + 1] += start[b];
        std::vector<int32_t>& to = shift == 0 ? byDepth : byLow;
        const std::vector<int32_t>& from = shift == 0 ? byLow : byDepth;
        for (size_t k = 0; k < n; ++k) to[start[(depth[size_t(from[k])] >> shift) & 0xFF]++] = from[k];
    }
    byDepth.swap(byLow);
    // Each quad's count of lower quads before it in the list, through the ranks
    // of the depths (few distinct ones in a rain: the counts stay small).
    std::vector<int32_t> rank(n), lowerBefore(n);
    size_t ranks = 0;
    for (size_t k = 0; k < n; ++k) {
        if (k > 0 && depth[size_t(byDepth[k])] != depth[size_t(byDepth[k - 1])]) ++ranks;
        rank[size_t(byDepth[k])] = int32_t(ranks);
    }
    CountTree seen(ranks + 1);
    for (size_t i = 0; i < n; ++i) {
        lowerBefore[i] = seen.Below(size_t(rank[i]));
        seen.Add(size_t(rank[i]), 1);
    }
    std::vector<DIBVERTEX*> sorted;
    sorted.reserve(n);
    std::vector<int32_t> joinAt, ring;
    for (size_t first = 0; first < n;) {
        size_t end = first + 1;
        while (end < n && depth[size_t(byDepth[end])] == depth[size_t(byDepth[first])]) ++end;
        const size_t m = end - first;
        if (m == 1) {
            sorted.push_back(order[byDepth[first]]);
            first = end;
            continue;
        }
        joinAt.resize(m);
        size_t start = 0;  // the run's start in the ring
        for (size_t t = 0; t < m; ++t) {
            // Joins just before the start; the old start stays the start.
            joinAt[t] = int32_t(start);
            if (t > 0) ++start;
            // The lower quads after this one and before the next of its depth
            // (all `first` lower quads of the list after the last one).
            const int32_t before = lowerBefore[size_t(byDepth[first + t])];
            const int32_t upTo = t + 1 < m ? lowerBefore[size_t(byDepth[first + t + 1])] : int32_t(first);
            start = (start + size_t(upTo - before)) % (t + 1);
        }
        ring.assign(m, 0);
        CountTree free(m);
        free.Fill(m);
        for (size_t t = m; t-- > 0;) {
            const size_t place = free.Kth(joinAt[t]);
            free.Add(place, -1);
            ring[place] = byDepth[first + t];
        }
        for (size_t k = 0; k < m; ++k) sorted.push_back(order[ring[(start + k) % m]]);
        first = end;
    }
    std::copy(sorted.begin(), sorted.end(), order);
}

void CDIBSnrAction::DrawRain(const SnrDrawParam* param)
{
    TRACE("CDIBSnrAction::DrawRain");
    SnrRainDrops& d = mKind.rain;
    CDIBSprite* sprite = mKind.pRainSprite;
    int32_t listed = 0;
    if (mbPlaying && sprite && d.count > 0) {
        const float fall = float(FallTime(mParam.rain.nFallTime));
        const int32_t wind = mParam.rain.nWind;
        const float swing = float(mParam.rain.nSwing);
        const int32_t sw = sprite->GetWidth(), spH = sprite->GetHeight();
        // The page animation has no camera, so it has no billboard mode either.
        const bool billboard = param->pCamera && param->pCamera->mbBillboard;
        const uint32_t rgb = param->nColor & 0x00FFFFFFu;
        for (int32_t i = 0; i < d.count; ++i) {
            if (d.t[i] < 0) continue;
            const float e = float(d.t[i]) / fall;
            int32_t v = 0;
            int64_t slant = 0;
            if (wind != 0) {
                const int64_t sh = TruncF(float(spH) * d.scale[i]);
                v = TruncF(3000.0f * e);
                if (wind < 0) v = -v;
                slant = billboard ? 0 : sh * wind / 100;
            }
            const float l = std::sin(e * 12.566371f);
            const int64_t X = int64_t(d.x[i]) + TruncF(std::sin(d.phase[i]) * swing * l) + TruncF(float(v) * e);
            const int64_t Z = int64_t(d.z[i]) + TruncF(std::cos(d.phase[i]) * swing * l);
            const int64_t Y = int64_t(d.y[i]) + (i < d.count / 2 ? TruncF(3000.0f * e) : TruncF(5000.0f * e));
            const int64_t sh = TruncF(float(spH) * d.scale[i]);
            DIBVERTEX& q = d.quad[i];
            const int16_t z = DibCoord(Z);
            q.pos[DIBVERTEX::TL] = {DibCoord(X), DibCoord(Y), z};
            q.pos[DIBVERTEX::TR] = {DibCoord(X + sw - 1), DibCoord(Y), z};
            q.pos[DIBVERTEX::BR] = {DibCoord(X + sw - 1 + slant), DibCoord(Y + sh - 1), z};
            q.pos[DIBVERTEX::BL] = {DibCoord(X + slant), DibCoord(Y + sh - 1), z};
            q.src[DIBVERTEX::TL] = {0, 0};
            q.src[DIBVERTEX::TR] = {DibCoord(sw - 1), 0};
            q.src[DIBVERTEX::BR] = {DibCoord(sw - 1), DibCoord(spH - 1)};
            q.src[DIBVERTEX::BL] = {0, DibCoord(spH - 1)};
            const float m = std::min(10.0f * e, 1.0f);
            const int32_t alpha = TruncF(float(d.z[i] + 100) * 0.005f * m * 128.0f);
            q.color = uint32_t(alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha)) << 24 | rgb;
            if (param->pCamera) param->pCamera->Transform(&q, 1);
            d.order[listed++] = &q;
        }
        SortRainOrder(d.order, listed);
    }
    DIBVERTEX layer;
    MakeQuad(param, &layer);
    const bool anti = param->bAnti != 0;
    if (param->bBlend) {
        const int32_t half = mbPlaying ? listed / 2 : 0;
        for (int32_t i = 0; i < half; ++i) sprite->StretchBltBlend(param->pTarget, d.order[i], anti);
        DrawQuad(param, &layer);
        for (int32_t i = half; i < listed; ++i) sprite->StretchBltBlend(param->pTarget, d.order[i], anti);
    } else {
        DrawQuad(param, &layer);
        for (int32_t i = 0; i < listed; ++i) sprite->StretchBltBlend(param->pTarget, d.order[i], anti);
    }
}
