// Fuzzes the archive index reader and lookups: the input is written as an
// archive file and opened as a data source.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/FileIo.h"
#include "resources/CFileJoin.h"
#include "tests/fuzz/FuzzScratch.h"

namespace {

const std::string& Folder() { return fuzz_scratch::Folder("archive"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = Folder() + "/DATA";
    int fd = platform::CreateFileForWrite(path);
    if (fd < 0) return 0;
    platform::WriteAll(fd, data, size);
    platform::CloseFile(fd);

    CFileJoin join;
    if (!join.Initialize((Folder() + "/").c_str(), "DATA", ".DAT")) return 0;
    std::vector<uint8_t> buf;
    // Every entry by its own name, and names around it.
    for (const CFileJoin::Entry& e : join.GetEntries()) {
        if (join.Open(e.name)) {
            buf.resize(join.GetSize() < 4096 ? join.GetSize() : 4096);
            if (!buf.empty()) join.Read(buf.data(), uint32_t(buf.size()));
        }
        uint32_t key = join.OpenMulti(e.name);
        join.GetSizeMulti(key);
        join.GetBeginOffsetMulti64(key);
        join.Open(e.name + "X");
        join.Open(e.name.substr(0, e.name.size() / 2));
    }
    join.Open("");
    join.Open("\xFF\xFF\xFF");
    join.OpenMulti("A");
    join.Close();
    return 0;
}
