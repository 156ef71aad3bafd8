#pragma once
// The game state: everything a play or the installation remembers.
//
// Variables 0-999, the string variables and the play tables belong to one play
// (save files); variables 1000-1999, the read-text flags, the seen flags and the
// settings belong to the installation (the settings save "CONFIG.SAV").
// Other parts of the engine read and write the plain fields directly.
#include <cstddef>
#include <cstdint>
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

    // The settings save "CONFIG.SAV" in the install folder's "SAVE" folder. The
    // save files of the slots (SaveGame, LoadGame, GetSubTitle) belong beside these,
    // in a file of their own, and use the same folder.
    bool SaveConfig();
    bool LoadConfig();
    // Its bytes, built and read in memory. ReadConfigSave changes nothing unless
    // the whole record is sound.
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
