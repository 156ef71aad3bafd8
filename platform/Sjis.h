#pragma once
#include <string>
#include <string_view>

// Shift-JIS (code page 932) conversions. Engine strings stay Shift-JIS bytes;
// these are used only at the edges: fonts, window title, boxes, stderr, file names.
namespace platform {

// Invalid sequences become U+FFFD / '?' rather than failing.
std::u32string SjisToUnicode(std::string_view sjis);
std::string SjisToUtf8(std::string_view sjis);
std::string Utf8ToSjis(std::string_view utf8);

}  // namespace platform
