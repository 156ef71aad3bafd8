#pragma once
// The per-user registry stand-in: an INI file whose sections are registry keys.
//
// The file of a vendor folder (the game table names it) is
// $XDG_CONFIG_HOME/<folder>/registry.ini (default ~/.config/<folder>/...); a key
// such as "SOFTWARE\<vendor>" is the section of that name and each value a line
// of it. The file is UTF-8, so a player can edit it; values come back as
// Shift-JIS, the engine's text. Tests point it at a file of their own
// (platform/Backends.h).
#include <cstddef>
#include <string>
#include <utility>

namespace platform {

class Registry {
public:
    enum Root { kCurrentUser = 1 };

    explicit Registry(std::string folder) : mFolder(std::move(folder)) {}

    // Reads a text value into out (cleared first). False when the file, the key
    // or the value is missing or unreadable, or the value does not fit in
    // bufferBytes with its terminator.
    bool GetString(Root root, const std::string& subKey, const std::string& valueName, std::string& out,
                   size_t bufferBytes = 256) const;

    // The file in use (a test's file when one is installed); "" when neither
    // XDG_CONFIG_HOME nor HOME names a folder.
    std::string FilePath() const;

private:
    std::string mFolder;
};

}  // namespace platform
