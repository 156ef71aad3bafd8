#include "core/DebugCompanion.h"

#include "core/Services.h"
#include "platform/Library.h"

namespace debugcompanion {

namespace {

std::string& Name()
{
    static std::string name = "libZRDebug.so";
    return name;
}

// The export of the loaded library, looked up now; null when either is missing.
template <typename Fn>
Fn Export(const char* symbol)
{
    return reinterpret_cast<Fn>(GetServices().FindDebugExport(symbol));
}

}  // namespace

const std::string& LibraryName() { return Name(); }
void SetLibraryName(const std::string& name) { Name() = name; }

std::unique_ptr<platform::Library> Load(uint32_t window)
{
    std::unique_ptr<platform::Library> library = platform::Library::Load(Name());
    if (!library) return nullptr;
    if (auto init = reinterpret_cast<void (*)(uint32_t)>(library->Find("ZRDInitialize"))) init(window);
    return library;
}

void Release(std::unique_ptr<platform::Library>& library)
{
    if (!library) return;
    if (auto release = reinterpret_cast<void (*)()>(library->Find("ZRDRelease"))) release();
    library.reset();
}

void OnSnrFileChange(const char* fileName)
{
    if (auto f = Export<void (*)(const char*)>("ZRDOnSnrFileChange")) f(fileName ? fileName : "");
}
void OnSnrCmdChange(int32_t position)
{
    if (auto f = Export<void (*)(int32_t)>("ZRDOnSnrCmdChange")) f(position);
}
void OnUpdateValue(int32_t index, int32_t value)
{
    if (auto f = Export<void (*)(int32_t, int32_t)>("ZRDOnUpdateValue")) f(index, value);
}
void OnLayOverlap()
{
    if (auto f = Export<void (*)()>("ZRDOnLayOverlap")) f();
}
void OnUpdateLayImage(int32_t page, int32_t layer, const char* imageName, int32_t width, int32_t height,
                      const void* pixels)
{
    if (auto f = Export<void (*)(int32_t, int32_t, const char*, int32_t, int32_t, const void*)>(
            "ZRDOnUpdateLayImage"))
        f(page, layer, imageName ? imageName : "", width, height, pixels);
}
void OnUpdateLayDrawPos(int32_t page, int32_t layer, int32_t x, int32_t y, int32_t z)
{
    if (auto f = Export<void (*)(int32_t, int32_t, int32_t, int32_t, int32_t)>("ZRDOnUpdateLayDrawPos"))
        f(page, layer, x, y, z);
}
void OnUpdateLayDrawSize(int32_t page, int32_t layer, int32_t width, int32_t height)
{
    if (auto f = Export<void (*)(int32_t, int32_t, int32_t, int32_t)>("ZRDOnUpdateLayDrawSize"))
        f(page, layer, width, height);
}
void OnUpdateLayColor(int32_t page, int32_t layer, uint32_t argb)
{
    if (auto f = Export<void (*)(int32_t, int32_t, uint32_t)>("ZRDOnUpdateLayColor")) f(page, layer, argb);
}
void OnUpdateLayBlend(int32_t page, int32_t layer, int32_t blend)
{
    if (auto f = Export<void (*)(int32_t, int32_t, int32_t)>("ZRDOnUpdateLayBlend")) f(page, layer, blend);
}
void OnUpdateLayAnti(int32_t page, int32_t layer, int32_t smoothing)
{
    if (auto f = Export<void (*)(int32_t, int32_t, int32_t)>("ZRDOnUpdateLayAnti")) f(page, layer, smoothing);
}
void OnUpdateLayActListNo(int32_t page, int32_t layer, int32_t animation)
{
    if (auto f = Export<void (*)(int32_t, int32_t, int32_t)>("ZRDOnUpdateLayActListNo")) f(page, layer, animation);
}
void OnUpdateLayCamera(int32_t page, int32_t layer, int32_t camera)
{
    if (auto f = Export<void (*)(int32_t, int32_t, int32_t)>("ZRDOnUpdateLayCamera")) f(page, layer, camera);
}
void OnUpdateLayCamBill(int32_t page, int32_t layer, int32_t billboard)
{
    if (auto f = Export<void (*)(int32_t, int32_t, int32_t)>("ZRDOnUpdateLayCamBill")) f(page, layer, billboard);
}
void OnUpdateLayCamXYRate(int32_t page, int32_t layer, float rate)
{
    if (auto f = Export<void (*)(int32_t, int32_t, float)>("ZRDOnUpdateLayCamXYRate")) f(page, layer, rate);
}
void OnUpdateLayCamWRate(int32_t page, int32_t layer, float rate)
{
    if (auto f = Export<void (*)(int32_t, int32_t, float)>("ZRDOnUpdateLayCamWRate")) f(page, layer, rate);
}

}  // namespace debugcompanion
