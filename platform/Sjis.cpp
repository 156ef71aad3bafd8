/*
 * Converts text between code page 932 and UTF-8 through iconv, one conversion at a time under a
 * global lock. Both byte-string directions share one loop that replaces bad input and carries on;
 * the UTF-32 form goes through UTF-8 first and then decodes that by hand.
 */
#include "platform/Sjis.h"

#include <cerrno>
#include <iconv.h>
#include <mutex>

namespace platform {

namespace {

// iconv descriptors are not thread-safe; conversions are rare, so one lock will do.
std::mutex gIconvLock;

std::string Convert(const char* to, const char* from, std::string_view in, const char* replacement)
{
    std::lock_guard<std::mutex> lock(gIconvLock);
    iconv_t cd = iconv_open(to, from);
    // Without a converter the caller gets its bytes back unchanged, still in the source encoding.
    if (cd == (iconv_t)-1) return std::string(in);
    std::string out;
    out.resize(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    while (srcLeft > 0) {
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        if (r != (size_t)-1) break;
        if (errno == E2BIG) {
            // Growing can move the string's storage, so the write position is kept as an offset
            // and rebuilt; iconv has already advanced src past what it converted.
            size_t used = size_t(dst - out.data());
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = out.size() - used;
            continue;
        }
        // Invalid or incomplete input: skip one byte and emit the replacement.
        ++src;
        --srcLeft;
        for (const char* p = replacement; *p; ++p) {
            if (dstLeft < 8) {
                size_t used = size_t(dst - out.data());
                out.resize(out.size() * 2);
                dst = out.data() + used;
                dstLeft = out.size() - used;
            }
            *dst++ = *p;
            --dstLeft;
        }
        // Puts the descriptor back in its initial state, so the next call starts afresh at the
        // byte after the skipped one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(size_t(dst - out.data()));
    iconv_close(cd);
    return out;
}

}  // namespace

std::string SjisToUtf8(std::string_view sjis) { return Convert("UTF-8", "CP932", sjis, "\xEF\xBF\xBD"); }

std::string Utf8ToSjis(std::string_view utf8) { return Convert("CP932", "UTF-8", utf8, "?"); }

std::u32string SjisToUnicode(std::string_view sjis)
{
    std::string utf8 = SjisToUtf8(sjis);
    std::u32string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        char32_t cp;
        int len;
        // The lead byte gives the length: 0xE3 >> 4 is 14, so E3 81 82 takes three bytes and
        // yields 0x3042.
        if (c < 0x80) { cp = c; len = 1; }
        else if ((c >> 5) == 6) { cp = c & 0x1F; len = 2; }
        else if ((c >> 4) == 14) { cp = c & 0x0F; len = 3; }
        else { cp = c & 0x07; len = 4; }
        if (i + size_t(len) > utf8.size()) break;
        for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + size_t(k)]) & 0x3F);
        out.push_back(cp);
        i += size_t(len);
    }
    return out;
}

}  // namespace platform
