/*
 * Loads a compiled scenario image, checks its structure once, then walks its commands with a
 * single cursor. ReadMemory copies the bytes, unscrambles them if the magic is absent and calls
 * Validate, which sets the table pointers, marks command starts in a bitmap and puts the cursor on
 * the first command. Jumps, SeekBegin and NextCommand move that cursor, and the parameter
 * accessors accept only addresses inside the command under it. Variable parameters read
 * caller-owned storage bound with SetValList and SetStrList; bind after Initialize, which clears
 * both.
 */
#include "scenario/CSnrBuffer.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/ByteStream.h"
#include "resources/CMD5.h"
#include "scenario/SnrConst.h"
#include "core/Trace.h"

const char kSnrMagic[17] = "MSCENARIO FILE  ";

namespace {

// Builds the value byte by byte because parameters sit at odd addresses in the stream. The cast
// comes before the shift, since a top byte of 0x80 or more shifted by 24 would not fit a signed
// int.
uint32_t LoadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
int32_t LoadI32(const uint8_t* p) { return static_cast<int32_t>(LoadU32(p)); }
uint16_t LoadU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// The sentinel handed out for a parameter past the end: tag 0, "none".
const uint8_t kNoParam[1] = {0};

// Expression arithmetic with two's-complement wrap-around and defined division.
// Division or remainder by zero gives 0; INT_MIN / -1 wraps to INT_MIN and its remainder is 0.
int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }
int32_t ExprOp(int kind, int32_t a, int32_t b)
{
    switch (kind) {
        // Kinds start at 2 because 0 and 1 are operands that Evaluate pushes itself. Unsigned
        // arithmetic keeps overflow defined: 2147483647 + 1 gives -2147483648.
        case 2: return Wrap(uint32_t(a) + uint32_t(b));
        case 3: return Wrap(uint32_t(a) - uint32_t(b));
        case 4: return Wrap(uint32_t(a) * uint32_t(b));
        case 5:
            if (b == 0) return 0;
            // The true quotient 2147483648 does not fit in 32 bits, and dividing anyway would be
            // undefined behaviour that traps on some processors.
            if (a == INT32_MIN && b == -1) return INT32_MIN;
            return a / b;
        case 6:
            if (b == 0) return 0;
            if (a == INT32_MIN && b == -1) return 0;
            // The sign follows the left operand: -7 % 2 is -1, matching -7 / 2 being -3.
            return a % b;
        default: return 0;
    }
}

}  // namespace

void SnrScramble(uint8_t* data, size_t size)
{
    TRACE("CSnrBuffer::Unscramble");
    // The 24 extra bytes take the decimal block number, at most 20 digits for a 64-bit size_t, and
    // the terminator.
    char text[snr::kScrambleKeyLength + 24];
    CMD5 md5;
    for (size_t block = 0, at = 0; at < size; ++block, at += snr::kScrambleBlock) {
        std::snprintf(text, sizeof(text), "%s%zu", snr::kScrambleKey, block);
        md5.setPlainText(text);
        const char* hex = md5.getMD5Digest();
        // The last block may be short and then uses only the first characters of its digest: 70
        // bytes make two blocks of 32 and one of 6.
        size_t n = size - at < snr::kScrambleBlock ? size - at : snr::kScrambleBlock;
        // The key stream is the digest's text characters, not its binary value, so a digit '0'
        // contributes 0x30 and turns 0x4D into 0x7D.
        for (size_t i = 0; i < n; ++i) data[at + i] ^= static_cast<uint8_t>(hex[i]);
    }
}

CSnrBuffer::CSnrBuffer() = default;

CSnrBuffer::~CSnrBuffer()
{
    TRACE("CSnrBuffer::~CSnrBuffer");
    Release();
}

bool CSnrBuffer::Initialize()
{
    TRACE("CSnrBuffer::Initialize");
    // The old file goes first; the loops below then drop the variable bindings without freeing
    // them, as the caller owns that storage.
    Release();
    std::memset(mFileName, 0, sizeof(mFileName));
    mnReturnDepth = 0;
    std::memset(mReturnStack, 0, sizeof(mReturnStack));
    mpValList = nullptr;
    mnValCount = 0;
    for (int i = 0; i < kSnrStrSlots; ++i) {
        mpStrList[i] = nullptr;
        mStrCapacity[i] = 0;
    }
    return true;
}

