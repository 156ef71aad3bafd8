// mkhitmap: makes an 8-bit 800 x 600 hit-map bitmap.
//   mkhitmap [--top-down] --text FILE OUTPUT.BMP   (commands "fill V", "rect X Y W H V")
//   mkhitmap [--top-down] --png FILE OUTPUT.BMP    (palette PNG; index = value)
#include <cstdio>
#include <string>
#include <vector>

#include "platform/FileIo.h"
#include "tools/lib/HitMap.h"

// Turns one input, either drawing commands or a palette PNG, into pixel values and wraps them in a
// bitmap file. Both converters fill the same pixel buffer, so the header and the writing step do
// not depend on the kind of input. Bad arguments give status 2, a failed read, conversion or write
// gives 1.
int main(int argc, char** argv)
{
    keva_tools::HitMapHeader header;
    std::string textPath, pngPath, outPath;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--top-down") header.topDown = true;
        else if (a == "--text" && i + 1 < argc) textPath = argv[++i];
        else if (a == "--png" && i + 1 < argc) pngPath = argv[++i];
        else if (outPath.empty() && !a.empty() && a[0] != '-') outPath = a;
        else {
            std::fprintf(stderr, "mkhitmap: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    // The two empty() results are equal when both inputs are named or neither is, so one
    // comparison rejects both cases.
    if (outPath.empty() || textPath.empty() == pngPath.empty()) {
        std::fprintf(stderr, "usage: mkhitmap [--top-down] (--text FILE | --png FILE) OUTPUT.BMP\n");
        return 2;
    }
    std::vector<uint8_t> input, pixels;
    const std::string& inPath = textPath.empty() ? pngPath : textPath;
    if (!platform::ReadWholeFile(inPath, input)) {
        std::fprintf(stderr, "mkhitmap: cannot read %s\n", inPath.c_str());
        return 1;
    }
    std::string error;
    // The text converter works on a view of input, which has a length but no terminator, so input
    // must stay unchanged during the call.
    bool ok = textPath.empty()
                  ? keva_tools::HitMapFromPng(input, pixels, &error)
                  : keva_tools::HitMapFromText(std::string_view(reinterpret_cast<const char*>(input.data()), input.size()),
                                               pixels, &error);
    if (!ok) {
        std::fprintf(stderr, "mkhitmap: %s: %s\n", inPath.c_str(), error.c_str());
        return 1;
    }
    std::vector<uint8_t> bmp = keva_tools::MakeHitMapBmp(pixels, header);
    if (!platform::WriteFileAtomic(outPath, bmp.data(), bmp.size())) {
        std::fprintf(stderr, "mkhitmap: cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}
