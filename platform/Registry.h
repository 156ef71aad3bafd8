#pragma once
// The per-user registry stand-in: an INI file whose sections are registry keys.
//
// The file is $XDG_CONFIG_HOME/corvane/registry.ini (default
// ~/.config/corvane/registry.ini); a key "SOFTWARE\corvane" is the section of
// that name and each value a line of it. The file is UTF-8, so a player can edit
// it; values come back as Shift-JIS, the engine's text.
#include <cstddef>
#include <string>

namespace platform {

class Registry {
public:
    enum Root { kCurrentUser = 1 };

    // Reads a text value into out (cleared first). False when the file, the key
    // or the value is missing or unreadable, or the value does not fit in
    // bufferBytes with its terminator.
    static bool GetString(Root root, const std::string& subKey, const std::string& valueName, std::string& out,
                          size_t bufferBytes = 256);

    // The file in use (the override when set).
    static std::string FilePath();
    // Tests point the stand-in elsewhere; an empty path returns to the default.
    static void SetFileOverride(const std::string& hostPath);
};

}  // namespace platform
