#pragma once
// Bounded little-endian reading and writing of every file and save record.
// A short read sets the failure flag and yields zeros; nothing reads past the end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const void* data, size_t size) : mData(static_cast<const uint8_t*>(data)), mSize(size) {}

    size_t Pos() const { return mPos; }
    size_t Size() const { return mSize; }
    size_t Remaining() const { return mPos <= mSize ? mSize - mPos : 0; }
    bool Failed() const { return mFailed; }
    bool Ok() const { return !mFailed; }
    const uint8_t* Data() const { return mData; }

    // Moves to an absolute position; beyond the end fails.
    bool Seek(size_t pos)
    {
        if (pos > mSize) { mFailed = true; return false; }
        mPos = pos;
        return true;
    }
    bool Skip(size_t n) { return Need(n) ? (mPos += n, true) : false; }

    uint8_t U8() { return Need(1) ? mData[mPos++] : 0; }
    int8_t I8() { return static_cast<int8_t>(U8()); }
    uint16_t U16()
    {
        if (!Need(2)) return 0;
        uint16_t v = uint16_t(mData[mPos] | (mData[mPos + 1] << 8));
        mPos += 2;
        return v;
    }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    uint32_t U32()
    {
        if (!Need(4)) return 0;
        uint32_t v = uint32_t(mData[mPos]) | (uint32_t(mData[mPos + 1]) << 8) | (uint32_t(mData[mPos + 2]) << 16) |
                     (uint32_t(mData[mPos + 3]) << 24);
        mPos += 4;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    uint64_t U64()
    {
        uint64_t lo = U32();
        uint64_t hi = U32();
        return lo | (hi << 32);
    }
    int64_t I64() { return static_cast<int64_t>(U64()); }
    float F32()
    {
        uint32_t u = U32();
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    bool Bytes(void* out, size_t n)
    {
        if (!Need(n)) { std::memset(out, 0, n); return false; }
        std::memcpy(out, mData + mPos, n);
        mPos += n;
        return true;
    }
    // A fixed field of `n` bytes, read up to its first NUL (or its whole length).
    std::string FixedString(size_t n)
    {
        if (!Need(n)) return {};
        const char* p = reinterpret_cast<const char*>(mData + mPos);
        size_t len = 0;
        while (len < n && p[len]) ++len;
        mPos += n;
        return std::string(p, len);
    }

private:
    bool Need(size_t n)
    {
        if (mFailed || n > Remaining()) { mFailed = true; return false; }
        return true;
    }
    const uint8_t* mData = nullptr;
    size_t mSize = 0;
    size_t mPos = 0;
    bool mFailed = false;
};

class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : mOut(out) {}
    size_t Pos() const { return mOut.size(); }

    void U8(uint8_t v) { mOut.push_back(v); }
    void I8(int8_t v) { U8(static_cast<uint8_t>(v)); }
    void U16(uint16_t v) { U8(uint8_t(v)); U8(uint8_t(v >> 8)); }
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void U32(uint32_t v) { U16(uint16_t(v)); U16(uint16_t(v >> 16)); }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void U64(uint64_t v) { U32(uint32_t(v)); U32(uint32_t(v >> 32)); }
    void I64(int64_t v) { U64(static_cast<uint64_t>(v)); }
    void F32(float f)
    {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        U32(u);
    }
    void Bytes(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        mOut.insert(mOut.end(), b, b + n);
    }
    void Zeros(size_t n) { mOut.insert(mOut.end(), n, 0); }
    // A fixed field of `n` bytes: the text cut to n - 1 bytes, NUL-padded.
    void FixedString(std::string_view s, size_t n)
    {
        if (n == 0) return;
        size_t len = s.size() < n - 1 ? s.size() : n - 1;
        Bytes(s.data(), len);
        Zeros(n - len);
    }
    // Overwrites 4 bytes already written (for sizes and offsets known later).
    void PatchU32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i) mOut[at + size_t(i)] = uint8_t(v >> (8 * i));
    }

private:
    std::vector<uint8_t>& mOut;
};

// Copies `src` into a fixed char field of `n` bytes with truncation and a guaranteed NUL.
inline void CopyFixed(char* dst, size_t n, std::string_view src)
{
    if (n == 0) return;
    size_t len = src.size() < n - 1 ? src.size() : n - 1;
    std::memcpy(dst, src.data(), len);
    std::memset(dst + len, 0, n - len);
}

// Length of a fixed field up to its first NUL or its size.
inline size_t FixedLength(const char* field, size_t n)
{
    size_t len = 0;
    while (len < n && field[len]) ++len;
    return len;
}
