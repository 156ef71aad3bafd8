/*
 * Reads and rewrites INI text line by line, keeping no state between calls: each GetString or
 * WriteString reads the file again. Both go through ReadText and SplitLines, then test a line with
 * SectionName first and KeyValue second. Because reader and writer share these helpers, they agree
 * on which line holds a key. The writer builds the full new text in memory before handing it to
 * WriteFileAtomic.
 */
#include "platform/Profile.h"

#include <cstdint>
#include <vector>

#include "platform/FileIo.h"

namespace platform {

namespace {

bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        // Only A to Z are folded, so bytes of 128 and up must match exactly and the locale plays
        // no part.
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

std::string Trim(const std::string& s)
{
    // b and e bound a half-open range, so an all-blank string ends with b == e and gives an empty
    // result.
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

struct Line {
    std::string text;  // without the line ending
};

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    // A final newline adds no empty last line: "a\r\n\nb\n" gives "a", "", "b". WriteString relies
    // on this, since it ends each line itself and would otherwise add a blank line on each write.
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    return lines;
}

// "[name]" -> name; false for other lines.
bool SectionName(const std::string& line, std::string& name)
{
    std::string t = Trim(line);
    if (t.size() < 2 || t[0] != '[') return false;
    // Text after the bracket is ignored, so "[ Video ] x" names the section "Video".
    size_t close = t.find(']');
    if (close == std::string::npos) return false;
    name = Trim(t.substr(1, close - 1));
    return true;
}

// "key=value" -> key, value; false for lines without '=' and comments.
bool KeyValue(const std::string& line, std::string& key, std::string& value)
{
    std::string t = Trim(line);
    if (t.empty() || t[0] == ';') return false;
    // The first '=' splits, so "a=b=c" gives key "a" and value "b=c".
    size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    return true;
}

std::string ResolvePath(const std::string& hostPath)
{
    if (FileExists(hostPath)) return hostPath;
    size_t slash = hostPath.rfind('/');
    std::string dir = slash == std::string::npos ? "." : hostPath.substr(0, slash);
    std::string name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
    // "/x.ini" has its slash at 0, which leaves an empty folder name that must mean the root.
    if (dir.empty()) dir = "/";
    std::string found = FindFileNoCase(dir, name);
    // With no match the given path comes back, so WriteString creates the file under that name.
    return found.empty() ? hostPath : found;
}

bool ReadText(const std::string& hostPath, std::string& text)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(ResolvePath(hostPath), bytes)) return false;
    text.assign(bytes.begin(), bytes.end());
    return true;
}

}  // namespace

int Profile::ParseInt(const std::string& text, bool* hadDigits)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    uint32_t v = 0;
    bool digits = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // Unsigned arithmetic lets a long number wrap, where signed overflow would be undefined:
        // "4294967295" gives -1.
        v = v * 10u + uint32_t(text[i] - '0');
        digits = true;
        ++i;
    }
    if (hadDigits) *hadDigits = digits;
    if (negative) v = 0u - v;
    return static_cast<int>(v);
}

std::string Profile::GetStringFromText(const std::string& text, const std::string& section, const std::string& key,
                                       const std::string& def, size_t bufferBytes, bool* found)
{
    if (found) *found = false;
    std::string result = def;
    bool inSection = false;
    bool sectionSeen = false;
    for (const std::string& line : SplitLines(text)) {
        std::string name, k, v;
        if (SectionName(line, name)) {
            if (inSection) break;  // only the first matching section counts
            inSection = !sectionSeen && EqualNoCase(name, section);
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        if (inSection && KeyValue(line, k, v) && EqualNoCase(k, key)) {
            // Blanks were trimmed before the quotes come off, so blanks inside the quotes survive.
            // A lone quote is too short to be a pair and stays.
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
            result = v;
            if (found) *found = true;
            break;
        }
    }
    // Zero must be caught first, since bufferBytes - 1 would wrap to the largest size_t and cut
    // nothing. The default is cut like a found value.
    if (bufferBytes == 0) return std::string();
    if (result.size() > bufferBytes - 1) result.resize(bufferBytes - 1);
    return result;
}

std::string Profile::GetString(const std::string& section, const std::string& key, const std::string& def,
                               const std::string& hostPath, size_t bufferBytes)
{
    std::string text;
    if (!ReadText(hostPath, text)) {
        std::string d = def;
        if (bufferBytes == 0) return std::string();
        if (d.size() > bufferBytes - 1) d.resize(bufferBytes - 1);
        return d;
    }
    return GetStringFromText(text, section, key, def, bufferBytes);
}

bool Profile::WriteString(const std::string& section, const std::string& key, const std::string& value,
                          const std::string& hostPath)
{
    std::string path = ResolvePath(hostPath);
    std::string text;
    ReadText(path, text);  // a missing file starts empty
    // One "\r\n" anywhere selects that ending for all lines written; a new file gets "\n".
    const std::string eol = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    std::vector<std::string> lines = SplitLines(text);
    const std::string entry = key + "=" + value;

    int sectionLine = -1;
    int lastInSection = -1;  // last non-blank line of the section
    int keyLine = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string name, k, v;
        if (SectionName(lines[i], name)) {
            if (sectionLine >= 0) break;
            if (EqualNoCase(name, section)) {
                sectionLine = int(i);
                lastInSection = int(i);
            }
            continue;
        }
        if (sectionLine < 0) continue;
        if (!Trim(lines[i]).empty()) lastInSection = int(i);
        if (KeyValue(lines[i], k, v) && EqualNoCase(k, key)) {
            keyLine = int(i);
            break;
        }
    }
    if (keyLine >= 0) {
        lines[size_t(keyLine)] = entry;
    } else if (sectionLine >= 0) {
        // With "[a]", "x=1", "", "[b]" lastInSection is 1, so the entry goes in at index 2, ahead
        // of the blank line between the sections.
        lines.insert(lines.begin() + lastInSection + 1, entry);
    } else {
        if (!lines.empty() && !Trim(lines.back()).empty()) lines.push_back("");
        lines.push_back("[" + section + "]");
        lines.push_back(entry);
    }
    std::string out;
    for (const std::string& l : lines) out += l + eol;
    return WriteFileAtomic(path, out.data(), out.size());
}

}  // namespace platform
