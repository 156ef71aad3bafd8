// Fuzzes the INI reader and writer. The input is a settings file: every
// section and key it names is read back, then one key is written and the file
// read again: the written key must read as written and every other key as
// before.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileIo.h"
#include "platform/Profile.h"
#include "tests/fuzz/FuzzScratch.h"

namespace {

using platform::Profile;

const std::string& Path()
{
    static const std::string path = fuzz_scratch::Folder("profile") + "/TEST.INI";
    return path;
}

bool Plain(const std::string& s)
{
    if (s.empty() || s.size() > 32) return false;
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// Names of sections and keys as a naive scan finds them (the reader decides).
std::vector<std::pair<std::string, std::string>> Names(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> out;
    std::string section;
    size_t pos = 0;
    while (pos < text.size() && out.size() < 24) {
        size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? text.size() : nl + 1;
        size_t b = line.find_first_not_of(" \t");
        if (b == std::string::npos) continue;
        line = line.substr(b);
        if (line[0] == '[') {
            size_t close = line.find(']');
            section = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            out.push_back({section, ""});
            continue;
        }
        size_t eq = line.find('=');
        std::string key = line.substr(0, eq);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
        out.push_back({section, key});
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto names = Names(text);
    std::vector<std::string> before;
    for (const auto& [s, k] : names) {
        for (size_t buffer : {size_t(0), size_t(1), size_t(8), size_t(256)}) {
            const std::string v = Profile::GetStringFromText(text, s, k, "default value", buffer);
            if (v.size() + 1 > (buffer ? buffer : 1)) std::abort();
        }
        before.push_back(Profile::GetStringFromText(text, s, k, "?", 4096));
        (void)Profile::ParseInt(before.back());
    }

    // The written key: a plain name from the file when there is one.
    std::string section = "Fuzz", key = "Key";
    for (const auto& [s, k] : names) {
        if (Plain(s) && Plain(k)) {
            section = s;
            key = k;
            break;
        }
    }
    const std::string value = "written " + std::to_string(size);
    if (!platform::WriteFileAtomic(Path(), data, size)) return 0;
    if (!Profile::WriteString(section, key, value, Path())) std::abort();
    std::vector<uint8_t> after;
    if (!platform::ReadWholeFile(Path(), after)) std::abort();
    const std::string written(after.begin(), after.end());
    if (Profile::GetString(section, key, "", Path()) != value) std::abort();
    auto same = [](const std::string& a, const std::string& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            char x = a[i], y = b[i];
            if (x >= 'A' && x <= 'Z') x = char(x + 32);
            if (y >= 'A' && y <= 'Z') y = char(y + 32);
            if (x != y) return false;
        }
        return true;
    };
    for (size_t i = 0; i < names.size(); ++i) {
        const auto& [s, k] = names[i];
        if (same(s, section) && same(k, key)) continue;
        if (Profile::GetStringFromText(written, s, k, "?", 4096) != before[i]) std::abort();
    }
    return 0;
}
