/*
 * Records which script positions, pictures and scenes have been reached, and builds the small
 * picture stored with a save. Read flags are bit arrays kept per scenario, and SetSnrFileName
 * picks the scenario that later CheckKidokuFlag and SetKidokuFlag calls work on. Picture and scene
 * flags are found by looking a name up in the CGLIST and SCENELIST tables, so Initialize has to
 * fill those before a flag can be set. SetSaveSumValue or SetSaveSumName chooses how the thumbnail
 * is made, and CreateSaveSum later carries that choice out.
 */
#include "scenario/CSaveData.h"

#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "graphics/CDIBImage.h"
#include "graphics/CDIBSprite.h"
#include "graphics/CSpriteCache.h"
#include "platform/ByteStream.h"
#include "core/SjisText.h"
#include "scenario/CSnrBuffer.h"
#include "core/Services.h"
#include "core/Trace.h"

// These tables are static, so all objects share them and a reload replaces them for everyone. The
// flag arrays use the same indices and hold no names: a flag means whatever name the list has at
// that position.
char CSaveData::sCGList[kCGGroups][kCGEntries][kCGNames][kSaveNameSize];
int32_t CSaveData::snCGCount[kCGGroups];
char CSaveData::sSceneList[kSceneGroups][kSceneEntries][kSaveNameSize];
int32_t CSaveData::snSceneCount[kSceneGroups];

namespace {

// The part of a name before its first '.', as the 63 bytes a 64-byte field keeps.
std::string_view CutName(const char* name)
{
    if (!name) return {};
    std::string_view s(name, FixedLength(name, kSaveNameSize - 1));
    // A plain byte search is enough, because a Shift-JIS trail byte is 0x40 or higher and cannot
    // be mistaken for '.'. The first dot counts: "EV01.x.bmp" becomes "EV01".
    size_t dot = s.find('.');
    return dot == std::string_view::npos ? s : s.substr(0, dot);
}

// Only single-byte letters fold: a trail byte in 'A'-'Z' must not make two
// different double-byte names one.
bool SameName(const char* field, std::string_view name)
{
    std::string_view f(field, FixedLength(field, kSaveNameSize));
    return f.size() == name.size() && sjis::CompareNameNoCase(f, name) == 0;
}

CSpriteCache* Cache() { return GetServices().GetSpriteCache(); }

// More blur passes than this change nothing visible on a thumbnail, and a
// script's argument must not stall the frame that saves.
constexpr int32_t kMaxBlurPasses = 256;

}  // namespace

CSaveData::CSaveData() = default;

CSaveData::~CSaveData()
{
    TRACE("CSaveData::~CSaveData");
    Release();
}

bool CSaveData::Initialize()
{
    TRACE("CSaveData::Initialize");
    // Frees what an earlier call made, so initializing twice does not leak. It also drops all read
    // flags.
    Release();
    ReadCGList();
    ReadSceneList();
    mpStateBuffer = new (std::nothrow) uint8_t[kStateBufferSize];
    if (mpStateBuffer) std::memset(mpStateBuffer, 0, kStateBufferSize);
    mnStateSize = 0;
    mpSaveSum = new (std::nothrow) CDIBImage();
    if (!mpSaveSum || !mpSaveSum->Create(kSaveSumWidth, kSaveSumHeight)) return false;
    // -1 gives the argument 0xFFFFFFFF, the same vertex colour the other stretching kinds pass.
    SetSaveSumValue(kSaveSumCopy, -1);
    if (!LoadConfig()) mConfig = kDefaultConfig;
    return true;
}

void CSaveData::Release()
{
    TRACE("CSaveData::Release");
    delete[] mpStateBuffer;
    mpStateBuffer = nullptr;
    mnStateSize = 0;
    delete mpSaveSum;
    mpSaveSum = nullptr;
    CSpriteCache* cache = Cache();
    // Sprites are handed back to the cache they came from, not deleted here. Without a cache the
    // pointers are just cleared.
    for (auto& slot : mpImage) {
        if (slot && cache) cache->Free(slot);
        slot = nullptr;
    }
    FreeKidoku();
}

