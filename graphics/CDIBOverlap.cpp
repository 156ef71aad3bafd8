// Transition player: the transition table, the common start, the clock and
// end, and the start, move, draw and release dispatch through the table.
#include "graphics/CDIBOverlap.h"

#include <algorithm>
#include <iterator>

#include "graphics/CDIBOverlapRoom.h"
#include "graphics/CDIBSprite.h"
#include "graphics/CSpriteCache.h"
#include "core/Services.h"
#include "core/Trace.h"

namespace {

// The transition table, one row per effect id. A new effect is its room
// (CDIBOverlapRoom.h) and its functions in its row; a row with the id alone
// starts nothing.
constexpr OverlapRoom kRooms[] = {
    // id           start                move     draw                release
    {OV_NONE},
    {OV_BLT,        overlap::StartBlt,   nullptr, overlap::DrawBlt,   nullptr},
    {OV_FADE,       overlap::StartFade,  nullptr, overlap::DrawFade,  nullptr},
    {OV_ALPHA,      overlap::StartAlpha, nullptr, overlap::DrawAlpha, overlap::ReleaseAlpha},
    {OV_WIPE,       overlap::StartWipe,  nullptr, overlap::DrawWipe,  overlap::ReleaseWipe},
    {OV_ROTATE,     overlap::StartRotate, nullptr, overlap::DrawRotate, nullptr},
    {OV_LENSFLARE,  overlap::StartLensFlare, nullptr, overlap::DrawLensFlare, overlap::ReleaseLensFlare},
    {OV_TWIST,      overlap::StartTwist,  nullptr, overlap::DrawTwist,  nullptr},
    {OV_BOUND,      overlap::StartBound,  nullptr, overlap::DrawBound,  nullptr},
    {OV_KACCHIN,    overlap::StartKacchin, nullptr, overlap::DrawKacchin, nullptr},
    {OV_GLASS,      overlap::StartGlass, overlap::MoveGlass, overlap::DrawGlass, nullptr},
    {OV_FIRE,       overlap::StartFire,  overlap::MoveFire,  overlap::DrawFire,  nullptr},
    {OV_WATER,      overlap::StartWater, overlap::MoveWater, overlap::DrawWater, nullptr},
    {OV_FILM,       overlap::StartFilm,  overlap::MoveFilm,  overlap::DrawFilm,  overlap::ReleaseFilm},
    {OV_ROTDOOR,    overlap::StartRotDoor, overlap::MoveRotDoor, overlap::DrawRotDoor, nullptr},
    {OV_BLUR,       overlap::StartBlur,  overlap::MoveBlur, overlap::DrawBlur, nullptr},
};

// Checks at compile time that row i holds id i, because OverlapRoomOf indexes the table by id
// without searching.
constexpr bool RowsInIdOrder()
{
    for (size_t i = 0; i < std::size(kRooms); ++i)
        if (kRooms[i].id != int32_t(i)) return false;
    return true;
}
static_assert(RowsInIdOrder(), "one row per effect id, in id order");
// The order check alone would accept a table cut short at its end; this one catches a missing last
// row.
static_assert(std::size(kRooms) == OV_BLUR + 1, "a row for every effect id");

}  // namespace

// Null only for an id outside the table. Row 0 is found but has no functions, so callers test the
// function pointer as well as the row.
const OverlapRoom* OverlapRoomOf(int32_t id)
{
    if (id < 0 || size_t(id) >= std::size(kRooms)) return nullptr;
    return &kRooms[id];
}

// ---- what the rooms reach of the main window ----

void OverlapErrorMemory(const char* member)
{
    GetServices().ErrorMemory("CDIBOverlap", member);
}

// Null when there is no cache or the read fails. The film room passes false for reportError, so
// its optional pictures can be absent without an error box.
CDIBSprite* OverlapReadSprite(const char* name, bool reportError)
{
    TRACE("CDIBOverlap::ReadEffectImage");
    CSpriteCache* cache = GetServices().GetSpriteCache();
    CDIBSprite* sprite = cache ? cache->Read(name ? name : "") : nullptr;
    if (!sprite && reportError) GetServices().ErrorRead("CDIBOverlap", name ? name : "");
    return sprite;
}

// Nulls the caller's pointer, so a second call on it frees nothing.
void OverlapFreeSprite(CDIBSprite*& sprite)
{
    CSpriteCache* cache = GetServices().GetSpriteCache();
    if (sprite && cache) cache->Free(sprite);
    sprite = nullptr;
}

// ---- the player ----

CDIBOverlap::CDIBOverlap() = default;

CDIBOverlap::~CDIBOverlap()
{
    TRACE("CDIBOverlap::~CDIBOverlap");
    CDIBOverlap::Release();
}

void CDIBOverlap::Release()
{
    TRACE("CDIBOverlap::Release");
    const OverlapRoom* room = OverlapRoomOf(mnEffect);
    // The room's release runs while mpState still exists, because it finds its cache references
    // there; the id is cleared last because it selects the room.
    if (room && room->release) room->release(*this);
    mpState.reset();
    mnEffect = 0;
}

void CDIBOverlap::Begin(CDIBImage* from, CDIBImage* to, int32_t id, int32_t time)
{
    // Must precede the new id: Release looks up the room by mnEffect, and the new effect's room
    // would be handed the old one's state.
    if (mnEffect) Release();
    mpFrom = from;
    mpTo = to;
    mnEffect = id;
    mnMaxTime = time;
    mnTime = 0;
    mbSkip = 0;
    mbActive = 1;
}

bool CDIBOverlap::InitEffect(CDIBImage* from, CDIBImage* to, const OVPARAM* param)
{
    TRACE("CDIBOverlap::InitEffect");
    if (!param) return false;
    // 0, unknown ids and the effects this build does not play start nothing.
    const OverlapRoom* room = OverlapRoomOf(param->nEffect);
    // Returning here leaves a running transition untouched, since Begin was not reached. True
    // means only that the room's start was called, not that its pictures loaded.
    if (!room || !room->start) return false;
    room->start(*this, from, to, *param);
    return true;
}

void CDIBOverlap::Move(int32_t ms)
{
    TRACE("CDIBOverlap::Move");
    if (!mbActive) return;
    // Tested before the clock advances, so the end picture gets its Draw. With duration 100 and
    // steps of 60 the clock goes 60, then 100, and the third Move releases. A duration of 0 ends
    // on the first Move.
    if (mnTime >= mnMaxTime) {
        Release();
        mbActive = 0;
        return;
    }
    // Added in 64 bits so a large step cannot overflow before the cap.
    int64_t t = int64_t(mnTime) + ms;
    mnTime = static_cast<int32_t>(std::min<int64_t>(t, mnMaxTime));
    if (mbSkip) mnTime = mnMaxTime;
    const OverlapRoom* room = OverlapRoomOf(mnEffect);
    // Runs after the clock is set, because rooms such as film and blur place their pictures from
    // mnTime; ms is passed on uncapped.
    if (room && room->move) room->move(*this, ms);
}

void CDIBOverlap::Draw(CDIBImage* target)
{
    TRACE("CDIBOverlap::Draw");
    if (!mbActive || !target) return;
    // After a Release from outside, mbActive can still be 1 with id 0; row 0 has no draw function,
    // so the target stays as it was.
    const OverlapRoom* room = OverlapRoomOf(mnEffect);
    if (room && room->draw) room->draw(*this, target);
}
