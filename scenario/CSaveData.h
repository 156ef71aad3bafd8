#pragma once
// The game state: everything a play or the installation remembers.
//
// Variables 0-999, the string variables and the play tables belong to one play
// (save files); variables 1000-1999, the read-text flags, the seen flags and the
// settings belong to the installation (the settings save "CONFIG.SAV").
// Other parts of the engine read and write the plain fields directly.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scenario/ConfigRecord.h"

class CDIBImage;
class CDIBSprite;
class CSnrBuffer;

constexpr int kSaveValueCount = 2000;
constexpr int kSavePlayValues = 1000;  // 0-999 belong to one play
constexpr int kSaveStrCount = 256;
constexpr int kSaveSlotCount = 256;
constexpr int kSaveNameSize = 64;
constexpr int kSaveSumWidth = 160;
constexpr int kSaveSumHeight = 120;
constexpr int32_t kStateBufferSize = 1048576;
constexpr int kKidokuEntries = 1000;
constexpr int kCGGroups = 20;
constexpr int kCGEntries = 100;
constexpr int kCGNames = 20;
constexpr int kSceneGroups = 20;
constexpr int kSceneEntries = 20;
// Slot of the message window's quick save; slots run from 0 to this one.
constexpr int32_t kQuickSaveSlot = 999;
// The largest thumbnail a save file may hold (the screen's size).
constexpr int32_t kSaveSumMaxWidth = 800;
constexpr int32_t kSaveSumMaxHeight = 600;
// Bytes of a save file besides the thumbnail pixels and the state blob.
constexpr size_t kSaveFileFixedBytes = 78678;

// A file's last write as the save screen's date: 100-nanosecond intervals
// since 1601-01-01 00:00 UTC, low word first.
struct SaveFileTime {
    uint32_t nLow = 0;
    uint32_t nHigh = 0;
};

// Thumbnail kinds of the next save.
enum : int32_t {
    kSaveSumCopy = 0,     // tinted (argument = colour) or plain (-1) copy of the picture
    kSaveSumMosaic = 10,  // copy, then a mosaic (argument = block size)
    kSaveSumBlur = 20,    // copy, then a blur (argument = passes)
    kSaveSumFill = 30,    // one colour (argument)
    kSaveSumSprite = 40,  // a sprite (argument = its name)
};

// A choice item, written by the scenario, shown by the choice screen.
struct SelectItem {
    char parts[64];   // parts sprite of the button
    int32_t cells[5];
    char hit[64];     // hit map
    int32_t id;       // button id and hit number; stored when picked
    int32_t x;
    int32_t y;
    uint8_t enabled;
    int32_t jump[5];  // up, down, left, right, tab
};

// Read-text flags of one scenario file.
struct KidokuEntry {
    char name[kSaveNameSize];  // the scenario name cut at its first '.'
    uint8_t* bits;             // owned; null = entry free
    int32_t size;              // bytes of bits
};

class CSaveData {
public:
    CSaveData();
    virtual ~CSaveData();
    CSaveData(const CSaveData&) = delete;
    CSaveData& operator=(const CSaveData&) = delete;

    // Reads the picture and scene lists, makes the state buffer and the thumbnail
    // and reads the settings save (defaults when there is none). False only when
    // the thumbnail cannot be made.
    virtual bool Initialize();
    virtual void Release();

    void SetSnrFileName(const char* name);
    bool CheckKidokuFlag(int32_t n);
    void SetKidokuFlag(int32_t n);
    KidokuEntry* SearchKidokuBuff(const char* name);
    bool SetupKidoku(KidokuEntry* entry, int32_t n);

    void SetCGFlag(const char* imageName);
    void SetSceneFlag(const char* scenarioName);
    // Read "CGLIST" / "SCENELIST" from the MSD data source; false when the file cannot be read.
    static bool ReadCGList();
    static bool ReadSceneList();
    // The same from a reader that already holds the file.
    static void ReadCGList(CSnrBuffer& reader);
    static void ReadSceneList(CSnrBuffer& reader);

    // Draws the thumbnail of the next save from a picture.
    bool CreateSaveSum(CDIBImage* source);
    void SetSaveSumValue(int32_t kind, int32_t value);
    void SetSaveSumName(int32_t kind, const char* spriteName);
    int32_t GetSaveSumValue() const;

    // ---- the save folder ----
    // Files live in the install folder's "SAVE" folder. Names from a save file
    // never become paths: a file holding a name with '/', '\\' or ".." is refused.

    // Makes every missing folder level of an engine path; false when a level
    // exists but is not a folder or cannot be made.
    static bool CreateDirectoryA(const char* path);
    // Whether an engine path names an existing folder.
    static bool IsExistFile(const char* path);
    // "GAME%02d.SAV" of a slot ("GAME03.SAV", "GAME999.SAV"); "" outside 0-999.
    static std::string SaveFileName(int32_t slot);

