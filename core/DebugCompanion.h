#pragma once
// The optional debug companion library "libZRDebug.so".
//
// The main window loads it at the end of its creation and releases it first
// when its window is destroyed. Every report looks its export up at the moment
// of the call, in the library of the services in force (Services::
// FindDebugExport): a missing library or export means no call, and results are
// ignored. Arguments are 32-bit values except texts and pixel addresses.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Library.h"

namespace debugcompanion {

// The library name handed to the dynamic linker. Tests may point it at a path.
const std::string& LibraryName();
void SetLibraryName(const std::string& name);

// Loads the library (null when it is not found) and calls ZRDInitialize with
// `window`, a window number or 0.
std::unique_ptr<platform::Library> Load(uint32_t window);
// Calls ZRDRelease and frees the library; nothing for null.
void Release(std::unique_ptr<platform::Library>& library);

void OnSnrFileChange(const char* fileName);
void OnSnrCmdChange(int32_t position);
void OnUpdateValue(int32_t index, int32_t value);
void OnLayOverlap();
void OnUpdateLayImage(int32_t page, int32_t layer, const char* imageName, int32_t width, int32_t height,
                      const void* pixels);
void OnUpdateLayDrawPos(int32_t page, int32_t layer, int32_t x, int32_t y, int32_t z);
void OnUpdateLayDrawSize(int32_t page, int32_t layer, int32_t width, int32_t height);
void OnUpdateLayColor(int32_t page, int32_t layer, uint32_t argb);
void OnUpdateLayBlend(int32_t page, int32_t layer, int32_t blend);
void OnUpdateLayAnti(int32_t page, int32_t layer, int32_t smoothing);
void OnUpdateLayActListNo(int32_t page, int32_t layer, int32_t animation);
void OnUpdateLayCamera(int32_t page, int32_t layer, int32_t camera);
void OnUpdateLayCamBill(int32_t page, int32_t layer, int32_t billboard);
void OnUpdateLayCamXYRate(int32_t page, int32_t layer, float rate);
void OnUpdateLayCamWRate(int32_t page, int32_t layer, float rate);

}  // namespace debugcompanion