void CSaveData::FreeKidoku()
{
    TRACE("CSaveData::FreeKidoku");
    for (auto& e : mKidoku) {
        delete[] e.bits;
        e.bits = nullptr;
        e.size = 0;
        // The name must go too, or a search would still match the old scenario in an emptied slot.
        std::memset(e.name, 0, sizeof(e.name));
    }
}

void CSaveData::SetSnrFileName(const char* name)
{
    TRACE("CSaveData::SetSnrFileName");
    CopyFixed(mSnrFileName, sizeof(mSnrFileName), name ? name : "");
}

// Names are compared as the 63 bytes their field keeps, so that a longer name
// finds its own entry again instead of claiming a new one on every call.
KidokuEntry* CSaveData::SearchKidokuBuff(const char* name)
{
    TRACE("CSaveData::SearchKidokuBuff");
    std::string_view cut = CutName(name);
    for (auto& e : mKidoku)
        if (SameName(e.name, cut)) return &e;
    for (auto& e : mKidoku)
        if (!e.bits) {
            CopyFixed(e.name, sizeof(e.name), cut);
            return &e;
        }
    return nullptr;
}

// Makes sure bit n exists. The first 1024 bytes cover n from 0 to 8191; n = 8192 needs 1025 bytes
// and grows the array to 3072, leaving slack for later positions.
bool CSaveData::SetupKidoku(KidokuEntry* entry, int32_t n)
{
    TRACE("CSaveData::SetupKidoku");
    if (!entry || n < 0) return false;
    if (!entry->bits) {
        entry->bits = new (std::nothrow) uint8_t[1024]();
        if (!entry->bits) return false;
        entry->size = 1024;
    }
    // 64-bit arithmetic keeps the rounding from overflowing for large n.
    const int64_t need = int64_t(n) / 8 + 1;
    if (entry->size >= need) return true;
    const int64_t grown = 1024 * (need / 1024 + 1 + (need % 1024 != 0 ? 1 : 0));
    // The new array starts zeroed, so positions beyond the copied part read as unread. If the
    // allocation fails, the old array and its flags stay as they were.
    uint8_t* bits = new (std::nothrow) uint8_t[size_t(grown)]();
    if (!bits) return false;
    std::memcpy(bits, entry->bits, size_t(entry->size));
    delete[] entry->bits;
    entry->bits = bits;
    entry->size = int32_t(grown);
    return true;
}

// Asking also claims and sizes the scenario's entry. A negative n, a full table or failed memory
// answers false, the same as unread. Position 19 is bit 3 of byte 2.
bool CSaveData::CheckKidokuFlag(int32_t n)
{
    TRACE("CSaveData::CheckKidokuFlag");
    KidokuEntry* e = SearchKidokuBuff(mSnrFileName);
    if (!e || !SetupKidoku(e, n)) return false;
    return (e->bits[n / 8] >> (n % 8)) & 1u;
}

void CSaveData::SetKidokuFlag(int32_t n)
{
    TRACE("CSaveData::SetKidokuFlag");
    KidokuEntry* e = SearchKidokuBuff(mSnrFileName);
    if (!e || !SetupKidoku(e, n)) return;
    e->bits[n / 8] = uint8_t(e->bits[n / 8] | (1u << (n % 8)));
}

// Marks the first match and stops, so a picture listed twice gets one flag. The argument loses its
// extension but the table names do not, so a list row must give the name without one.
void CSaveData::SetCGFlag(const char* imageName)
{
    TRACE("CSaveData::SetCGFlag");
    std::string_view cut = CutName(imageName);
    for (int g = 0; g < kCGGroups; ++g)
        for (int e = 0; e < kCGEntries; ++e)
            for (int n = 0; n < kCGNames; ++n)
                if (SameName(sCGList[g][e][n], cut)) {
                    mCGFlag[g][e][n] = 1;
                    return;
                }
}

