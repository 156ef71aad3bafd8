#pragma once
// A shared library loaded by name through the dynamic linker's search
// (LD_LIBRARY_PATH, the cache, the system folders). A name with a '/' is a path.
#include <memory>
#include <string>

namespace platform {

class Library {
public:
    // Null when the library cannot be found or loaded.
    static std::unique_ptr<Library> Load(const std::string& name);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // The address of an exported symbol, or null.
    void* Find(const char* symbol) const;

private:
    explicit Library(void* handle) : mHandle(handle) {}
    void* mHandle;
};

}  // namespace platform