// Drops the file and everything derived from it, but keeps the file name, return stack, variable
// bindings and read error. Repeated calls are fine because the pointers are reset to null.
void CSnrBuffer::Release()
{
    TRACE("CSnrBuffer::Release");
    delete[] mpFile;
    mpFile = nullptr;
    mnFileSize = 0;
    mpHeader = mpLabel = mpStream = mpCursor = nullptr;
    for (auto& t : mpLoadPoint) t = nullptr;
    mnLabelCount = 0;
    std::memset(mLoadPointCount, 0, sizeof(mLoadPointCount));
    mpBoundary.reset();
    mbScrambled = 0;
}

// Keeps the pointer and copies nothing, so the array must outlive its use here. A null array
// forces the count to 0.
void CSnrBuffer::SetValList(int32_t* values, int count)
{
    TRACE("CSnrBuffer::SetValList");
    mpValList = values;
    mnValCount = values ? count : 0;
}

void CSnrBuffer::SetStrList(int slot, char* text, size_t capacity)
{
    TRACE("CSnrBuffer::SetStrList");
    if (slot < 0 || slot >= kSnrStrSlots) return;
    mpStrList[slot] = text;
    // A null text unbinds the slot, and its capacity goes to 0 with it.
    mStrCapacity[slot] = text ? capacity : 0;
}

// File layout, little-endian (offsets from the start of the file):
//   0    16        magic "MSCENARIO FILE  "
//   16   4         u32, not read
//   20   4         u32 label count L
//   24   1024      u32 entry count of each of the 256 load-point tables
//   1048 64        not read
//   1112 4*L       label offsets
//   ...  4*sum     the 256 load-point tables back to back
//   ...            the command stream; every table offset counts from its first byte
// Command: u16 id, u16 parameter byte count, the parameters.
bool CSnrBuffer::ReadMemory(const char* name, const uint8_t* data, size_t size)
{
    TRACE("CSnrBuffer::ReadMemory");
    // A name may have at most 63 characters, so that it fits the 64-byte field with its
    // terminator. A rejected name still drops the file held before.
    if (!name || std::strlen(name) >= kSnrNameSize) {
        Release();
        mnReadError = kSnrNoFile;
        return false;
    }
    const std::string fileName(name);  // the name may be our own field
    name = fileName.c_str();
    Release();
    // Set in advance so that the two early returns below, null data with a size and a failed
    // allocation, report this reason.
    mnReadError = kSnrNoFile;
    if (!data && size) return false;
    // One byte is allocated even for an empty image, so a null mpFile can only mean that
    // allocation failed.
    mpFile = new (std::nothrow) uint8_t[size ? size : 1];
    if (!mpFile) return false;
    if (size) std::memcpy(mpFile, data, size);
    mnFileSize = size;
    // Plain images are used as they are. Anything without the magic is assumed to be scrambled and
    // is tested again after one pass in place.
    if (size < 16 || std::memcmp(mpFile, kSnrMagic, 16) != 0) {
        SnrScramble(mpFile, size);
        mbScrambled = 1;
        if (size < 16 || std::memcmp(mpFile, kSnrMagic, 16) != 0) {
            Release();
            mnReadError = kSnrBadMagic;
            return false;
        }
    }
    if (!Validate()) {
        // Validate may stop after setting some pointers and counts, so a failure must clear them
        // all again.
        Release();
        mnReadError = kSnrDamaged;
        return false;
    }
    CopyFixed(mFileName, sizeof(mFileName), name);
    mnReadError = kSnrReadOk;
    return true;
}

