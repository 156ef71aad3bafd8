#pragma once
// The one place pictures are obtained by name.
//
// The cache owns every sprite it holds and counts references: Read takes one,
// Free gives one back. Entries stay in most-recently-used order (entry 0 the
// newest). When the held pictures pass 20 MiB, Free deletes unreferenced ones,
// least recently used first. When all 256 entries hold pictures, Read and Add
// take the place of the least recently used unreferenced one; only a cache
// whose every picture is referenced refuses a new one.
//
// Keys are at most 31 bytes (a 32-byte field with its NUL); longer names are
// refused. Names whose extension begins with ".mpg" become movie sprites
// through the movie maker handed to Initialize; without one they fail as
// unreadable.
#include <cstdint>

class CDIBMovieMaker;
class CDIBSprite;
class CFileJoin;

class CSpriteCache {
public:
    static constexpr int kEntryCount = 256;
    static constexpr int kKeyBytes = 32;
    static constexpr int32_t kLimit = 0x1400000;  // 20 MiB of held pictures

    struct Entry {
        char key[kKeyBytes];
        CDIBSprite* sprite;  // null when the entry is free
        int32_t references;
        uint8_t runtime;  // registered by Add
    };

    CSpriteCache();
    virtual ~CSpriteCache();
    CSpriteCache(const CSpriteCache&) = delete;
    CSpriteCache& operator=(const CSpriteCache&) = delete;

    // Pictures come from `source`, movies from `movies` (neither owned; both
    // may be null).
    bool Initialize(CFileJoin* source, CDIBMovieMaker* movies = nullptr);
    CDIBSprite* Read(const char* name);
    void Free(CDIBSprite* sprite);
    // Free for a sprite made at run time that nobody reads by name again (a
    // button's caption): deleted as soon as no reference is left.
    void Discard(CDIBSprite* sprite);
    // Registers a sprite made at run time under its own key (SetUniqueName);
    // the cache owns it on success. False for a duplicate key, a key that does
    // not fit or a full cache; the caller still owns the sprite then.
    bool Add(CDIBSprite* sprite);
    const char* GetDataID(const CDIBSprite* sprite) const;
    void Release();

    // Bytes of the held pictures; 256 pictures of up to 2 GiB each pass 32 bits.
    int64_t GetTotal() const { return mnTotal; }
    const Entry& GetEntry(int index) const { return mEntries[index]; }
    // References of the entry holding the sprite (0 when none holds it).
    int32_t GetReferences(const CDIBSprite* sprite) const;

    // Orders two 32-byte keys word by word as unsigned 32-bit numbers: -1, 0 or 1.
    static int CmpDWORD8(const void* a, const void* b);
    // True when the extension (from the last "." of the file part) begins with ".mpg", any case.
    static bool IsMovieName(const char* name);

private:
    int FindEntry(const char* key) const;
    int FindSprite(const CDIBSprite* sprite) const;
    int FirstFree() const;
    // The first free entry, else the place of the least recently used
    // unreferenced picture, deleted; -1 when every picture is referenced.
    int TakeEntry();
    void DeleteEntry(Entry& e);
    void MoveToFront(int index);
    static void ClearEntry(Entry& e);

    CFileJoin* mpSource = nullptr;
    CDIBMovieMaker* mpMovieMaker = nullptr;
    Entry mEntries[kEntryCount];
    int64_t mnTotal = 0;
};
