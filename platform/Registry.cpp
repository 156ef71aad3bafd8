/*
 * Looks up one text value in a per-user INI file. Each GetString call works out the path, reads
 * the whole file afresh and converts names to UTF-8 and the value back to Shift-JIS, so an edit to
 * the file shows at the next call.
 */
#include "platform/Registry.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/Backends.h"
#include "platform/FileIo.h"
#include "platform/Profile.h"
#include "platform/Sjis.h"

namespace platform {

namespace {
std::string gTestFile;
}

void install::SetRegistryFile(const std::string& hostPath) { gTestFile = hostPath; }

std::string Registry::FilePath() const
{
    if (!gTestFile.empty()) return gTestFile;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // A relative XDG_CONFIG_HOME is ignored, as if it were not set.
    if (config && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) return std::string();
        base = std::string(home) + "/.config";
    }
    return base + "/" + mFolder + "/registry.ini";
}

bool Registry::GetString(Root root, const std::string& subKey, const std::string& valueName, std::string& out,
                         size_t bufferBytes) const
{
    out.clear();
    if (root != kCurrentUser) return false;
    std::string path = FilePath();
    if (path.empty()) return false;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) return false;
    std::string text(bytes.begin(), bytes.end());
    // Section and key names are matched as the engine gives them (Shift-JIS of
    // ASCII is ASCII); the file itself is UTF-8.
    bool found = false;
    // The huge limit keeps Profile from cutting the value, so the check below sees its true
    // length.
    std::string value = Profile::GetStringFromText(text, SjisToUtf8(subKey), SjisToUtf8(valueName), "",
                                                   static_cast<size_t>(-1), &found);
    if (!found) return false;
    std::string sjis = Utf8ToSjis(value);
    // Measured after conversion, with the terminator: 256 allows 255 bytes. A longer value fails
    // and out stays empty.
    if (sjis.size() + 1 > bufferBytes) return false;
    out = sjis;
    return true;
}

}  // namespace platform
