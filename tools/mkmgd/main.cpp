// mkmgd: turns a PNG into an MGD image file.
//   mkmgd [--codec raw|sgd|png] [--elements FILE] [--values 4|6] [--opaque] INPUT.png OUTPUT.MGD
// The element file holds one element a line: "x y width height" (and two more
// values with --values 6 or when the lines carry them). Without one, the
// picture is one element.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/FileIo.h"
#include "tools/lib/Mgd.h"

// Loads a PNG, optionally reads a list of elements for it, and encodes both as one MGD file in the
// chosen codec. The number of values per element is settled between the element file and --values
// before encoding starts. Bad usage, including a value count that conflicts with the file, gives
// status 2; failed reading, parsing, encoding or writing gives 1.
int main(int argc, char** argv)
{
    mgd::Codec codec = mgd::kCodecPNG;
    std::string elementsPath;
    // 0 means no --values was given, which leaves perElement as the steps below set it.
    int values = 0;
    bool opaque = false;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--codec" && i + 1 < argc) {
            std::string c = argv[++i];
            if (c == "raw") codec = mgd::kCodecRaw;
            else if (c == "sgd") codec = mgd::kCodecSGD;
            else if (c == "png") codec = mgd::kCodecPNG;
            else {
                std::fprintf(stderr, "mkmgd: unknown codec %s\n", c.c_str());
                return 2;
            }
        } else if (a == "--elements" && i + 1 < argc) {
            elementsPath = argv[++i];
        } else if (a == "--values" && i + 1 < argc) {
            values = std::atoi(argv[++i]);
        } else if (a == "--opaque") {
            opaque = true;
        } else {
            args.push_back(a);
        }
    }
    if (args.size() != 2 || (values != 0 && values != 4 && values != 6)) {
        std::fprintf(stderr,
                     "usage: mkmgd [--codec raw|sgd|png] [--elements FILE] [--values 4|6] [--opaque] INPUT.png OUTPUT.MGD\n");
        return 2;
    }
    std::string error;
    keva_tools::MgdSource source;
    if (!keva_tools::LoadPngFile(args[0], opaque, source, &error)) {
        std::fprintf(stderr, "mkmgd: %s\n", error.c_str());
        return 1;
    }
    std::vector<SprtInfo> elements;
    uint16_t perElement = 4;
    if (!elementsPath.empty()) {
        std::vector<uint8_t> text;
        if (!platform::ReadWholeFile(elementsPath, text)) {
            std::fprintf(stderr, "mkmgd: cannot read %s\n", elementsPath.c_str());
            return 1;
        }
        if (!keva_tools::ParseElementText(std::string(text.begin(), text.end()), elements, perElement, &error)) {
            std::fprintf(stderr, "mkmgd: %s: %s\n", elementsPath.c_str(), error.c_str());
            return 1;
        }
    }
    // Widening is allowed: a file with four values per element can still be encoded with six.
    if (values == 6) perElement = 6;
    // Narrowing is refused, because it would drop two values the file carries.
    if (values == 4 && perElement == 6) {
        std::fprintf(stderr, "mkmgd: the element file carries 6 values per element\n");
        return 2;
    }
    // Six values need an explicit element, so the whole picture becomes one: a 640 x 480 source
    // gives 0, 0, 640, 480, 0, 0. In the other cases an empty list goes to EncodeMgd.
    if (elements.empty() && values == 6) elements.push_back({0, 0, int16_t(source.width), int16_t(source.height), 0, 0});
    std::vector<uint8_t> out;
    // A failed encode skips the write. WriteFileAtomic fills in no error text, so an empty string
    // below points to the write.
    if (!keva_tools::EncodeMgd(source, codec, elements, perElement, out, &error) ||
        !platform::WriteFileAtomic(args[1], out.data(), out.size())) {
        std::fprintf(stderr, "mkmgd: %s\n", error.empty() ? "cannot write the output" : error.c_str());
        return 1;
    }
    return 0;
}
