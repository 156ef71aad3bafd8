#pragma once
// A registry reader bound to a root key (the current user's).
#include <string>

class CRegCtrl {
public:
    enum RootKey { kCurrentUser = 1 };

    explicit CRegCtrl(RootKey root = kCurrentUser) : mnRoot(root) {}

    // Clears out, then reads the text value (Shift-JIS) with a 256-byte buffer.
    // True only when the key could be opened and the value read.
    bool GetString(const char* subKey, const char* valueName, std::string& out);

private:
    RootKey mnRoot;
};
