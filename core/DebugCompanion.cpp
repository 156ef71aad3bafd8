/*
 * Forwards engine events to exports of a library loaded at run time. Load and Release look up
 * their two exports in the library object they hold, while the On... functions go through one
 * template that asks the services in force. A report therefore reaches a library only once the
 * services can find its exports, not merely because Load returned one.
 */
#include "core/DebugCompanion.h"

#include "core/Services.h"
#include "platform/Library.h"

namespace debugcompanion {

namespace {

std::string& Name()
{
    // Built on first call, so the name is ready even for a caller that runs during static
    // initialization.
    static std::string name = "libZRDebug.so";
    return name;
}

// Calls the export of the loaded library, looked up now, with the report's own
// argument types; nothing when either is missing.
template <typename... Args>
void Report(const char* symbol, Args... args)
{
    // The cast takes its signature from the deduced argument types, unchecked by the compiler:
    // changing a wrapper's parameter type changes the call the export receives. A float stays a
    // float here, with no promotion to double.
    if (auto f = reinterpret_cast<void (*)(Args...)>(GetServices().FindDebugExport(symbol))) f(args...);
}

}  // namespace

const std::string& LibraryName() { return Name(); }
// Affects later Load calls only; a library already loaded stays as it is.
void SetLibraryName(const std::string& name) { Name() = name; }

std::unique_ptr<platform::Library> Load(uint32_t window)
{
    std::unique_ptr<platform::Library> library = platform::Library::Load(Name());
    if (!library) return nullptr;
    // A library without this export is still returned and kept.
    if (auto init = reinterpret_cast<void (*)(uint32_t)>(library->Find("ZRDInitialize"))) init(window);
    return library;
}

void Release(std::unique_ptr<platform::Library>& library)
{
    if (!library) return;
    // Must run before the reset, which gives up the library holding this function's code.
    if (auto release = reinterpret_cast<void (*)()>(library->Find("ZRDRelease"))) release();
    library.reset();
}

// A null name reaches the export as an empty string.
void OnSnrFileChange(const char* fileName) { Report("ZRDOnSnrFileChange", fileName ? fileName : ""); }
void OnSnrCmdChange(int32_t position) { Report("ZRDOnSnrCmdChange", position); }
void OnUpdateValue(int32_t index, int32_t value) { Report("ZRDOnUpdateValue", index, value); }
void OnLayOverlap() { Report("ZRDOnLayOverlap"); }
void OnUpdateLayImage(int32_t page, int32_t layer, const char* imageName, int32_t width, int32_t height,
                      const void* pixels)
{
    // Only the name is replaced when null; the pixel address is passed on unchanged, null
    // included.
    Report("ZRDOnUpdateLayImage", page, layer, imageName ? imageName : "", width, height, pixels);
}
void OnUpdateLayDrawPos(int32_t page, int32_t layer, int32_t x, int32_t y, int32_t z)
{
    Report("ZRDOnUpdateLayDrawPos", page, layer, x, y, z);
}
void OnUpdateLayDrawSize(int32_t page, int32_t layer, int32_t width, int32_t height)
{
    Report("ZRDOnUpdateLayDrawSize", page, layer, width, height);
}
void OnUpdateLayColor(int32_t page, int32_t layer, uint32_t argb) { Report("ZRDOnUpdateLayColor", page, layer, argb); }
void OnUpdateLayBlend(int32_t page, int32_t layer, int32_t blend) { Report("ZRDOnUpdateLayBlend", page, layer, blend); }
void OnUpdateLayAnti(int32_t page, int32_t layer, int32_t smoothing)
{
    Report("ZRDOnUpdateLayAnti", page, layer, smoothing);
}
void OnUpdateLayActListNo(int32_t page, int32_t layer, int32_t animation)
{
    Report("ZRDOnUpdateLayActListNo", page, layer, animation);
}
void OnUpdateLayCamera(int32_t page, int32_t layer, int32_t camera)
{
    Report("ZRDOnUpdateLayCamera", page, layer, camera);
}
void OnUpdateLayCamBill(int32_t page, int32_t layer, int32_t billboard)
{
    Report("ZRDOnUpdateLayCamBill", page, layer, billboard);
}
void OnUpdateLayCamXYRate(int32_t page, int32_t layer, float rate)
{
    Report("ZRDOnUpdateLayCamXYRate", page, layer, rate);
}
void OnUpdateLayCamWRate(int32_t page, int32_t layer, float rate)
{
    Report("ZRDOnUpdateLayCamWRate", page, layer, rate);
}

}  // namespace debugcompanion