// Establishes what the accessors rely on instead of rechecking. The order matters: counts are
// bounded before table pointers are formed, and the stream is walked before offsets are tested,
// because IsBoundary needs the finished bitmap.
bool CSnrBuffer::Validate()
{
    TRACE("CSnrBuffer::Validate");
    if (mnFileSize < kSnrHeaderSize) return false;
    mpHeader = mpFile;
    mnLabelCount = LoadU32(mpFile + 20);
    // The sum of 257 32-bit counts cannot overflow 64 bits. Comparing it with the remaining bytes
    // divided by 4 also avoids multiplying an unchecked count.
    uint64_t entries = mnLabelCount;
    for (int t = 0; t < kSnrLoadPointTables; ++t) {
        mLoadPointCount[t] = LoadU32(mpFile + 24 + 4 * t);
        entries += mLoadPointCount[t];
    }
    if (entries > (mnFileSize - kSnrHeaderSize) / 4) return false;
    mpLabel = mpFile + kSnrHeaderSize;
    const uint8_t* table = mpLabel + 4 * size_t(mnLabelCount);
    for (int t = 0; t < kSnrLoadPointTables; ++t) {
        mpLoadPoint[t] = table;
        table += 4 * size_t(mLoadPointCount[t]);
    }
    mpStream = table;
    const uint8_t* end = mpFile + mnFileSize;
    size_t streamSize = size_t(end - mpStream);

    // One bit per stream offset plus one for the end, all zero at first. Offset 12 is bit 4 of
    // byte 1. The extra byte leaves room for the end bit when the stream size is a multiple of 8.
    mpBoundary.reset(new (std::nothrow) uint8_t[streamSize / 8 + 1]());
    if (!mpBoundary) return false;
    const uint8_t* p = mpStream;
    while (p < end) {
        mpBoundary[size_t(p - mpStream) / 8] |= uint8_t(1u << (size_t(p - mpStream) % 8));
        if (end - p < 4) return false;
        size_t bytes = LoadU16(p + 2);
        // Compares lengths rather than forming p + 4 + bytes, which could point beyond the buffer.
        if (size_t(end - p - 4) < bytes) return false;
        const uint8_t* q = p + 4;
        const uint8_t* stop = q + bytes;
        while (q < stop) {
            size_t n = ParamSize(q, stop);
            // A size of 0 would also keep this loop from advancing. Parameters must fill the
            // declared byte count exactly, as each is measured against stop.
            if (n == 0) return false;
            q += n;
        }
        p = stop;
    }
    // The end counts as a boundary, so a label may point there; jumping to it makes IsFinish true.
    // In an empty stream offset 0 is the end.
    mpBoundary[streamSize / 8] |= uint8_t(1u << (streamSize % 8));

    for (uint32_t i = 0; i < mnLabelCount; ++i)
        if (!IsBoundary(LoadU32(mpLabel + 4 * size_t(i)))) return false;
    for (int t = 0; t < kSnrLoadPointTables; ++t)
        for (uint32_t i = 0; i < mLoadPointCount[t]; ++i)
            if (!IsBoundary(LoadU32(mpLoadPoint[t] + 4 * size_t(i)))) return false;
    mpCursor = mpStream;
    return true;
}

bool CSnrBuffer::IsBoundary(size_t offset) const
{
    if (!mpBoundary || !mpFile) return false;
    size_t streamSize = size_t(mpFile + mnFileSize - mpStream);
    // The offset equal to the stream size is allowed and has its own bit.
    if (offset > streamSize) return false;
    return (mpBoundary[offset / 8] >> (offset % 8)) & 1u;
}

size_t CSnrBuffer::ParamSize(const uint8_t* p, const uint8_t* end)
{
    if (p >= end) return 0;
    size_t avail = size_t(end - p);
    switch (p[0]) {
        case kSnrTagNumber:
        case kSnrTagValue:
        case kSnrTagStrValue: return avail >= 5 ? 5 : 0;
        // The size covers the tag, the text and its terminating zero; "AB" takes 4 bytes.
        case kSnrTagString: {
            const void* nul = std::memchr(p + 1, 0, avail - 1);
            return nul ? size_t(static_cast<const uint8_t*>(nul) - p) + 1 : 0;
        }
        case kSnrTagExpr:
            // Steps over 8-byte items after the tag until the end item, which is included. The
            // expression 2 + 3 has items (0,2), (0,3), (2,0), (-1,0) and so takes 1 + 32 = 33
            // bytes.
            for (size_t at = 1; avail - at >= 8; at += 8)
                if (LoadI32(p + at) == -1) return at + 8;
            return 0;
        // Other tags, 0 included, are parameters of a single byte with no payload.
        default: return 1;
    }
}

void CSnrBuffer::CurrentParams(const uint8_t*& begin, const uint8_t*& end) const
{
    begin = end = nullptr;
    // At the end of the stream there is no 4-byte command header to read, so the range stays null.
    if (!mpFile || !mpCursor || mpCursor + 4 > mpFile + mnFileSize) return;
    begin = mpCursor + 4;
    end = begin + LoadU16(mpCursor + 2);
}

