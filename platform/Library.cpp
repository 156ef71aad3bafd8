/*
 * Wraps dlopen, dlsym and dlclose so that one object owns each loaded handle.
 */
#include "platform/Library.h"

#include <dlfcn.h>

#include <new>

namespace platform {

std::unique_ptr<Library> Library::Load(const std::string& name)
{
    if (name.empty()) return nullptr;
    void* h = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) return nullptr;
    std::unique_ptr<Library> lib(new (std::nothrow) Library(h));
    // No object took the handle, so it is closed here.
    if (!lib) ::dlclose(h);
    return lib;
}

// Addresses got from Find must not be used after this.
Library::~Library()
{
    if (mHandle) ::dlclose(mHandle);
}

void* Library::Find(const char* symbol) const
{
    if (!mHandle || !symbol) return nullptr;
    return ::dlsym(mHandle, symbol);
}

}  // namespace platform
