/*
 * Looks sprites up by a fixed-size key in a flat array, loading them on a miss and counting the
 * references handed out. Read and Add both claim a slot through TakeEntry, fill it and move it to
 * the front, so a scan from the back meets the longest unused picture first. Free and Discard find
 * the entry by sprite pointer, since its index changes with each move. mnTotal follows every
 * insertion and deletion and decides when Free starts deleting.
 */
#include "graphics/CSpriteCache.h"

#include <cstring>
#include <new>
#include <string_view>

#include "graphics/CDIBMovieSprite.h"
#include "graphics/CDIBSprite.h"
#include "core/SjisText.h"
#include "core/Trace.h"

namespace {

// 32 zero bytes with the name copied in; false when the name does not fit.
bool MakeKey(const char* name, char key[CSpriteCache::kKeyBytes])
{
    // CmpDWORD8 compares all 32 bytes, so the bytes behind the name must be the same for equal
    // names.
    std::memset(key, 0, CSpriteCache::kKeyBytes);
    if (!name) return false;
    size_t len = std::strlen(name);
    if (len == 0 || len >= size_t(CSpriteCache::kKeyBytes)) return false;
    std::memcpy(key, name, len);
    return true;
}

}  // namespace

CSpriteCache::CSpriteCache()
{
    // Entry has no initializers of its own, and the searches and Release rely on a null sprite
    // marking a free slot.
    for (Entry& e : mEntries) ClearEntry(e);
}

CSpriteCache::~CSpriteCache() { Release(); }

void CSpriteCache::ClearEntry(Entry& e)
{
    std::memset(e.key, 0, sizeof e.key);
    e.sprite = nullptr;
    e.references = 0;
    e.runtime = 0;
}

bool CSpriteCache::Initialize(CFileJoin* source, CDIBMovieMaker* movies)
{
    TRACE("CSpriteCache::Initialize");
    mpSource = source;
    mpMovieMaker = movies;
    return true;
}

void CSpriteCache::Release()
{
    TRACE("CSpriteCache::Release");
    // Deletes referenced sprites too, so pointers obtained from Read are dead afterwards. The
    // source and movie maker stay set.
    for (Entry& e : mEntries) {
        delete e.sprite;
        ClearEntry(e);
    }
    mnTotal = 0;
}

