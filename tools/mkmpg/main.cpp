// mkmpg: makes an MPEG-1 system stream of numbered pictures and a stepped tone.
//
//   mkmpg OUT.mpg [--size WxH] [--frames N] [--fps N] [--no-audio] [--audio-only]
//                 [--rate HZ] [--channels N] [--tone-ms MS] [--quality Q] [--gop N] [--texture A]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/FileIo.h"
#include "tools/lib/MovieMake.h"

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: mkmpg OUT.mpg [--size WxH] [--frames N] [--fps N] [--no-audio] [--audio-only]\n"
                 "             [--rate HZ] [--channels N] [--tone-ms MS] [--quality Q] [--gop N] [--texture A]\n"
                 "  pictures show their frame number as blocks; the tone steps 400/800/600/1000 Hz every tone-ms\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argv[1][0] == '-') return Usage();
    moviemake::MovieSpec spec;
    for (int i = 2; i < argc; ++i) {
        const std::string opt = argv[i];
        if (opt == "--no-audio") {
            spec.audio = false;
            continue;
        }
        if (opt == "--audio-only") {
            spec.video = false;
            continue;
        }
        if (i + 1 >= argc) return Usage();
        const char* value = argv[++i];
        if (opt == "--size") {
            if (std::sscanf(value, "%dx%d", &spec.width, &spec.height) != 2) return Usage();
        } else if (opt == "--frames") {
            spec.frames = std::atoi(value);
        } else if (opt == "--fps") {
            spec.fps = std::atoi(value);
        } else if (opt == "--rate") {
            spec.sampleRate = std::atoi(value);
        } else if (opt == "--channels") {
            spec.channels = std::atoi(value);
        } else if (opt == "--tone-ms") {
            spec.toneMs = std::atoi(value);
        } else if (opt == "--quality") {
            spec.quality = std::atoi(value);
        } else if (opt == "--gop") {
            spec.gop = std::atoi(value);
        } else if (opt == "--texture") {
            spec.texture = std::atoi(value);
        } else {
            std::fprintf(stderr, "mkmpg: unknown option %s\n", opt.c_str());
            return 2;
        }
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!moviemake::MakeMovie(spec, bytes, &error)) {
        std::fprintf(stderr, "mkmpg: %s\n", error.c_str());
        return 1;
    }
    if (!platform::WriteFileAtomic(argv[1], bytes.data(), bytes.size())) {
        std::fprintf(stderr, "mkmpg: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %s%s, %d frames at %d fps, %zu bytes\n", argv[1],
                spec.video ? (std::to_string(spec.width) + "x" + std::to_string(spec.height)).c_str() : "no pictures",
                spec.audio ? ", with sound" : "", spec.frames, spec.fps, bytes.size());
    return 0;
}
