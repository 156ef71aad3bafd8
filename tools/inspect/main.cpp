// inspect: looks into data sources and MGD files.
//   inspect list SOURCE              folder or archive: kind, then "name size offset" lines
//   inspect extract SOURCE NAME OUT  one file of the source
//   inspect mgd FILE.MGD OUT.png     decodes the picture; prints its header and element table
#include <cstdio>
#include <string>
#include <vector>

#include "platform/FileIo.h"
#include "platform/Sjis.h"
#include "tools/lib/Archive.h"
#include "tools/lib/Mgd.h"

namespace {

// Returns 2, so a script can tell a wrong call from a failed operation, which returns 1.
int Usage()
{
    std::fprintf(stderr,
                 "usage: inspect list SOURCE\n"
                 "       inspect extract SOURCE NAME OUT\n"
                 "       inspect mgd FILE.MGD OUT.png\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    // From here on argv[1] and argv[2] exist. Each command then checks its exact argument count,
    // and a mismatch falls through to the usage text at the end.
    if (argc < 3) return Usage();
    std::string command = argv[1];
    std::string error;
    if (command == "list" && argc == 3) {
        keva_tools::SourceListing listing;
        if (!keva_tools::ListSource(argv[2], listing, &error)) {
            std::fprintf(stderr, "inspect: %s\n", error.c_str());
            return 1;
        }
        std::printf("%s, %zu files\n", listing.kind.c_str(), listing.items.size());
        // Entry names are held in Shift-JIS and converted for the terminal. For a folder the
        // offset column is 0, as its files have no place in an archive.
        for (const auto& item : listing.items)
            std::printf("%s %u %llu\n", platform::SjisToUtf8(item.name).c_str(), item.size,
                        static_cast<unsigned long long>(item.offset));
        return 0;
    }
    if (command == "extract" && argc == 5) {
        std::vector<uint8_t> bytes;
        // The typed name is converted to Shift-JIS because the source is searched by names in that
        // encoding.
        if (!keva_tools::ExtractFromSource(argv[2], platform::Utf8ToSjis(argv[3]), bytes, &error)) {
            std::fprintf(stderr, "inspect: %s\n", error.c_str());
            return 1;
        }
        if (!platform::WriteFileAtomic(argv[4], bytes.data(), bytes.size())) {
            std::fprintf(stderr, "inspect: cannot write %s\n", argv[4]);
            return 1;
        }
        return 0;
    }
    if (command == "mgd" && argc == 4) {
        std::vector<uint8_t> bytes, png;
        if (!platform::ReadWholeFile(argv[2], bytes)) {
            std::fprintf(stderr, "inspect: cannot read %s\n", argv[2]);
            return 1;
        }
        mgd::Header h;
        std::string elements;
        // The header is read first, and a failure there skips the conversion. The error text is
        // then still empty, which is why the message below falls back to "format error".
        if (mgd::ReadHeader(bytes.data(), bytes.size(), h) != mgd::Result::kOk ||
            !keva_tools::MgdToPng(bytes, png, elements, &error)) {
            std::fprintf(stderr, "inspect: %s: %s\n", argv[2], error.empty() ? "format error" : error.c_str());
            return 1;
        }
        // The picture is written before anything is printed, so a failed write leaves no header or
        // element table on stdout.
        if (!platform::WriteFileAtomic(argv[3], png.data(), png.size())) {
            std::fprintf(stderr, "inspect: cannot write %s\n", argv[3]);
            return 1;
        }
        static const char* kCodecs[] = {"raw", "sgd", "png"};
        // The codec number indexes the table only when it is below 3; others print as "?".
        std::printf("%u x %u, codec %s\n", h.width, h.height, h.codec < 3 ? kCodecs[h.codec] : "?");
        std::fputs(elements.c_str(), stdout);
        return 0;
    }
    return Usage();
}