const uint8_t* CSnrBuffer::CheckParam(const uint8_t* p, size_t* size) const
{
    const uint8_t *begin, *end;
    CurrentParams(begin, end);
    if (!p || !begin) return nullptr;
    // Addresses are compared as integers because p may belong to another object, such as kNoParam,
    // and ordering unrelated pointers is not defined by the language.
    uintptr_t at = reinterpret_cast<uintptr_t>(p);
    if (at < reinterpret_cast<uintptr_t>(begin) || at >= reinterpret_cast<uintptr_t>(end)) return nullptr;
    size_t n = ParamSize(p, end);
    if (n == 0) return nullptr;
    if (size) *size = n;
    return p;
}

uint16_t CSnrBuffer::GetCmdID() const
{
    TRACE("CSnrBuffer::GetCmdID");
    // Returns 0xFFFF rather than 0 because 0 is a real id, the one GetSetupParamList looks for.
    // Validate does not restrict ids, so IsFinish is the definite test for the end.
    if (!mpFile || IsFinish()) return kSnrNoCommand;
    return LoadU16(mpCursor);
}

uint32_t CSnrBuffer::GetParamBytes() const
{
    if (!mpFile || IsFinish()) return 0;
    return LoadU16(mpCursor + 2);
}

const uint8_t* CSnrBuffer::GetParam() const
{
    TRACE("CSnrBuffer::GetParam");
    const uint8_t *begin, *end;
    CurrentParams(begin, end);
    // Never null: a command without parameters yields the sentinel, whose tag can be read like any
    // other.
    return begin && begin < end ? begin : kNoParam;
}

int CSnrBuffer::GetNumParam() const
{
    TRACE("CSnrBuffer::GetNumParam");
    const uint8_t *begin, *end;
    CurrentParams(begin, end);
    if (!begin) return 0;
    int count = 0;
    for (const uint8_t* p = begin; p < end; ++count) {
        size_t n = ParamSize(p, end);
        if (n == 0) break;
        p += n;
    }
    return count;
}

const uint8_t* CSnrBuffer::NextParam(const uint8_t* param) const
{
    TRACE("CSnrBuffer::NextParam");
    size_t n = 0;
    // The sentinel fails this check and gives the sentinel again, so calls can be chained past the
    // last parameter.
    if (!CheckParam(param, &n)) return kNoParam;
    const uint8_t *begin, *end;
    CurrentParams(begin, end);
    const uint8_t* next = param + n;
    return next < end ? next : kNoParam;
}

bool CSnrBuffer::IsStringParam(const uint8_t* param) const
{
    TRACE("CSnrBuffer::IsStringParam");
    if (!CheckParam(param, nullptr)) return false;
    return param[0] == kSnrTagString || param[0] == kSnrTagStrValue;
}

int32_t CSnrBuffer::Variable(int32_t index) const
{
    if (!mpValList || index < 0 || index >= mnValCount) return 0;
    return mpValList[index];
}

const char* CSnrBuffer::StrVariable(int32_t index, size_t* capacity) const
{
    // On null, capacity is left untouched, so callers look at it only when a text came back.
    if (index < 0 || index >= kSnrStrSlots || !mpStrList[index]) return nullptr;
    *capacity = mStrCapacity[index];
    return mpStrList[index];
}

// Postfix items of 8 bytes {i32 kind, i32 value} up to the item of kind -1.
// An item of unknown kind, a pop from an empty stack or a push beyond 50 values
// makes the whole expression 0.
int32_t CSnrBuffer::Evaluate(const uint8_t* items, const uint8_t* end) const
{
    TRACE("CSnrBuffer::Evaluate");
    int32_t stack[kSnrExprStack];
    int depth = 0;
    for (const uint8_t* p = items; end - p >= 8; p += 8) {
        int32_t kind = LoadI32(p);
        int32_t value = LoadI32(p + 4);
        // The result is the top of the stack; values left beneath it are ignored.
        if (kind == -1) return depth > 0 ? stack[depth - 1] : 0;
        if (kind == 0 || kind == 1) {
            if (depth >= kSnrExprStack) return 0;
            stack[depth++] = kind == 0 ? value : Variable(value);
        } else if (kind >= 2 && kind <= 6) {
            if (depth < 2) return 0;
            // The right operand was pushed last and is popped first: items 7, 2, then kind 3 give
            // 7 - 2 = 5.
            int32_t b = stack[--depth];
            int32_t a = stack[depth - 1];
            stack[depth - 1] = ExprOp(kind, a, b);
        } else {
            return 0;
        }
    }
    return 0;
}