void CSaveData::SetSceneFlag(const char* scenarioName)
{
    TRACE("CSaveData::SetSceneFlag");
    std::string_view cut = CutName(scenarioName);
    // Rows fill a group from index 0, so the first empty name ends that group's scan.
    for (int g = 0; g < kSceneGroups; ++g)
        for (int s = 0; s < kSceneEntries && sSceneList[g][s][0]; ++s)
            if (SameName(sSceneList[g][s], cut)) {
                mSceneFlag[g][s] = 1;
                return;
            }
}

bool CSaveData::ReadCGList()
{
    TRACE("CSaveData::ReadCGList");
    // Cleared before the file is opened, so a failed read leaves empty lists instead of old ones.
    std::memset(sCGList, 0, sizeof(sCGList));
    std::memset(snCGCount, 0, sizeof(snCGCount));
    CSnrBuffer reader;
    reader.Initialize();
    if (!reader.Read("CGLIST")) return false;
    ReadCGList(reader);
    return true;
}

// A picture row: at most 24 parameters, numbers 100, 0, name count n, group g, then
// n names. Rows for a group outside 0-19 or past its 100 entries are dropped; names
// past the row's parameters are not taken.
void CSaveData::ReadCGList(CSnrBuffer& reader)
{
    TRACE("CSaveData::ReadCGList");
    std::memset(sCGList, 0, sizeof(sCGList));
    std::memset(snCGCount, 0, sizeof(snCGCount));
    for (reader.SeekBegin(0); !reader.IsFinish(); reader.NextCommand()) {
        const int count = reader.GetNumParam();
        if (count > 24 || count < 4) continue;
        const uint8_t* p[4];
        p[0] = reader.GetParam();
        for (int i = 1; i < 4; ++i) p[i] = reader.NextParam(p[i - 1]);
        bool numbers = true;
        // Types are checked before any value is read, as a string parameter has no number to
        // compare.
        for (auto* q : p) numbers = numbers && !reader.IsStringParam(q);
        if (!numbers || reader.GetValueParam(p[0]) != 100 || reader.GetValueParam(p[1]) != 0) continue;
        const int32_t n = reader.GetValueParam(p[2]);
        const int32_t g = reader.GetValueParam(p[3]);
        if (g < 0 || g >= kCGGroups || snCGCount[g] >= kCGEntries) continue;
        const uint8_t* name = reader.NextParam(p[3]);
        // The row's real length limits n: with 6 parameters and n = 9, two names are taken.
        for (int32_t i = 0; i < n && i < kCGNames && i < count - 4; ++i, name = reader.NextParam(name))
            CopyFixed(sCGList[g][snCGCount[g]][i], kSaveNameSize, reader.GetStringParam(name));
        // A row with no names still uses up an entry, so the rows after it keep their positions.
        ++snCGCount[g];
    }
}

bool CSaveData::ReadSceneList()
{
    TRACE("CSaveData::ReadSceneList");
    std::memset(sSceneList, 0, sizeof(sSceneList));
    std::memset(snSceneCount, 0, sizeof(snSceneCount));
    CSnrBuffer reader;
    reader.Initialize();
    if (!reader.Read("SCENELIST")) return false;
    ReadSceneList(reader);
    return true;
}

// A scene row: exactly 4 parameters, numbers 101, 0, group g, then the scene name.
void CSaveData::ReadSceneList(CSnrBuffer& reader)
{
    TRACE("CSaveData::ReadSceneList");
    std::memset(sSceneList, 0, sizeof(sSceneList));
    std::memset(snSceneCount, 0, sizeof(snSceneCount));
    for (reader.SeekBegin(0); !reader.IsFinish(); reader.NextCommand()) {
        if (reader.GetNumParam() != 4) continue;
        const uint8_t* a = reader.GetParam();
        const uint8_t* b = reader.NextParam(a);
        const uint8_t* c = reader.NextParam(b);
        const uint8_t* d = reader.NextParam(c);
        if (reader.IsStringParam(a) || reader.IsStringParam(b) || reader.IsStringParam(c)) continue;
        if (reader.GetValueParam(a) != 101 || reader.GetValueParam(b) != 0) continue;
        const int32_t g = reader.GetValueParam(c);
        if (g < 0 || g >= kSceneGroups || snSceneCount[g] >= kSceneEntries) continue;
        CopyFixed(sSceneList[g][snSceneCount[g]], kSaveNameSize, reader.GetStringParam(d));
        ++snSceneCount[g];
    }
}

