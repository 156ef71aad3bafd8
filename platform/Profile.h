#pragma once
// Settings files in the INI form ("[section]" lines and "key=value" lines).
//
// Rules the engine relies on: section and key names match without regard to
// ASCII case; the first matching section and key win; a missing file, section
// or key gives the default; a value is trimmed of spaces and of one pair of
// surrounding double quotes and cut to bufferBytes - 1 bytes. Writing keeps
// every other line as it was (comments included), replaces the key's line or
// adds it at the end of its section, adds the section at the end of the file,
// and creates the file when needed. Files are written whole through a temporary
// file, so a failed write leaves the old file.
//
// Paths are host paths (UTF-8). A file that does not exist under its exact name
// is looked for case-insensitively in its folder.
#include <cstddef>
#include <string>

namespace platform {

class Profile {
public:
    static std::string GetString(const std::string& section, const std::string& key, const std::string& def,
                                 const std::string& hostPath, size_t bufferBytes = 256);
    // False when the file cannot be written.
    static bool WriteString(const std::string& section, const std::string& key, const std::string& value,
                            const std::string& hostPath);

    // Decimal text to a number: leading blanks, an optional sign, then digits;
    // stops at the first other character; no digits gives 0. Wraps at 32 bits.
    static int ParseInt(const std::string& text, bool* hadDigits = nullptr);

    // Parses text of a whole file (for the registry stand-in, which shares the form).
    static std::string GetStringFromText(const std::string& text, const std::string& section, const std::string& key,
                                         const std::string& def, size_t bufferBytes, bool* found = nullptr);
};

}  // namespace platform
