// snrasm: the scenario assembler and disassembler.
//   snrasm asm SOURCE.txt -o FILE.MSD [--scramble] [--listing LIST.txt] [--damage KIND]
//   snrasm disasm FILE.MSD [-o SOURCE.txt]
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/FileIo.h"
#include "tools/lib/SnrAsm.h"

namespace {

// Converts between scenario text and compiled files, with the input read whole and the output
// written whole. The asm path assembles, optionally swaps the result for a damaged copy, writes it
// and then writes a listing if one was asked for; the disasm path sends its text to a file or to
// standard output. Wrong usage returns 2, which main passes on as the exit status, while failures
// in the work itself return 1.
int Usage()
{
    std::fprintf(stderr,
                 "usage: snrasm asm SOURCE -o OUTPUT [--scramble] [--listing FILE] [--damage KIND]\n"
                 "       snrasm disasm INPUT [-o OUTPUT]\n"
                 "damage kinds: truncate-header label-count-past-end load-count-past-end label-past-end\n"
                 "              label-off-boundary param-length-past-end expr-unterminated\n"
                 "              string-unterminated truncate-stream bad-magic\n");
    return 2;
}

// An empty path selects standard output, which is how disasm behaves without -o. The listing call
// never gets there with an empty path, as main tests for that first.
bool WriteText(const std::string& path, const std::string& text)
{
    if (path.empty()) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return true;
    }
    return platform::WriteFileAtomic(path, text.data(), text.size());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return Usage();
    std::string mode = argv[1], input = argv[2], output, listing, damageName;
    bool scramble = false;
    for (int i = 3; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-o" && i + 1 < argc) output = argv[++i];
        else if (a == "--listing" && i + 1 < argc) listing = argv[++i];
        else if (a == "--damage" && i + 1 < argc) damageName = argv[++i];
        else if (a == "--scramble") scramble = true;
        else return Usage();
    }
    std::vector<uint8_t> in;
    // The input is read before the mode is looked at, so an unreadable file is reported even when
    // the mode is unknown.
    if (!platform::ReadWholeFile(input, in)) {
        std::fprintf(stderr, "snrasm: cannot read %s\n", input.c_str());
        return 1;
    }
    if (mode == "asm") {
        if (output.empty()) return Usage();
        std::string source(in.begin(), in.end());
        snrasm::AsmOptions options;
        options.forceScramble = scramble;
        snrasm::AsmResult r = snrasm::Assemble(source, options);
        if (!r.ok) {
            std::fprintf(stderr, "%s: %s", input.c_str(), r.ErrorText().c_str());
            return 1;
        }
        // A copy, so that r stays intact: MakeDamaged reads the good assembly from r while it
        // fills bytes, and the listing below still describes the undamaged file.
        std::vector<uint8_t> bytes = r.bytes;
        if (!damageName.empty()) {
            snrasm::Damage d;
            if (!snrasm::DamageByName(damageName, &d)) return Usage();
            if (!snrasm::MakeDamaged(r, d, bytes)) {
                std::fprintf(stderr, "snrasm: the source has nothing for damage %s\n", damageName.c_str());
                return 1;
            }
        }
        if (!platform::WriteFileAtomic(output, bytes.data(), bytes.size())) {
            std::fprintf(stderr, "snrasm: cannot write %s\n", output.c_str());
            return 1;
        }
        // Comes after the output is written, so a listing that fails gives status 1 but leaves the
        // compiled file in place.
        if (!listing.empty() && !WriteText(listing, r.Listing(source))) return 1;
        return 0;
    }
    if (mode == "disasm") {
        std::string text, error;
        if (!snrasm::Disassemble(in, text, error)) {
            std::fprintf(stderr, "%s: %s\n", input.c_str(), error.c_str());
            return 1;
        }
        return WriteText(output, text) ? 0 : 1;
    }
    return Usage();
}