// The number and the sprite name share one buffer, so setting either discards the other. The value
// is stored low byte first: 0x11223344 becomes 44 33 22 11.
void CSaveData::SetSaveSumValue(int32_t kind, int32_t value)
{
    TRACE("CSaveData::SetSaveSumValue");
    mnSaveSumType = kind;
    std::memset(mSaveSumParam, 0, sizeof(mSaveSumParam));
    for (int i = 0; i < 4; ++i) mSaveSumParam[i] = char(uint32_t(value) >> (8 * i));
}

void CSaveData::SetSaveSumName(int32_t kind, const char* spriteName)
{
    TRACE("CSaveData::SetSaveSumName");
    mnSaveSumType = kind;
    CopyFixed(mSaveSumParam, sizeof(mSaveSumParam), spriteName ? spriteName : "");
}

int32_t CSaveData::GetSaveSumValue() const
{
    uint32_t v = 0;
    // The uint8_t cast stops sign extension: a byte of 0x80 held in a signed char would otherwise
    // set all the higher bits.
    for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(mSaveSumParam[i])) << (8 * i);
    return int32_t(v);
}

bool CSaveData::CreateSaveSum(CDIBImage* source)
{
    TRACE("CSaveData::CreateSaveSum");
    if (!mpSaveSum || mpSaveSum->IsEmpty()) return false;
    const int32_t w = mpSaveSum->GetWidth(), h = mpSaveSum->GetHeight();
    const int32_t arg = GetSaveSumValue();
    // Starts from a cleared picture, so a missing source or an unknown kind leaves a blank
    // thumbnail and still answers true.
    mpSaveSum->FillFull(0);
    DIBVERTEX quad;
    const bool haveSource = source && !source->IsEmpty();
    switch (mnSaveSumType) {
        case kSaveSumCopy:
            if (haveSource) {
                source->SetStretchVertex(&quad, 0, 0, w, h, uint32_t(arg));
                source->StretchBltBlend(mpSaveSum, &quad, false);
            }
            break;
        case kSaveSumMosaic:
        case kSaveSumBlur:
            if (haveSource) {
                source->SetStretchVertex(&quad, 0, 0, w, h, 0xFFFFFFFFu);
                source->StretchBltCopy(mpSaveSum, &quad, false);
            }
            if (mnSaveSumType == kSaveSumMosaic) mpSaveSum->Mozaiku(arg, true, true);
            else mpSaveSum->Befog(arg < kMaxBlurPasses ? arg : kMaxBlurPasses);
            break;
        case kSaveSumFill: mpSaveSum->FillFull(uint32_t(arg)); break;
        case kSaveSumSprite: {
            CSpriteCache* cache = Cache();
            char name[sizeof(mSaveSumParam)];
            CopyFixed(name, sizeof(name), std::string_view(mSaveSumParam, FixedLength(mSaveSumParam, sizeof(mSaveSumParam))));
            CDIBSprite* sprite = cache ? cache->Read(name) : nullptr;
            // Leaves the thumbnail cleared, with the final alpha fill not done.
            if (!sprite) return false;
            sprite->SetStretchVertex(&quad, 0, 0, w, h, 0xFFFFFFFFu);
            sprite->StretchBltCopy(mpSaveSum, &quad, false);
            cache->Free(sprite);
            break;
        }
        default: break;
    }
    // Comes last because the fills and copies above can write alpha as well; the finished
    // thumbnail is opaque whatever the kind.
    mpSaveSum->FillAlpha(255);
    return true;
}
