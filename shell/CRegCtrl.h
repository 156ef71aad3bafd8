#pragma once
// A registry reader bound to a root key (the current user's) and the vendor
// folder of the registry stand-in (the game table's).
#include <string>
#include <utility>

class CRegCtrl {
public:
    enum RootKey { kCurrentUser = 1 };

    CRegCtrl(RootKey root, std::string folder) : mnRoot(root), mFolder(std::move(folder)) {}

    // Clears out, then reads the text value (Shift-JIS) with a 256-byte buffer.
    // True only when the key could be opened and the value read.
    bool GetString(const char* subKey, const char* valueName, std::string& out);

private:
    RootKey mnRoot;
    std::string mFolder;
};
