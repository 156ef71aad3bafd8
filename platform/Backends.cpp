/*
 * Swaps in substitute backends and settings through the install functions and notes each kind as a
 * bit in mUsed, which tells Restore what to reset. The setters return the scope itself, so calls
 * can be chained.
 */
#include "platform/Backends.h"

namespace platform {

FakeScope& FakeScope::Use(ClockSource& clock)
{
    // Only the address is passed on, so the clock must outlive its use, up to Restore.
    install::SetClockSource(&clock);
    mUsed |= kClock;
    return *this;
}

FakeScope& FakeScope::Use(Display& display)
{
    install::SetDisplay(&display);
    mUsed |= kDisplay;
    return *this;
}

FakeScope& FakeScope::Use(InputState& input)
{
    install::SetInputState(&input);
    mUsed |= kInput;
    return *this;
}

FakeScope& FakeScope::Use(MessageBoxBackend& boxes)
{
    install::SetMessageBoxBackend(&boxes);
    mUsed |= kBoxes;
    return *this;
}

FakeScope& FakeScope::UseFakeGlyphs()
{
    install::SetFakeGlyphs(true);
    mUsed |= kGlyphs;
    return *this;
}

FakeScope& FakeScope::UseFontConfigFile(const std::string& path)
{
    install::SetFontConfigFile(path);
    mUsed |= kFontConfig;
    return *this;
}

FakeScope& FakeScope::UseRegistryFile(const std::string& hostPath)
{
    install::SetRegistryFile(hostPath);
    mUsed |= kRegistry;
    return *this;
}

void FakeScope::Restore()
{
    // Kinds not set through this scope are left alone. A backend that was installed earlier is not
    // brought back.
    if (mUsed & kClock) install::SetClockSource(nullptr);
    if (mUsed & kDisplay) install::SetDisplay(nullptr);
    if (mUsed & kInput) install::SetInputState(nullptr);
    if (mUsed & kBoxes) install::SetMessageBoxBackend(nullptr);
    if (mUsed & kGlyphs) install::SetFakeGlyphs(false);
    if (mUsed & kFontConfig) install::SetFontConfigFile("");
    if (mUsed & kRegistry) install::SetRegistryFile("");
    // With the mask cleared, a second Restore does nothing.
    mUsed = 0;
}

}  // namespace platform
