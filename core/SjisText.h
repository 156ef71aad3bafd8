#pragma once
// Shift-JIS byte rules shared by the engine. Callers whose lead-byte rule
// differs keep their own test; these are the common forms.
#include <cstddef>
#include <string>
#include <string_view>

namespace sjis {

// The common lead-byte ranges 0x81-0x9F and 0xE0-0xFC.
inline bool IsLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
// Valid trail bytes 0x40-0x7E and 0x80-0xFC.
inline bool IsTrail(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// Byte length of the character at s[i] (1 or 2); a lead byte whose trail is
// missing, NUL or invalid counts as one byte.
inline size_t CharLength(std::string_view s, size_t i)
{
    if (i >= s.size()) return 0;
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (IsLead(c) && i + 1 < s.size() && s[i + 1] != '\0' && IsTrail(static_cast<unsigned char>(s[i + 1]))) return 2;
    return 1;
}

// Offset of the last character of s (s.size() when empty).
inline size_t LastCharOffset(std::string_view s)
{
    size_t last = s.size();
    for (size_t i = 0; i < s.size(); i += CharLength(s, i)) last = i;
    return last;
}

// True when the last character is a single-byte `c` (not the trail of a double-byte one).
inline bool EndsWithChar(std::string_view s, char c)
{
    if (s.empty()) return false;
    size_t last = LastCharOffset(s);
    return last == s.size() - 1 && s[last] == c;
}

// ASCII-only case folding that leaves double-byte characters (and their trail bytes) alone.
inline std::string ToUpperAscii(std::string_view s)
{
    std::string out(s);
    for (size_t i = 0; i < out.size();) {
        size_t n = CharLength(out, i);
        if (n == 1 && out[i] >= 'a' && out[i] <= 'z') out[i] = char(out[i] - 'a' + 'A');
        i += n;
    }
    return out;
}
inline std::string ToLowerAscii(std::string_view s)
{
    std::string out(s);
    for (size_t i = 0; i < out.size();) {
        size_t n = CharLength(out, i);
        if (n == 1 && out[i] >= 'A' && out[i] <= 'Z') out[i] = char(out[i] - 'A' + 'a');
        i += n;
    }
    return out;
}

// ASCII case-insensitive comparison (like the C library's, byte by byte).
inline int CompareNoCase(std::string_view a, std::string_view b)
{
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace sjis

namespace sjis {

// Case-insensitive order of data-source names: single-byte ASCII letters fold to
// lower case; double-byte characters compare as their bytes, so a trail byte in
// 'A'-'Z' never makes two different characters equal. Bytes compare unsigned.
inline int CompareNameNoCase(std::string_view a, std::string_view b)
{
    // Each side keeps its own character boundaries (the same as CharLength's).
    size_t nextA = 0, nextB = 0;
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        bool singleA = i >= nextA;
        bool singleB = i >= nextB;
        if (singleA) nextA = i + CharLength(a, i);
        if (singleB) nextB = i + CharLength(b, i);
        singleA = singleA && nextA == i + 1;
        singleB = singleB && nextB == i + 1;
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (singleA && x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (singleB && y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace sjis
