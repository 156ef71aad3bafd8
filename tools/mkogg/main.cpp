// mkogg: synthesises a sound from segments and writes it as Ogg Vorbis.
//
//   mkogg OUT.ogg [--rate HZ] [--channels N] [--quality Q] SEGMENT...
//   segments: sine:HZ:SECONDS[:AMP]  sinef:HZ:FRAMES[:AMP]  silence:SECONDS  noise:SECONDS[:AMP]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/FileIo.h"
#include "tools/lib/OggMake.h"

// Builds a sound in memory by appending segments to one PCM buffer, then encodes the buffer and
// writes it. Options must stand between the output name and the first segment, since they set the
// format the segments are appended under. Bad arguments or segments give status 2, failed encoding
// or writing gives 1.
int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: mkogg OUT.ogg [--rate HZ] [--channels N] [--quality Q] SEGMENT...\n"
                     "  SEGMENT: sine:HZ:SECONDS[:AMP] sinef:HZ:FRAMES[:AMP] silence:SECONDS noise:SECONDS[:AMP]\n");
        return 2;
    }
    oggmake::Pcm pcm;
    float quality = 0.4f;
    int first = 2;
    // Options are read as pairs until an argument lacks the leading "--". With "OUT.ogg --rate
    // 22050 sine:440:1", first moves from 2 to 4, which is the segment.
    for (; first + 1 < argc && std::strncmp(argv[first], "--", 2) == 0; first += 2) {
        const std::string opt = argv[first];
        const char* value = argv[first + 1];
        if (opt == "--rate") pcm.rate = std::atoi(value);
        else if (opt == "--channels") pcm.channels = std::atoi(value);
        else if (opt == "--quality") quality = float(std::atof(value));
        else {
            std::fprintf(stderr, "mkogg: unknown option %s\n", opt.c_str());
            return 2;
        }
    }
    // Checked before the first AppendSegment call, which already works on this pcm. Text that atoi
    // reads as 0 fails here too.
    if (pcm.channels < 1 || pcm.channels > 2 || pcm.rate < 8000 || pcm.rate > 192000) {
        std::fprintf(stderr, "mkogg: channels must be 1 or 2, rate 8000-192000\n");
        return 2;
    }
    // Command-line order is the order of appending; a bad segment ends the run before an output
    // file is written.
    for (int i = first; i < argc; ++i) {
        std::string error;
        if (!oggmake::AppendSegment(pcm, argv[i], &error)) {
            std::fprintf(stderr, "mkogg: %s\n", error.c_str());
            return 2;
        }
    }
    std::vector<uint8_t> ogg;
    if (!oggmake::Encode(pcm, ogg, quality)) {
        std::fprintf(stderr, "mkogg: encoding failed (no samples?)\n");
        return 1;
    }
    if (!platform::WriteFileAtomic(argv[1], ogg.data(), ogg.size())) {
        std::fprintf(stderr, "mkogg: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %zu frames, %d Hz, %d channel(s), %zu bytes\n", argv[1], pcm.Frames(), pcm.rate, pcm.channels,
                ogg.size());
    return 0;
}
