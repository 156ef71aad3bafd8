// Film, the transition that turns FROM into a flickering, sepia-tinted strip
// of old film: the film fades in over FROM, flickers alone for the hold, then
// narrows and collapses to a line over TO. Its duration is the sum of the
// three phase times. The film's five cells (and all their random draws) are
// made at the start; each Move shows a random one.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "graphics/CDIBFilm.h"
#include "graphics/CDIBImage.h"
#include "graphics/CDIBOverlap.h"
#include "graphics/CDIBOverlapRoom.h"
#include "graphics/CDIBSprite.h"
#include "platform/ByteStream.h"
#include "core/Trace.h"

namespace {

constexpr uint32_t kFilmColour = 0x00FFAB50u;  // R 0xFF, G 0xAB, B 0x50; alpha varies
constexpr int32_t kCells = 5;
constexpr float kPi = 3.1415927f;

struct FilmState : overlap::EffectImageState {
    std::unique_ptr<CDIBFilm> pFilm;  // null when it could not be made
    CDIBSprite* pOverlay = nullptr;   // cache references held, or null
    CDIBSprite* pScratch = nullptr;
    int32_t nFadeIn = 0, nHold = 0, nShrink = 0;
    bool bFromFirst = true;  // FROM, or TO, copied whole before the film
    bool bToFirst = false;
};

uint32_t FilmColour(int32_t alpha) { return kFilmColour | uint32_t(alpha) << 24; }

// A name of the record, which may fill its array without a NUL. An empty
// name, or one that cannot be read, leaves the sprite out.
CDIBSprite* ReadNamed(const char* field)
{
    const std::string name(field, FixedLength(field, kOverlapNameBytes));
    return name.empty() ? nullptr : OverlapReadSprite(name.c_str(), false);
}

}  // namespace

void overlap::StartFilm(CDIBOverlap& ov, CDIBImage* from, CDIBImage* to, const OVPARAM& record)
{
    TRACE("CDIBOverlap::InitFilm");
    const OVPARAM_FILM& r = record.film;
    // The sum of the phases, held at the 32-bit range.
    const int64_t sum = int64_t(r.nFadeIn) + r.nHold + r.nShrink;
    FilmState* s = BeginEffectImage<FilmState>(ov, from, to, OV_FILM, Sat32(sum));
    if (!s) return;
    s->nFadeIn = r.nFadeIn;
    s->nHold = r.nHold;
    s->nShrink = r.nShrink;
    s->pOverlay = ReadNamed(r.szOverlay);
    s->pScratch = ReadNamed(r.szScratch);
    if (s->w <= 0 || s->h <= 0) return;
    std::unique_ptr<CDIBFilm> film(new (std::nothrow) CDIBFilm());
    if (!film || !film->Initialize(s->w, s->h, kCells, s->pOverlay, s->pScratch) || !film->MakeAnmCell(from)) {
        // Without its film the transition shows FROM, then TO from the shrink on.
        OverlapErrorMemory("mpFilm");
        return;
    }
    film->SetDrawParam(0, 0, s->w, s->h, FilmColour(0));
    film->SetMove(true);
    s->pFilm = std::move(film);
}

void overlap::MoveFilm(CDIBOverlap& ov, int32_t ms)
{
    TRACE("CDIBOverlap::MoveFilm");
    FilmState* s = StateOf<FilmState>(ov);
    if (!s) return;
    const int64_t a = ov.mnTime, fade = s->nFadeIn, held = int64_t(s->nFadeIn) + s->nHold;
    CDIBFilm* film = s->pFilm.get();
    if (a < fade) {
        if (film) film->SetDrawParam(0, 0, s->w, s->h, FilmColour(TruncAlpha(float(a) / float(fade) * 255.0f)));
        s->bFromFirst = true;
        s->bToFirst = false;
    } else if (a >= held) {
        // A shrink of no length has reached its end at once (0 / 0 otherwise).
        float x = s->nShrink > 0 ? float(a - held) / float(s->nShrink) : 1.0f;
        x = std::clamp(x, 0.0f, 1.0f);
        const int32_t w = int32_t((1.0f - std::sin(x * kPi) * 0.6f) * float(s->w));
        const int32_t h = int32_t((1.0f - std::sin(x * kPi / 2.0f)) * float(s->h));
        if (film)
            film->SetDrawParam((s->w - w) / 2, (s->h - h) / 2, w, h, FilmColour(TruncAlpha(255.0f - x * 128.0f)));
        s->bFromFirst = false;
        s->bToFirst = true;
    } else {
        // The hold: nothing is drawn under the film, whose last colour lays
        // each frame over the frames before it.
        s->bFromFirst = false;
        s->bToFirst = false;
    }
    if (film) film->Move(ms);
}

void overlap::DrawFilm(CDIBOverlap& ov, CDIBImage* target)
{
    TRACE("CDIBOverlap::DrawFilm");
    FilmState* s = StateOf<FilmState>(ov);
    if (!s) return;
    if (s->bFromFirst) OverlapCopyWhole(ov.mpFrom, target);
    if (s->bToFirst) OverlapCopyWhole(ov.mpTo, target);
    if (s->pFilm) s->pFilm->Draw(target);
}

void overlap::ReleaseFilm(CDIBOverlap& ov)
{
    TRACE("CDIBOverlap::ReleaseFilm");
    if (FilmState* s = StateOf<FilmState>(ov)) {
        s->pFilm.reset();  // it borrows the sprites
        OverlapFreeSprite(s->pOverlay);
        OverlapFreeSprite(s->pScratch);
    }
}
