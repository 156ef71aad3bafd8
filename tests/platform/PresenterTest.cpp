// The presenters and the display helpers with the dummy video driver.
#include <gtest/gtest.h>

#include <vector>

#include "platform/Display.h"
#include "platform/Presenter.h"
#include "platform/Window.h"

namespace {

using platform::Rect;
using platform::RecordingPresenter;

TEST(Presenter, ClipTable)
{
    // When kept is false, the output rectangle is not compared, which is why those rows leave it
    // empty.
    struct Row {
        Rect in;
        bool kept;
        Rect out;
    };
    // Right and bottom are exclusive. {-5, -5, 10, 10} is cut to start at 0, and {800, 0, 810, 10}
    // begins exactly on the right edge and so has nothing left. Empty and inverted rectangles are
    // dropped too.
    const Row rows[] = {
        {{0, 0, 800, 600}, true, {0, 0, 800, 600}},   {{-5, -5, 10, 10}, true, {0, 0, 10, 10}},
        {{790, 590, 900, 700}, true, {790, 590, 800, 600}}, {{800, 0, 810, 10}, false, {}},
        {{10, 10, 10, 20}, false, {}},                {{20, 20, 10, 10}, false, {}},
    };
    for (const Row& r : rows) {
        Rect c = r.in;
        EXPECT_EQ(platform::ClipPresentRect(c, 800, 600), r.kept);
        if (r.kept) {
            EXPECT_EQ(c.left, r.out.left);
            EXPECT_EQ(c.top, r.out.top);
            EXPECT_EQ(c.right, r.out.right);
            EXPECT_EQ(c.bottom, r.out.bottom);
        }
    }
}

TEST(Presenter, RecordingPresenterCopiesOnlyTheRectangles)
{
    std::vector<uint32_t> picture(800 * 600, 0xFF123456u);
    RecordingPresenter screen;
    // One rectangle lies inside, one reaches past the corner and is cut to {798, 598, 800, 600},
    // and one has no width.
    const Rect rects[] = {{0, 0, 2, 2}, {798, 598, 900, 700}, {500, 500, 500, 510}};
    ASSERT_TRUE(screen.PresentRects(picture.data(), 800, 600, rects, 3));
    ASSERT_EQ(screen.Calls()[0].rects.size(), 2u);  // the empty one is dropped
    EXPECT_EQ(screen.Screen()[0], 0xFF123456u);
    // Column 2 is the exclusive right edge of the first rectangle, so the screen keeps its initial
    // 0 there.
    EXPECT_EQ(screen.Screen()[2], 0u);
    EXPECT_EQ(screen.Screen()[599 * 800 + 799], 0xFF123456u);

    RecordingPresenter renderer(platform::Presenter::Kind::kRenderer);
    ASSERT_TRUE(renderer.PresentRects(picture.data(), 800, 600, rects, 1));
    EXPECT_TRUE(renderer.Calls()[0].wholeFrame);
    // Pixel (400, 300) is far outside the one rectangle passed. It is filled because this kind
    // presents the whole picture whatever rectangles it is given.
    EXPECT_EQ(renderer.Screen()[300 * 800 + 400], 0xFF123456u);
    renderer.Lose();
    // After a loss, frames are refused until Recover has been called.
    EXPECT_FALSE(renderer.PresentFrame(picture.data(), 800, 600));
    EXPECT_TRUE(renderer.Recover());
    EXPECT_TRUE(renderer.PresentFrame(picture.data(), 800, 600));
}

TEST(Presenter, BothPathsPresentOnAHeadlessWindow)
{
    ASSERT_TRUE(platform::Window::VideoAvailable());
    std::vector<uint32_t> picture(800 * 600, 0xFF00FF00u);
    const Rect ten[] = {{0, 0, 64, 64}, {100, 100, 164, 164}};

    platform::Window* a = platform::Window::Create("rects", 0, 0, 800, 600, platform::WS_CAPTION, nullptr, nullptr);
    ASSERT_NE(a, nullptr);
    auto rects = platform::Presenter::CreateRectPresenter(a);
    ASSERT_NE(rects, nullptr);
    EXPECT_EQ(rects->GetKind(), platform::Presenter::Kind::kRects);
    EXPECT_TRUE(rects->PresentFrame(picture.data(), 800, 600));
    EXPECT_TRUE(rects->PresentRects(picture.data(), 800, 600, ten, 2));
    // An empty list is a success with nothing to draw, and its pointer may be null. A null
    // picture, as in the next call, is a failure.
    EXPECT_TRUE(rects->PresentRects(picture.data(), 800, 600, nullptr, 0));
    EXPECT_FALSE(rects->PresentFrame(nullptr, 800, 600));
    EXPECT_TRUE(platform::PresentPlainWholeSurface(a, picture.data(), 800, 600));

    platform::Window* b = platform::Window::Create("renderer", 0, 0, 800, 600, platform::WS_CAPTION, nullptr, nullptr);
    ASSERT_NE(b, nullptr);
    auto renderer = platform::Presenter::CreateRendererPresenter(b);
    if (renderer) {  // a software renderer is normally there, even headless
        EXPECT_EQ(renderer->GetKind(), platform::Presenter::Kind::kRenderer);
        EXPECT_TRUE(renderer->PresentRects(picture.data(), 800, 600, ten, 2));
        EXPECT_FALSE(renderer->PresentFrame(picture.data(), 640, 480));  // only the 800 x 600 picture
        EXPECT_FALSE(renderer->IsLost());
        // Recovering a presenter that is not lost succeeds and leaves it usable.
        EXPECT_TRUE(renderer->Recover());
        EXPECT_TRUE(renderer->PresentFrame(picture.data(), 800, 600));
    }

    // A vanished window answers false, never crashes.
    platform::Window::Destroy(a);
    // The presenter still exists while its window does not, so it has to notice this instead of
    // using the old pointer.
    EXPECT_FALSE(rects->PresentFrame(picture.data(), 800, 600));
    platform::Window::Destroy(b);
    // The renderer presenter is released after its window was destroyed, an order its destructor
    // must cope with.
    renderer.reset();
    EXPECT_EQ(platform::Presenter::CreateRectPresenter(nullptr), nullptr);
    EXPECT_EQ(platform::Presenter::CreateRendererPresenter(nullptr), nullptr);
}

TEST(Presenter, LetterboxTable)
{
    struct Row {
        int32_t w, h;
        Rect want;
    };
    // The picture keeps 4:3 and is centred. 1280 x 1024 allows 1280 x 960, leaving (1024 - 960) /
    // 2 = 32 rows above and below. 1920 x 1080 allows 1440 x 1080, leaving (1920 - 1440) / 2 = 240
    // columns on each side. A size of 0 x 0 gives the plain 800 x 600 picture.
    const Row rows[] = {{800, 600, {0, 0, 800, 600}},     {1280, 1024, {0, 32, 1280, 992}},
                        {1920, 1080, {240, 0, 1680, 1080}}, {1024, 768, {0, 0, 1024, 768}},
                        {0, 0, {0, 0, 800, 600}}};
    for (const Row& r : rows) {
        Rect got = platform::Letterbox(r.w, r.h);
        EXPECT_EQ(got.left, r.want.left) << r.w << "x" << r.h;
        EXPECT_EQ(got.top, r.want.top) << r.w << "x" << r.h;
        EXPECT_EQ(got.right, r.want.right) << r.w << "x" << r.h;
        EXPECT_EQ(got.bottom, r.want.bottom) << r.w << "x" << r.h;
    }
}

TEST(Presenter, SdlDisplayAnswersHeadless)
{
    ASSERT_TRUE(platform::Window::VideoAvailable());
    platform::Display& d = platform::GetDisplay();
    platform::DisplayMode m;
    EXPECT_TRUE(d.GetCurrentMode(m));
    EXPECT_GT(m.width, 0);
    platform::Window* w = platform::Window::Create("display", 0, 0, 800, 600, platform::WS_CAPTION, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    const platform::Viewport v = d.GetViewport(w);
    // The client area has the picture's own size, so it is shown unscaled.
    EXPECT_EQ(v.picture.Width(), 800);
    EXPECT_FALSE(d.IsFullScreen(w));
    // The answers of these two calls are not checked: the test requires just that both return on a
    // headless display.
    d.EnterFullScreen(w, nullptr);
    d.LeaveFullScreen(w);
    platform::Window::Destroy(w);
    // The pointer is stale here and serves as a mere value to look up. Reading through it would be
    // undefined behaviour.
    EXPECT_FALSE(d.IsFullScreen(w));  // a destroyed window is refused cleanly
    EXPECT_FALSE(d.EnterFullScreen(nullptr, nullptr));
}

}  // namespace
