// mkarc: packs a folder (or a list of files) into an archive.
//   mkarc [--layout SM2MPX10|MGCFILE|FJSYS] OUTPUT (FOLDER | FILE...)
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/FileIo.h"
#include "tools/lib/Archive.h"

// Sorts the arguments into a layout and a list of paths, collects the input files, then writes
// them as one archive to the first path. Collecting and writing share one error string and one
// success flag, so a single exit path reports either failure with status 1; bad arguments end with
// status 2.
int main(int argc, char** argv)
{
    keva_tools::ArchiveLayout layout = keva_tools::ArchiveLayout::kFJSYS;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--layout") == 0 && i + 1 < argc) {
            if (!keva_tools::ParseArchiveLayout(argv[++i], layout)) {
                std::fprintf(stderr, "mkarc: unknown layout %s\n", argv[i]);
                return 2;
            }
        } else {
            args.push_back(argv[i]);
        }
    }
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: mkarc [--layout SM2MPX10|MGCFILE|FJSYS] OUTPUT (FOLDER | FILE...)\n");
        return 2;
    }
    std::vector<keva_tools::ArchiveFile> files;
    std::string error;
    std::vector<std::string> inputs(args.begin() + 1, args.end());
    // A lone directory is packed as a folder; with two or more inputs, CollectFiles gets the whole
    // list.
    bool ok = inputs.size() == 1 && platform::IsDirectory(inputs[0]) ? keva_tools::CollectFolder(inputs[0], files, &error)
                                                                      : keva_tools::CollectFiles(inputs, files, &error);
    if (ok) ok = keva_tools::WriteArchive(args[0], layout, std::move(files), &error);
    if (!ok) {
        std::fprintf(stderr, "mkarc: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
