#pragma once
// Puts the composed 800 x 600 picture on the window.
//
// Two paths:
// - the rectangle path draws into the window's own plain surface (no GL
//   texture behind it) and updates only the given rectangles on screen (SDL
//   window surface + SDL_UpdateWindowSurfaceRects);
// - the renderer path uploads the whole picture to a streaming texture and
//   presents it (SDL renderer). Its device can be lost: a failed upload or
//   present marks it lost, and Recover() rebuilds the renderer and texture.
//
// Pixels are 32-bit B, G, R, A (the memory image's layout), rows top-down, pitch
// width * 4. Rectangles are in picture coordinates with right and bottom
// exclusive; they are clipped to the picture. When the window is larger than the
// picture (desktop full screen) the picture is scaled into the display's
// viewport with black bars around it.
//
// Main thread only. A presenter whose window cannot give a surface or renderer
// fails at creation (the factory returns null); presenting never crashes on a
// vanished window, it answers false.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Window.h"

namespace platform {

class Presenter {
public:
    enum class Kind { kRects, kRenderer, kFake };

    virtual ~Presenter() = default;
    virtual Kind GetKind() const = 0;

    // Copies the rectangles of the picture to the window and shows them.
    // On the renderer path the whole picture is shown whatever the list says.
    virtual bool PresentRects(const uint32_t* pixels, int32_t width, int32_t height, const Rect* rects,
                              size_t count) = 0;
    // Shows the whole picture.
    virtual bool PresentFrame(const uint32_t* pixels, int32_t width, int32_t height) = 0;

    // Device state of the renderer path (the rectangle path is never lost).
    virtual bool IsLost() const { return false; }
    // Tries to rebuild a lost device; true when presenting works again.
    virtual bool Recover() { return true; }
    // The window changed size or mode: the next present redraws the bars.
    virtual void WindowChanged() {}

    // Factories; null when the window cannot give what the path needs.
    static std::unique_ptr<Presenter> CreateRectPresenter(Window* window);
    static std::unique_ptr<Presenter> CreateRendererPresenter(Window* window);
};

// A presenter for tests: keeps a copy of what is on "screen" and a log of calls.
class RecordingPresenter : public Presenter {
public:
    struct Call {
        bool wholeFrame = false;      // PresentFrame, or the renderer kind's PresentRects
        std::vector<Rect> rects;      // as handed in (clipped)
    };

    explicit RecordingPresenter(Kind behaveAs = Kind::kRects, int32_t width = 800, int32_t height = 600);
    Kind GetKind() const override { return mKind; }
    bool PresentRects(const uint32_t* pixels, int32_t width, int32_t height, const Rect* rects,
                      size_t count) override;
    bool PresentFrame(const uint32_t* pixels, int32_t width, int32_t height) override;
    bool IsLost() const override { return mLost; }
    bool Recover() override;

    // Test controls: lose the device; how many Recover calls fail before one works.
    void Lose(int failingRecovers = 0)
    {
        mLost = true;
        mFailingRecovers = failingRecovers;
    }

    const std::vector<uint32_t>& Screen() const { return mScreen; }
    const std::vector<Call>& Calls() const { return mCalls; }
    int RecoverCalls() const { return mRecoverCalls; }
    void ClearCalls() { mCalls.clear(); }

private:
    void CopyRect(const uint32_t* pixels, int32_t width, int32_t height, const Rect& r);

    Kind mKind;
    int32_t mWidth, mHeight;
    std::vector<uint32_t> mScreen;
    std::vector<Call> mCalls;
    bool mLost = false;
    int mFailingRecovers = 0;
    int mRecoverCalls = 0;
};

// The yardstick of the presentation benchmarks: copies the whole picture into
// the window surface and updates the whole window (no rectangles, no scaling).
bool PresentPlainWholeSurface(Window* window, const uint32_t* pixels, int32_t width, int32_t height);

// Clips a rectangle to width x height; false when nothing is left.
bool ClipPresentRect(Rect& r, int32_t width, int32_t height);

}  // namespace platform