int CSpriteCache::CmpDWORD8(const void* a, const void* b)
{
    const uint8_t* pa = static_cast<const uint8_t*>(a);
    const uint8_t* pb = static_cast<const uint8_t*>(b);
    for (int i = 0; i < 8; ++i) {
        uint32_t x, y;
        // Copying the words out avoids any alignment demand on the two keys. FindEntry needs only
        // the equality result.
        std::memcpy(&x, pa + 4 * i, 4);
        std::memcpy(&y, pb + 4 * i, 4);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

bool CSpriteCache::IsMovieName(const char* name)
{
    if (!name) return false;
    std::string_view s(name);
    // The extension is searched in the file part only: after the last delimiter
    // that is a whole character.
    size_t dot = std::string_view::npos;
    for (size_t i = 0; i < s.size();) {
        // Stepping by whole characters keeps the second byte of a double-byte character from
        // passing as a delimiter or dot.
        size_t n = sjis::CharLength(s, i);
        if (n == 1 && (s[i] == '\\' || s[i] == '/' || s[i] == ':')) {
            // A dot in a folder name does not count: "a.mpg/b" ends with no extension.
            dot = std::string_view::npos;
        } else if (n == 1 && s[i] == '.') {
            dot = i;
        }
        i += n;
    }
    // Four characters are needed from the dot on: ".mp" fails here, while ".mpg2" passes and is
    // compared by its first four.
    if (dot == std::string_view::npos || s.size() - dot < 4) return false;
    return sjis::CompareNoCase(s.substr(dot, 4), ".mpg") == 0;
}

int CSpriteCache::FindEntry(const char* key) const
{
    for (int i = 0; i < kEntryCount; ++i)
        if (mEntries[i].sprite && CmpDWORD8(mEntries[i].key, key) == 0) return i;
    return -1;
}

int CSpriteCache::FindSprite(const CDIBSprite* sprite) const
{
    if (!sprite) return -1;
    for (int i = 0; i < kEntryCount; ++i)
        if (mEntries[i].sprite == sprite) return i;
    return -1;
}

int CSpriteCache::FirstFree() const
{
    for (int i = 0; i < kEntryCount; ++i)
        if (!mEntries[i].sprite) return i;
    return -1;
}

void CSpriteCache::DeleteEntry(Entry& e)
{
    // The size has to be taken off while the sprite still exists; callers pass only entries that
    // hold one.
    mnTotal -= e.sprite->GetSize();
    delete e.sprite;
    ClearEntry(e);
}

int CSpriteCache::TakeEntry()
{
    const int index = FirstFree();
    if (index >= 0) return index;
    // No slot is free at this point, so every entry visited holds a sprite.
    for (int i = kEntryCount - 1; i >= 0; --i) {
        if (mEntries[i].references != 0) continue;
        DeleteEntry(mEntries[i]);
        return i;
    }
    return -1;
}

void CSpriteCache::MoveToFront(int index)
{
    if (index <= 0) return;
    Entry e = mEntries[index];
    // Entries 0 to index - 1 shift down by one over the slot just saved; with index 3, entries 0,
    // 1, 2 become 1, 2, 3. Entries behind it keep their places.
    std::memmove(&mEntries[1], &mEntries[0], sizeof(Entry) * size_t(index));
    mEntries[0] = e;
}

CDIBSprite* CSpriteCache::Read(const char* name)
{
    TRACE("CSpriteCache::Read");
    char key[kKeyBytes];
    if (!MakeKey(name, key)) return nullptr;
    int index = FindEntry(key);
    if (index < 0) {
        // Nothing moves between here and MoveToFront, so the index stays valid while the sprite
        // loads. If loading fails, the slot simply remains free.
        index = TakeEntry();
        if (index < 0) return nullptr;
        CDIBSprite* sprite = nullptr;
        if (IsMovieName(name)) {
            CDIBMovieSprite* movie = mpMovieMaker ? mpMovieMaker->MakeMovie() : nullptr;
            if (movie && !movie->Read(name)) {
                delete movie;
                movie = nullptr;
            }
            sprite = movie;
        } else {
            sprite = new (std::nothrow) CDIBSprite;
            if (sprite && !sprite->Read(mpSource, name)) {
                delete sprite;
                sprite = nullptr;
            }
        }
        if (!sprite) return nullptr;
        Entry& e = mEntries[index];
        std::memcpy(e.key, key, sizeof key);
        e.sprite = sprite;
        e.references = 0;
        e.runtime = 0;
        mnTotal += sprite->GetSize();
    }
    // Hits and fresh loads meet here, which is why a new entry starts at 0 references.
    mEntries[index].references += 1;
    MoveToFront(index);
    return mEntries[0].sprite;
}

void CSpriteCache::Free(CDIBSprite* sprite)
{
    TRACE("CSpriteCache::Free");
    int index = FindSprite(sprite);
    if (index >= 0) mEntries[index].references -= 1;
    // A null or unknown sprite gives back nothing but still reaches this trimming step.
    if (mnTotal <= kLimit) return;
    for (int i = kEntryCount - 1; i >= 0; --i) {
        Entry& e = mEntries[i];
        if (!e.sprite || e.references != 0) continue;
        DeleteEntry(e);
        if (mnTotal < kLimit) break;
    }
}

void CSpriteCache::Discard(CDIBSprite* sprite)
{
    TRACE("CSpriteCache::Discard");
    const int index = FindSprite(sprite);
    if (index >= 0 && mEntries[index].references == 1) {
        DeleteEntry(mEntries[index]);
        // The reference went with the entry, so this call only trims the cache if it is still over
        // the limit.
        Free(nullptr);
        return;
    }
    Free(sprite);
}

bool CSpriteCache::Add(CDIBSprite* sprite)
{
    TRACE("CSpriteCache::Add");
    char key[kKeyBytes];
    if (!sprite || !MakeKey(sprite->GetKey(), key)) return false;
    // Checked before TakeEntry so that a duplicate key does not cost another picture its place.
    if (FindEntry(key) >= 0) return false;
    int index = TakeEntry();
    if (index < 0) return false;
    Entry& e = mEntries[index];
    std::memcpy(e.key, key, sizeof key);
    e.sprite = sprite;
    // This one reference belongs to the caller, who returns it through Free or Discard.
    e.references = 1;
    e.runtime = 1;
    mnTotal += sprite->GetSize();
    MoveToFront(index);
    return true;
}

const char* CSpriteCache::GetDataID(const CDIBSprite* sprite) const
{
    TRACE("CSpriteCache::GetDataID");
    int index = FindSprite(sprite);
    // The pointer leads into the entry array, so a later Read or Add can put another entry's key
    // there; copy the text to keep it.
    return index >= 0 ? mEntries[index].key : nullptr;
}

int32_t CSpriteCache::GetReferences(const CDIBSprite* sprite) const
{
    int index = FindSprite(sprite);
    return index >= 0 ? mEntries[index].references : 0;
}
