#pragma once
// Reader of compiled scenario and screen-definition files.
//
// The whole file is held in memory. Read() checks it once: the header and the
// tables lie inside the file, every command and parameter lies inside the
// stream, every expression has its end item, and every label and load-point
// offset falls on a command boundary (or the end of the stream). After that the
// cursor only ever stands on a command boundary or the end, and every accessor
// stays inside the current command's parameter bytes, whatever address it is
// handed.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

class ByteReader;
class ByteWriter;

constexpr size_t kSnrHeaderSize = 1112;
constexpr int kSnrLoadPointTables = 256;
constexpr int kSnrReturnStack = 256;
constexpr int kSnrStrSlots = 256;
constexpr int kSnrValCount = 2000;
constexpr size_t kSnrNameSize = 64;
constexpr size_t kSnrResultSize = 512;
constexpr int kSnrExprStack = 50;
constexpr uint16_t kSnrNoCommand = 0xFFFF;  // GetCmdID at the end of the stream or without a file
extern const char kSnrMagic[17];              // "MSCENARIO FILE  " (16 bytes)

// Parameter tags.
enum : uint8_t { kSnrTagNumber = 1, kSnrTagValue = 2, kSnrTagString = 3, kSnrTagExpr = 4, kSnrTagStrValue = 5 };

// XORs 32-byte block i of the data with the hexadecimal MD5 digest of the key
// text followed by i in decimal. Its own inverse; shared with the save files.
void SnrScramble(uint8_t* data, size_t size);

// One output of GetSetupParam: a byte ("B"), a 32-bit number ("N") or a text field
// of known capacity ("S"). The letter must agree with the output's kind.
struct SnrSetupOut {
    enum Kind { kByte, kNumber, kText };
    SnrSetupOut(uint8_t* p) : kind(kByte), ptr(p) {}
    SnrSetupOut(int32_t* p) : kind(kNumber), ptr(p) {}
    template <size_t N>
    SnrSetupOut(char (&text)[N]) : kind(kText), ptr(text), capacity(N) {}
    SnrSetupOut(char* text, size_t cap) : kind(kText), ptr(text), capacity(cap) {}
    Kind kind;
    void* ptr;
    size_t capacity = 0;
};

class CSnrBuffer {
public:
    CSnrBuffer();
    virtual ~CSnrBuffer();
    CSnrBuffer(const CSnrBuffer&) = delete;
    CSnrBuffer& operator=(const CSnrBuffer&) = delete;

    bool Initialize();
    void Release();

    // Binds the integer variables (count entries; indices outside read as 0).
    void SetValList(int32_t* values, int count = kSnrValCount);
    // Binds string-variable slot 0-255 to a text field of `capacity` bytes.
    void SetStrList(int slot, char* text, size_t capacity = 64);

    // Reads a file from the MSD data source.
    bool Read(const char* name);
    // Reads a file image already in memory (the data-source step left out).
    bool ReadMemory(const char* name, const uint8_t* data, size_t size);

    uint16_t GetCmdID() const;
    const uint8_t* GetParam() const;
    int GetNumParam() const;
    const uint8_t* NextParam(const uint8_t* param) const;
    bool IsStringParam(const uint8_t* param) const;
    int32_t GetValueParam(const uint8_t* param) const;
    const char* GetStringParam(const uint8_t* param);

    bool NextCommand();
    bool IsFinish() const;
    bool JumpToLabel(int label);
    bool JumpToLoadPoint(int table, int entry);
    bool SeekBegin(int offset);
    int GetPos() const;

    // The position record (file name, cursor, return stack).
    void Save(ByteWriter& out) const;
    bool Load(ByteReader& in);

    // Finds a definition row (group, row id) from the cursor on and reads its values.
    template <class... Out>
    bool GetSetupParam(int group, int row, const char* letters, Out&&... outs)
    {
        if constexpr (sizeof...(Out) == 0) {
            return GetSetupParamList(group, row, letters, nullptr, 0);
        } else {
            const SnrSetupOut list[] = {SnrSetupOut(outs)...};
            return GetSetupParamList(group, row, letters, list, sizeof...(Out));
        }
    }
    bool GetSetupParamList(int group, int row, const char* letters, const SnrSetupOut* outs, size_t count);

    // Inspection (tools, tests, the debug companion).
    const char* GetFileName() const { return mFileName; }
    bool HasFile() const { return mpFile != nullptr; }
    const uint8_t* GetFileData() const { return mpFile; }
    size_t GetFileSize() const { return mnFileSize; }
    size_t GetStreamOffset() const { return mpFile ? size_t(mpStream - mpFile) : 0; }
    bool WasScrambled() const { return mbScrambled != 0; }
    uint32_t GetLabelCount() const { return mnLabelCount; }
    uint32_t GetLabelOffset(uint32_t label) const;
    uint32_t GetLoadPointCount(int table) const;
    uint32_t GetLoadPointOffset(int table, uint32_t entry) const;
    // Bytes of the current command's parameters.
    uint32_t GetParamBytes() const;
    int GetReturnDepth() const { return mnReturnDepth; }
    // Why the last read failed.
    enum ReadError { kSnrReadOk = 0, kSnrNoFile = 1, kSnrBadMagic = 2, kSnrDamaged = 3 };
    ReadError GetReadError() const { return mnReadError; }

private:
    bool Validate();
    bool IsBoundary(size_t streamOffset) const;
    // The current command's parameter bytes [begin, end); both null when there is none.
    void CurrentParams(const uint8_t*& begin, const uint8_t*& end) const;
    // Size of the parameter at p inside [p, end), or 0 when it does not fit.
    static size_t ParamSize(const uint8_t* p, const uint8_t* end);
    // p when it is a whole parameter of the current command, else null.
    const uint8_t* CheckParam(const uint8_t* p, size_t* size) const;
    int32_t Evaluate(const uint8_t* items, const uint8_t* end) const;
    int32_t Variable(int32_t index) const;
    const char* StrVariable(int32_t index, size_t* capacity) const;
    size_t ExpandString(const uint8_t* text, const uint8_t* end);

    char mFileName[kSnrNameSize] = {};
    uint8_t* mpFile = nullptr;
    size_t mnFileSize = 0;
    const uint8_t* mpHeader = nullptr;
    const uint8_t* mpLabel = nullptr;
    const uint8_t* mpLoadPoint[kSnrLoadPointTables] = {};
    const uint8_t* mpStream = nullptr;
    const uint8_t* mpCursor = nullptr;
    uint32_t mReturnStack[kSnrReturnStack] = {};  // offsets from the start of the file
    int32_t mnReturnDepth = 0;
    char mResult[kSnrResultSize] = {};
    int32_t* mpValList = nullptr;
    int mnValCount = 0;
    char* mpStrList[kSnrStrSlots] = {};
    size_t mStrCapacity[kSnrStrSlots] = {};

    uint32_t mnLabelCount = 0;
    uint32_t mLoadPointCount[kSnrLoadPointTables] = {};
    std::unique_ptr<uint8_t[]> mpBoundary;  // one bit per stream byte, plus the end
    uint8_t mbScrambled = 0;
    ReadError mnReadError = kSnrNoFile;
};
