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

// Returns 2 so that a caller can print the help and leave with the bad-options status in one
// statement; 1 is kept for a movie that cannot be made or written.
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
    // The output name must come first: a leading '-' there means an option stands in its place.
    // The count is tested first, since argv[1] is null when no argument is given.
    if (argc < 2 || argv[1][0] == '-') return Usage();
    moviemake::MovieRecipe recipe;
    for (int i = 2; i < argc; ++i) {
        const std::string opt = argv[i];
        // The two switches take no value, so they are handled before the value check and may stand
        // last on the line.
        if (opt == "--no-audio") {
            recipe.audio = false;
            continue;
        }
        if (opt == "--audio-only") {
            recipe.video = false;
            continue;
        }
        // From here each option uses up two arguments: with "--fps 25 --gop 12", i goes from 2 to
        // 3 for "25", and the loop steps on to 4. A repeated option overwrites the earlier value.
        if (i + 1 >= argc) return Usage();
        const char* value = argv[++i];
        if (opt == "--size") {
            // Both numbers are needed: "320x240" converts two, "320" only one and ends in the
            // usage text.
            if (std::sscanf(value, "%dx%d", &recipe.width, &recipe.height) != 2) return Usage();
        } else if (opt == "--frames") {
            recipe.frames = std::atoi(value);
        } else if (opt == "--fps") {
            recipe.fps = std::atoi(value);
        } else if (opt == "--rate") {
            recipe.sampleRate = std::atoi(value);
        } else if (opt == "--channels") {
            recipe.channels = std::atoi(value);
        } else if (opt == "--tone-ms") {
            recipe.toneMs = std::atoi(value);
        } else if (opt == "--quality") {
            recipe.quality = std::atoi(value);
        } else if (opt == "--gop") {
            recipe.gop = std::atoi(value);
        } else if (opt == "--texture") {
            recipe.texture = std::atoi(value);
        } else {
            std::fprintf(stderr, "mkmpg: unknown option %s\n", opt.c_str());
            return 2;
        }
    }
    std::vector<uint8_t> bytes;
    std::string error;
    // The whole movie is built in memory first, so a failure here leaves an existing output file
    // untouched.
    if (!moviemake::MakeMovie(recipe, bytes, &error)) {
        std::fprintf(stderr, "mkmpg: %s\n", error.c_str());
        return 1;
    }
    if (!platform::WriteFileAtomic(argv[1], bytes.data(), bytes.size())) {
        std::fprintf(stderr, "mkmpg: cannot write %s\n", argv[1]);
        return 1;
    }
    // The joined size string is a temporary that lives until the end of this statement, so its
    // c_str() stays valid for the call.
    std::printf("%s: %s%s, %d frames at %d fps, %zu bytes\n", argv[1],
                recipe.video ? (std::to_string(recipe.width) + "x" + std::to_string(recipe.height)).c_str() : "no pictures",
                recipe.audio ? ", with sound" : "", recipe.frames, recipe.fps, bytes.size());
    return 0;
}