    // ---- save files, one per slot (0-999; 999 the quick save) ----
    // A file is read whole and taken only when everything in it is sound: the
    // identification, a size equal to what its lengths promise, a thumbnail of
    // T = w * h * 4 bytes with w 0-800 and h 0-600, a state blob of at most
    // 1 MiB, and no name that is a path. Names and texts are cut to their fields.
    // Main thread only; a save is written and read inside one frame.

    // Whether the slot holds a sound save, and what the save screen shows of it:
    // `subTitle` (64 bytes) gets its sub-title ("" when false); `image`, when
    // given, a new picture of its thumbnail (null when false or the save has
    // none; an image the pointer held before is released first); `time`, when
    // given, the file's last write (zero when false or unknown). Nothing else
    // changes. The quick-load button asks it for slot 999. A save taken before
    // the first save point of its game (no state blob) is listed, but LoadGame
    // refuses it.
    static bool GetSubTitle(int32_t slot, char* subTitle, std::unique_ptr<CDIBImage>* image,
                            SaveFileTime* time);
    // Writes the slot's file: sub-title, thumbnail, play variables, scenario name,
    // string variables, image slots, music list, the music player's track, the
    // sound-effect slots, voice list and the state blob as the last save point
    // left it (the scenario screen fills it). The file is written beside its
    // target and renamed over it, so a save that fails answers false and leaves
    // the slot's previous file as it was. No message: the caller shows it.
    bool SaveGame(int32_t slot);
    // Reads the slot's file into the play part of the game state: sub-title,
    // thumbnail, variables 0-999, scenario name, string variables, image slots
    // (read again through the sprite cache; a name that cannot be read leaves
    // its slot empty), music list and the playing music, sound effects, voice
    // list (the voice stops) and the state blob. False, with nothing changed,
    // when the file is missing (a quick save that vanished), damaged or holds
    // no state blob (saved before the first save point); no message: the caller
    // shows the read error. The scenario screen then restores the blob.
    bool LoadGame(int32_t slot);
    // The same in memory. WriteGameSave builds the file's bytes from the game
    // state and the players; ReadGameSave takes them only when they are sound
    // (as LoadGame); ReadSaveHeader checks a whole file as GetSubTitle does.
    void WriteGameSave(std::vector<uint8_t>& out) const;
    bool ReadGameSave(const uint8_t* data, size_t size);
    static bool ReadSaveHeader(const uint8_t* data, size_t size, char* subTitle, std::unique_ptr<CDIBImage>* image);
    // The save screen's date of a file time in local time: "%04d/%02d/%02d %02d:%02d".
    static std::string FormatSaveDate(const SaveFileTime& time);

    // ---- the state blob of the last save point ----
    // Replaces it with `size` bytes (the state buffer is made when missing);
    // false, leaving it as it was, past 1 MiB or when the buffer cannot be made.
    bool SetStateBlob(const uint8_t* data, size_t size);
    // Empties it: a new game has no save point yet, so a save taken before its
    // first one cannot resume in an earlier game.
    void ClearStateBlob();

    // ---- the settings save "CONFIG.SAV" ----
    // SaveConfig writes it as SaveGame writes a slot (a failure keeps the old
    // file and shows the write error); LoadConfig reads it at start-up.
    bool SaveConfig();
    bool LoadConfig();
    // Its bytes, built and read in memory. ReadConfigSave changes nothing unless
    // the whole record is sound and exactly as long as its counts promise;
    // settings out of range are held to their ranges.
    void WriteConfigSave(std::vector<uint8_t>& out) const;
    bool ReadConfigSave(const uint8_t* data, size_t size);

    // ---- fields ----
    ConfigRecord mConfig = kDefaultConfig;
    CDIBImage* mpSaveSum = nullptr;
    int32_t mnSaveSumType = 0;
    char mSaveSumParam[64] = {};  // an i32 (little-endian) or a sprite name
    int32_t mnValue[kSaveValueCount] = {};
    char mStrValue[kSaveStrCount][kSaveNameSize] = {};
    CDIBSprite* mpImage[kSaveSlotCount] = {};
    char mBGMList[kSaveSlotCount][kSaveNameSize] = {};
    int32_t mnSEHandle[kSaveSlotCount] = {};
    char mVoiceList[kSaveSlotCount][kSaveNameSize] = {};
    char mSubTitle[kSaveNameSize] = {};
    SelectItem mSelectItem[kSaveSlotCount] = {};
    uint8_t* mpStateBuffer = nullptr;
    int32_t mnStateSize = 0;
    char mSnrFileName[256] = {};
    KidokuEntry mKidoku[kKidokuEntries] = {};
    uint8_t mCGFlag[kCGGroups][kCGEntries][kCGNames] = {};
    uint8_t mSceneFlag[kSceneGroups][kSceneEntries] = {};
    uint8_t mbSceneReplay = 0;

    // Process-wide lists built from "CGLIST" and "SCENELIST".
    static char sCGList[kCGGroups][kCGEntries][kCGNames][kSaveNameSize];
    static int32_t snCGCount[kCGGroups];
    static char sSceneList[kSceneGroups][kSceneEntries][kSaveNameSize];
    static int32_t snSceneCount[kSceneGroups];

private:
    void FreeKidoku();
};
