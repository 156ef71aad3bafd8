// The presenters against a real X display, run by scripts/xvfb-check under
// Xvfb (skipped in the headless suite). A display without a GPU is where the
// rectangle path's choice of surface shows: a GL texture behind the window
// surface means software GL, with its worker threads, on every present.
//
// Each run prints one line for the record (never compared with a time):
//   KEVA-PRESENT <path> start <ms> present <median ms> threads +<n> rss <MB>
// and a marker for the script's screenshot (as tests/shell/FrameXvfbTest.cpp):
//   KEVA-READY <name> <x> <y> <hex colour>
// The picture's alpha bytes are 0 (as "AlphaFlip" leaves them): the window
// must show the colours all the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Presenter.h"
#include "platform/Window.h"

namespace {

// The script asks for the X11 video driver on its Xvfb display; every other
// run (the headless suite, a plain run on a desktop) skips these checks.
bool OnDisplay()
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return std::getenv("DISPLAY") && driver && std::string(driver) == "x11";
}

// A field of /proc/self/status ("Threads", "VmRSS"), 0 when it is not there.
long StatusField(const std::string& name)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, name.size() + 1, name + ":") == 0) return std::atol(line.c_str() + name.size() + 1);
    return 0;
}

double MsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

struct Cost {
    double startMs = 0;    // presenter made and the first whole frame shown
    double presentMs = 0;  // median of the whole-frame presents
    long threads = 0;      // threads added since the window was made
    long rssMb = 0;
};

constexpr uint32_t kBase = 0x00203040u, kLine = 0x00FF0000u;

// Shows 200 whole frames of a changing picture through one path, then keeps
// the picture up for the screenshot.
Cost Measure(bool renderer, platform::Window* window)
{
    Cost c;
    std::vector<uint32_t> picture(800 * 600, kBase);
    const long threads0 = StatusField("Threads");
    const auto t0 = std::chrono::steady_clock::now();
    auto p = renderer ? platform::Presenter::CreateRendererPresenter(window)
                      : platform::Presenter::CreateRectPresenter(window);
    if (!p || !p->PresentFrame(picture.data(), 800, 600)) return c;
    c.startMs = MsSince(t0);
    std::vector<double> each;
    for (int i = 0; i < 200; ++i) {
        std::fill(picture.begin() + (i % 600) * 800, picture.begin() + (i % 600 + 1) * 800, kLine);
        const auto t = std::chrono::steady_clock::now();
        EXPECT_TRUE(p->PresentFrame(picture.data(), 800, 600));
        each.push_back(MsSince(t));
    }
    std::nth_element(each.begin(), each.begin() + each.size() / 2, each.end());
    c.presentMs = each[each.size() / 2];
    c.threads = StatusField("Threads") - threads0;
    c.rssMb = StatusField("VmRSS") / 1024;

    const platform::Rect client = window->GetClientRect();
    const std::string tag = renderer ? "renderer" : "rects";
    std::printf("KEVA-READY %s-alpha0 %d %d %06X\n", tag.c_str(), client.left + 400, client.top + 400, kBase);
    std::printf("KEVA-READY %s-alpha0-line %d %d %06X\n", tag.c_str(), client.left + 400, client.top + 100,
                kLine);
    std::fflush(stdout);
    for (int i = 0; i < 75; ++i) {  // three seconds of screenshot time
        p->PresentFrame(picture.data(), 800, 600);
        platform::SleepMs(40);
    }
    return c;
}

void Report(const char* path, const Cost& c)
{
    std::printf("KEVA-PRESENT %s start %.1f present %.2f threads +%ld rss %ld\n", path, c.startMs, c.presentMs,
                c.threads, c.rssMb);
    std::fflush(stdout);
}

// Measures one path in a window of its own and reports it.
Cost MeasureInAWindow(bool renderer)
{
    platform::Window* w = platform::Window::Create("present", 0, 0, 800, 600, platform::WS_CAPTION, nullptr, nullptr);
    if (!w) return Cost{};
    w->Show();
    const Cost c = Measure(renderer, w);
    Report(renderer ? "renderer" : "rects", c);
    platform::Window::Destroy(w);
    return c;
}

// The rectangle path writes into the window's plain surface: no GL behind it,
// so presenting starts no threads.
TEST(PresenterXvfb, RectanglePathUsesThePlainWindowSurface)
{
    if (!OnDisplay()) GTEST_SKIP() << "needs an X display with SDL_VIDEODRIVER=x11 (scripts/xvfb-check)";
    const Cost c = MeasureInAWindow(false);
    EXPECT_GT(c.startMs, 0.0);
    EXPECT_EQ(c.threads, 0);
}

// The renderer path keeps its renderer (GL where there is one): recorded only.
TEST(PresenterXvfb, RendererPathKeepsItsRenderer)
{
    if (!OnDisplay()) GTEST_SKIP() << "needs an X display with SDL_VIDEODRIVER=x11 (scripts/xvfb-check)";
    EXPECT_GT(MeasureInAWindow(true).startMs, 0.0);
}

}  // namespace
