#pragma once
// The platform's back ends and their fakes, and the one way tests select fakes.
//
//   piece               real back end                        fake for tests
//   Clock               steady clock (32-bit ms, wraps)      FakeClock, or any ClockSource
//   Display             SDL video modes and full screen      FakeDisplay
//   InputState          SDL keyboard and mouse state         FakeInputState
//   MessageBox          SDL box; stderr without a display    FakeMessageBox
//   Font                FreeType + fontconfig (+ aliases)    fixed glyphs; another fontconfig file
//   Registry            $XDG_CONFIG_HOME/<folder>/registry.ini   a file of the test's
//   SoundDevice         SDL audio (OpenOutput)               CreateManual: mixed when the test pulls
//   Presenter           SDL window surface or renderer       RecordingPresenter, handed in
//   Window, MessageQueue, Cursor   SDL video                 SDL's "dummy" driver (headless runs)
//   SingleInstance      flock + Unix socket                  a lock folder of the test's
//   Library             dlopen by name                       a path to a stand-in library
//
// The pieces whose back end is process-wide (the first six) are replaced
// through a FakeScope; the others are chosen where they are made. The fakes
// themselves stay declared beside their pieces.
//
//   platform::FakeClock clock;
//   platform::FakeMessageBox boxes;
//   platform::FakeScope fakes;
//   fakes.Use(clock).Use(boxes);   // until fakes.Restore() or its end
//
// Main thread only; the fakes are not owned and must outlive the scope's use.
#include <cstdint>
#include <string>

#include "platform/Clock.h"
#include "platform/Display.h"
#include "platform/InputState.h"
#include "platform/MessageBox.h"

namespace platform {

class FakeScope {
public:
    FakeScope() = default;
    // Restores what it replaced.
    ~FakeScope() { Restore(); }
    FakeScope(const FakeScope&) = delete;
    FakeScope& operator=(const FakeScope&) = delete;

    FakeScope& Use(ClockSource& clock);
    FakeScope& Use(Display& display);
    FakeScope& Use(InputState& input);
    FakeScope& Use(MessageBoxBackend& boxes);
    // Fonts made from now on draw fixed fake glyphs (fonts already made keep theirs).
    FakeScope& UseFakeGlyphs();
    // Later font requests use this fontconfig file (plus nothing else) instead of
    // the system's configuration; the font cache is dropped.
    FakeScope& UseFontConfigFile(const std::string& path);
    // The registry stand-in reads this file, whatever its folder.
    FakeScope& UseRegistryFile(const std::string& hostPath);

    // Puts the real back end in place of every fake this scope installed (not
    // an earlier scope's fake). A second call does nothing.
    void Restore();

private:
    enum : uint32_t {
        kClock = 1u << 0,
        kDisplay = 1u << 1,
        kInput = 1u << 2,
        kBoxes = 1u << 3,
        kGlyphs = 1u << 4,
        kFontConfig = 1u << 5,
        kRegistry = 1u << 6,
    };
    uint32_t mUsed = 0;
};

// The installers behind FakeScope; each piece defines its own. Null or empty
// returns to the real back end.
namespace install {
void SetClockSource(ClockSource* source);
void SetDisplay(Display* display);
void SetInputState(InputState* state);
void SetMessageBoxBackend(MessageBoxBackend* backend);
void SetFakeGlyphs(bool fake);
void SetFontConfigFile(const std::string& path);
void SetRegistryFile(const std::string& hostPath);
}  // namespace install

}  // namespace platform
