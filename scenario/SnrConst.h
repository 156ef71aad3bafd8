#pragma once
// Constants shared by the engine and the developer tools: the key text that
// scrambles compiled scenario files and save-state blobs, and the suffix of the
// save files' identification text.
#include <cstddef>

namespace snr {

// "あおいそらにうたうほしのかけらをあつめて" in Shift-JIS: 20 double-byte characters.
constexpr char kScrambleKey[] =
    "\x82\xa0\x82\xa8\x82\xa2\x82\xbb\x82\xe7\x82\xc9\x82\xa4\x82\xbd\x82\xa4\x82\xd9"
    "\x82\xb5\x82\xcc\x82\xa9\x82\xaf\x82\xe7\x82\xf0\x82\xa0\x82\xc2\x82\xdf\x82\xc4";
constexpr size_t kScrambleKeyLength = sizeof(kScrambleKey) - 1;
static_assert(kScrambleKeyLength == 40, "the key text is 20 double-byte characters");

// Appended to the key text to make the save files' identification text.
constexpr char kSaveIdSuffix[] = "KEVA10-SAVEDATA";

// Scrambling works on blocks of this many bytes (the length of an MD5 digest in hexadecimal).
constexpr size_t kScrambleBlock = 32;

}  // namespace snr