int32_t CSnrBuffer::GetValueParam(const uint8_t* param) const
{
    TRACE("CSnrBuffer::GetValueParam");
    size_t n = 0;
    if (!CheckParam(param, &n)) return 0;
    switch (param[0]) {
        case kSnrTagNumber: return LoadI32(param + 1);
        case kSnrTagValue: return Variable(LoadI32(param + 1));
        case kSnrTagExpr: return Evaluate(param + 1, param + n);
        default: return 0;
    }
}

// "&&" stands for "&"; "&" and a u16 v insert string variable (v & 0x7FFF) - 1.
// An "&" without its two bytes is dropped. The result is cut at 511 bytes.
size_t CSnrBuffer::ExpandString(const uint8_t* text, const uint8_t* end)
{
    size_t out = 0;
    const size_t limit = kSnrResultSize - 1;
    for (const uint8_t* p = text; p < end && *p && out < limit;) {
        if (*p != '&') {
            mResult[out++] = char(*p++);
            continue;
        }
        if (p + 1 < end && p[1] == '&') {
            mResult[out++] = '&';
            p += 2;
            continue;
        }
        // Neither operand byte may be zero, because a zero ends the string parameter. The high bit
        // masked off below keeps the upper byte nonzero for small numbers: bytes 03 80 read as
        // 0x8003, become 3 and select slot 2.
        if (p + 2 >= end || p[1] == 0 || p[2] == 0) break;
        int32_t index = int32_t(LoadU16(p + 1) & 0x7FFF) - 1;
        p += 3;
        size_t capacity = 0;
        const char* var = StrVariable(index, &capacity);
        // Stops at the slot's capacity as well as at a zero, since a full text field may have no
        // terminator. Inserted text is copied as it is, and an "&" in it is not expanded.
        for (size_t i = 0; var && i < capacity && var[i] && out < limit; ++i) mResult[out++] = var[i];
    }
    mResult[out] = 0;
    return out;
}

// The text lives in mResult, which the next call overwrites, so copy it before reading another
// string parameter.
const char* CSnrBuffer::GetStringParam(const uint8_t* param)
{
    TRACE("CSnrBuffer::GetStringParam");
    size_t n = 0;
    if (!CheckParam(param, &n)) return mResult;
    if (param[0] == kSnrTagString) {
        ExpandString(param + 1, param + n);
    } else if (param[0] == kSnrTagStrValue) {
        size_t capacity = 0;
        // The index here counts from 0, unlike the marker inside a string: value 2 and marker
        // number 3 name the same slot.
        const char* var = StrVariable(LoadI32(param + 1), &capacity);
        size_t len = var ? FixedLength(var, capacity < kSnrResultSize - 1 ? capacity : kSnrResultSize - 1) : 0;
        if (len) std::memcpy(mResult, var, len);
        mResult[len] = 0;
    }
    return mResult;
}

bool CSnrBuffer::NextCommand()
{
    TRACE("CSnrBuffer::NextCommand");
    // The return value is true even at the end, where the cursor stays put; loops must test
    // IsFinish.
    if (!mpFile || IsFinish()) return true;
    mpCursor += 4 + LoadU16(mpCursor + 2);
    return true;
}

bool CSnrBuffer::IsFinish() const
{
    if (!mpFile || !mpCursor) return true;
    return reinterpret_cast<uintptr_t>(mpCursor) >= reinterpret_cast<uintptr_t>(mpFile + mnFileSize);
}

uint32_t CSnrBuffer::GetLabelOffset(uint32_t label) const
{
    // The fallback 0 is also the valid offset of the first command, so JumpToLabel checks the
    // range itself.
    return mpFile && label < mnLabelCount ? LoadU32(mpLabel + 4 * size_t(label)) : 0;
}

uint32_t CSnrBuffer::GetLoadPointCount(int table) const
{
    return table >= 0 && table < kSnrLoadPointTables ? mLoadPointCount[table] : 0;
}

uint32_t CSnrBuffer::GetLoadPointOffset(int table, uint32_t entry) const
{
    if (!mpFile || table < 0 || table >= kSnrLoadPointTables || entry >= mLoadPointCount[table]) return 0;
    return LoadU32(mpLoadPoint[table] + 4 * size_t(entry));
}

