#pragma once
// Archive packing and data-source inspection for the tools and test fixtures.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace keva_tools {

enum class ArchiveLayout { kSM2MPX10, kMGCFILE, kFJSYS };

// "SM2MPX10", "MGCFILE" or "FJSYS" (case-insensitive).
bool ParseArchiveLayout(std::string_view text, ArchiveLayout& out);
const char* ArchiveLayoutName(ArchiveLayout layout);

struct ArchiveFile {
    std::string name;  // Shift-JIS entry name with its extension
    std::vector<uint8_t> data;
};

// Builds an archive image. The entries are sorted in the lookup's
// case-insensitive order; names that do not fit the layout (12 bytes for
// "SM2MPX10", 19 for "MGCFILE"), empty names and names equal but for case fail.
bool BuildArchive(ArchiveLayout layout, std::vector<ArchiveFile> files, std::vector<uint8_t>& out,
                  std::string* error = nullptr);
bool WriteArchive(const std::string& hostPath, ArchiveLayout layout, std::vector<ArchiveFile> files,
                  std::string* error = nullptr);

// The regular files at the top of a folder (names turned into Shift-JIS).
bool CollectFolder(const std::string& hostDir, std::vector<ArchiveFile>& out, std::string* error = nullptr);
// Named files; each entry takes the file's last path component as its name.
bool CollectFiles(const std::vector<std::string>& hostPaths, std::vector<ArchiveFile>& out,
                  std::string* error = nullptr);

// A data source (folder or archive) opened like the engine opens it.
struct SourceListing {
    std::string kind;  // "folder", "SM2MPX10", "MGCFILE" or "FJSYS"
    struct Item {
        std::string name;
        uint64_t offset = 0;
        uint32_t size = 0;
    };
    std::vector<Item> items;
};
// hostPath: a folder or an archive file. Listing is in index order.
bool ListSource(const std::string& hostPath, SourceListing& out, std::string* error = nullptr);
// Reads one file of the source by name, as the engine does (default extension none).
bool ExtractFromSource(const std::string& hostPath, std::string_view name, std::vector<uint8_t>& out,
                       std::string* error = nullptr);

}  // namespace keva_tools