// A label or entry outside its table leaves the cursor where it is.
bool CSnrBuffer::JumpToLabel(int label)
{
    TRACE("CSnrBuffer::JumpToLabel");
    // No boundary test is needed here, as Validate has already checked every label offset.
    if (!mpFile || label < 0 || uint32_t(label) >= mnLabelCount) return false;
    mpCursor = mpStream + GetLabelOffset(uint32_t(label));
    return true;
}

bool CSnrBuffer::JumpToLoadPoint(int table, int entry)
{
    TRACE("CSnrBuffer::JumpToLoadPoint");
    if (!mpFile || table < 0 || table >= kSnrLoadPointTables || entry < 0 ||
        uint32_t(entry) >= mLoadPointCount[table])
        return false;
    mpCursor = mpStream + GetLoadPointOffset(table, uint32_t(entry));
    return true;
}

// An offset that is not a command boundary leaves the cursor where it is.
bool CSnrBuffer::SeekBegin(int offset)
{
    TRACE("CSnrBuffer::SeekBegin");
    // With a first command of 5 parameter bytes, offset 9 is accepted and offset 4 is refused.
    if (!mpFile || offset < 0 || !IsBoundary(size_t(offset))) return false;
    mpCursor = mpStream + offset;
    return true;
}

int CSnrBuffer::GetPos() const
{
    if (!mpFile || !mpCursor) return 0;
    // Counted from the start of the stream, as SeekBegin expects, while Save writes the cursor
    // from the start of the file.
    return int(mpCursor - mpStream);
}

// SnrSaveBlock, little-endian:
//   0   64    file name
//   64  4     u32 cursor offset from the start of the file
//   68  4     u32 return-stack depth n
//   72  4*n   u32 return-stack entries, from the start of the file
void CSnrBuffer::Save(ByteWriter& out) const
{
    TRACE("CSnrBuffer::Save");
    out.FixedString(mFileName, kSnrNameSize);
    out.U32(mpFile && mpCursor ? uint32_t(mpCursor - mpFile) : 0);
    // The depth is clamped to the array, so the written count always matches the entries that
    // follow.
    int depth = mnReturnDepth < 0 ? 0 : (mnReturnDepth > kSnrReturnStack ? kSnrReturnStack : mnReturnDepth);
    out.U32(uint32_t(depth));
    for (int i = 0; i < depth; ++i) out.U32(mReturnStack[i]);
}

bool CSnrBuffer::GetSetupParamList(int group, int row, const char* letters, const SnrSetupOut* outs, size_t count)
{
    TRACE("CSnrBuffer::GetSetupParam");
    // The search starts with the current command and only moves forward, so rows before the cursor
    // are not found. A hit leaves the cursor on the row, and the same call finds it again; a miss
    // leaves it at the end.
    for (;; NextCommand()) {
        if (IsFinish()) return false;
        if (GetCmdID() != 0 || GetNumParam() < 2) continue;
        const uint8_t* p = GetParam();
        if (IsStringParam(p) || GetValueParam(p) != group) continue;
        p = NextParam(p);
        if (IsStringParam(p) || GetValueParam(p) != row) continue;
        break;
    }
    // Without letters the call only positions the cursor on the row.
    if (!letters || !*letters) return true;
    int total = GetNumParam();
    const uint8_t* p = NextParam(NextParam(GetParam()));
    for (size_t i = 0; letters[i]; ++i, p = NextParam(p)) {
        // Letter i reads parameter i + 2, after group and row, so "NS" needs at least 4 parameters
        // and 2 outputs. Outputs filled before a failure keep their new values.
        if (int(i) + 2 >= total || i >= count) return false;
        char c = letters[i];
        const SnrSetupOut& out = outs[i];
        if (c == 'B' || c == 'b') {
            if (IsStringParam(p) || out.kind != SnrSetupOut::kByte) return false;
            *static_cast<uint8_t*>(out.ptr) = GetValueParam(p) != 0 ? 1 : 0;
        } else if (c == 'N' || c == 'n') {
            if (IsStringParam(p) || out.kind != SnrSetupOut::kNumber) return false;
            *static_cast<int32_t*>(out.ptr) = GetValueParam(p);
        } else if (c == 'S' || c == 's') {
            // The kind check guards the cast of the untyped pointer, so a letter cannot write
            // through an output of another type.
            if (!IsStringParam(p) || out.kind != SnrSetupOut::kText) return false;
            CopyFixed(static_cast<char*>(out.ptr), out.capacity, GetStringParam(p));
        } else {
            return false;
        }
    }
    return true;
}
