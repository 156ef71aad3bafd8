// Composition pages: frame order, redraw rule, transition and page exchange,
// page animation, drawing through the dirty-region rectangles, save record,
// debug companion calls, and a composed scene checked against reviewed crops.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/CCpuInfo.h"
#include "graphics/CDIBCamera.h"
#include "graphics/CDIBDirtyRgn.h"
#include "graphics/CDIBImage.h"
#include "graphics/CDIBOverlap.h"
#include "graphics/MGDFile.h"
#include "graphics/OVPARAM.h"
#include "platform/Library.h"
#include "platform/ByteStream.h"
#include "scenario/CDIBSnrVVram.h"
#include "core/DebugCompanion.h"
#include "tests/support/ImageDiff.h"
#include "tests/support/PagesRig.h"
#include "tests/support/TestEnv.h"
#include "tools/lib/Mgd.h"

namespace {

using keva_test::ImagesEqual;
using keva_test::PagesFakeMovie;
using keva_test::PagesRig;
using keva_test::RectIs;

// Drives the composition pages through the rig and checks pixels, region state and save bytes.
// Scenes are composed on layers; a frame then runs Move, which redraws changed pages and reports
// to the dirty-region manager, and Draw, which copies the front page to a separate screen image. A
// transition runs from the front to the back image, and the Move that ends it exchanges the two
// pages, so later calls through the front and back accessors reach the other page. Frames last 30
// ms, and durations in the tests are chosen against that step.
constexpr int W = 800;
constexpr int H = 600;

// The background: an opaque gradient with a 50-pixel checker in blue.
uint32_t Background(int x, int y)
{
    // The blue value changes at each 50-pixel cell border, so a shifted or scaled copy shows up
    // even where the slow red and green ramps barely differ. At (50, 0) the sum of the cell
    // numbers is 1 and blue is 0xC0; at (50, 50) it is 2 and blue is 0x40.
    const uint32_t blue = ((x / 50 + y / 50) % 2) ? 0xC0u : 0x40u;
    return 0xFF000000u | (uint32_t(x * 255 / 799) << 16) | (uint32_t(y * 255 / 599) << 8) | blue;
}

// The character: an ellipse, opaque inside, half transparent at its rim,
// transparent outside.
uint32_t Character(int x, int y)
{
    // The centre lies between pixels, at (99.5, 149.5), so the ellipse is symmetric in the 200 x
    // 300 picture. At its middle d is close to 0 and the pixel is opaque; at (0, 0) d is about
    // 1.98 and the pixel is 0.
    const float dx = (float(x) - 99.5f) / 100.0f, dy = (float(y) - 149.5f) / 150.0f;
    const float d = dx * dx + dy * dy;
    if (d > 1.0f) return 0;
    if (d > 0.8f) return 0x80F0F0F0u;
    // Green runs from 0x60 to 0x9F and repeats after 64 rows, so a vertical shift of the character
    // changes its pixels.
    return 0xFF000000u | (uint32_t(0xE0) << 16) | (uint32_t(0x60 + (y % 64)) << 8) | 0x30u;
}

uint32_t Solid(uint32_t v)
{
    return v;
}

// Clear comes first, since the effect and the duration set after it have to survive.
OVPARAM Fade(int32_t ms)
{
    OVPARAM p;
    p.Clear();
    p.nEffect = OV_FADE;
    p.time.nTime = ms;
    return p;
}

class VVramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fixes the pixel path, so that exact pixel values are compared on one known path whatever
        // the processor offers.
        SetPixelPath(PixelPath::Packed);
        ASSERT_NE(rig.AddSprite("BG", W, H, Background), nullptr);
        ASSERT_NE(rig.AddSprite("CHR", 200, 300, Character), nullptr);
        ASSERT_NE(rig.AddSprite("RED", 100, 100, [](int, int) { return Solid(0xFFFF0000u); }), nullptr);
        ASSERT_NE(rig.AddSprite("BLUE", 100, 100, [](int, int) { return Solid(0xFF0000FFu); }), nullptr);
        ASSERT_TRUE(vv.Initialize());
        ASSERT_TRUE(screen.Create(W, H));
        // No sprite made here contains this colour, so finding it later means that Draw did not
        // write the pixel.
        screen.FillFull(0xFF123456);
    }
    // Runs even when an assertion in SetUp failed. The pixel path was set outside the fixture's
    // objects, so it is put back for the tests that follow.
    void TearDown() override
    {
        vv.Release();
        SetPixelPath(PixelPath::Auto);
    }

    // One frame as the main window runs it: the region flips, the pages move,
    // the rectangle list is made, the pages draw.
    void Frame(bool skip = false)
    {
        // Flip has to come before Move, so that what Move adds counts for this frame, and
        // MakeRgnData after it, because Draw works from the finished list. FrameDirty can be asked
        // after the call because the current region stays in place until the next Flip.
        rig.mRgn.Flip();
        vv.Move(skip, 30);
        rig.mRgn.MakeRgnData();
        vv.Draw(&screen);
    }
    // Whether this frame added anything to the dirty-region manager.
    bool FrameDirty() const { return !rig.mRgn.mpRgn[rig.mRgn.mnCurrent]->IsEmpty(); }
    // The front image is the picture to fade from and the back image the one to fade to, so the
    // back page must be composed first. A failed assertion leaves this helper but not the calling
    // test.
    void StartFade(int32_t ms)
    {
        OVPARAM p = Fade(ms);
        ASSERT_TRUE(vv.GetOverlap()->InitEffect(vv.GetFrontImage(), vv.GetBackImage(), &p));
    }
    // Runs frames until the transition has ended (at most `limit`).
    int RunTransition(int limit = 100)
    {
        // Returns 0 when no transition is active. The limit keeps one that fails to end from
        // hanging the test; the result is then the limit itself.
        int frames = 0;
        while (vv.GetOverlap()->mbActive && frames < limit) Frame(), ++frames;
        return frames;
    }
    // Sets picture, position and blending of one layer. Nothing reaches the page until the next
    // Frame, whose Move finds the changed layer.
    void Compose(CDIBSnrLayer* layer, const char* image, int x, int y, bool blend)
    {
        ASSERT_TRUE(layer->SetImage(image));
        layer->SetPos(x, y, 0);
        layer->SetBlend(blend);
    }

    // Declared before the pages, so that it is constructed before them and destroyed after them.
    PagesRig rig;
    CDIBSnrVVram vv;
    CDIBImage screen;
};

// ---- set-up and accessors ----

TEST_F(VVramTest, InitializeMakesTwoEmptyPagesAndTheTables)
{
    EXPECT_EQ(vv.GetFrontPage(), 0);
    EXPECT_EQ(vv.GetScreenAction(), 0);
    EXPECT_EQ(vv.GetFrontImage(), vv.GetPageImage(0));
    EXPECT_EQ(vv.GetBackImage(), vv.GetPageImage(1));
    EXPECT_EQ(vv.GetFrontImage()->GetWidth(), W);
    EXPECT_EQ(vv.GetBackImage()->GetHeight(), H);
    EXPECT_EQ(vv.GetBackLayer(3), vv.GetPageLayer(1, 3));
    EXPECT_EQ(vv.GetFrontCamera(), vv.GetPageCamera(0));
    // A page has layers 0 to 15, and an index outside that range gives null instead of a
    // neighbouring layer.
    EXPECT_EQ(vv.GetBackLayer(16), nullptr);
    EXPECT_EQ(vv.GetFrontLayer(-1), nullptr);
    // Page animations are numbered from 1 to 256. Number 0 has no entry, and it is also the screen
    // action a new store starts with.
    EXPECT_EQ(vv.GetAction(0), nullptr);
    EXPECT_EQ(vv.GetAction(257), nullptr);
    ASSERT_NE(vv.GetAction(1), nullptr);
    EXPECT_NE(vv.GetAction(1), vv.GetAction(256));
    EXPECT_EQ(vv.GetFrontCamera()->mbEnable, 1);
    EXPECT_EQ(vv.GetBackLayer(0)->GetProp().nColor, 0xFFFFFFFFu);
    EXPECT_FALSE(vv.GetOverlap()->mbActive);
    // A second Initialize starts over.
    vv.GetBackLayer(0)->SetImage("RED");
    ASSERT_TRUE(vv.Initialize());
    EXPECT_EQ(vv.GetBackLayer(0)->GetProp().pImage, nullptr);
}

// ---- redraw rule ----

TEST_F(VVramTest, BackLayerChangeRedrawsTheBackPageButNothingOnScreen)
{
    // The first frame settles the new store, so the second one shows the effect of the layer
    // change alone.
    Frame();
    Compose(vv.GetBackLayer(2), "RED", 10, 20, false);
    const std::vector<uint32_t> before = keva_test::Pixels(screen);
    Frame();
    EXPECT_TRUE(RectIs(*vv.GetBackImage(), 10, 20, 100, 100, 0xFFFF0000u));
    // The strip just right of the sprite must be 0: the page is cleared around what its layers
    // draw.
    EXPECT_TRUE(RectIs(*vv.GetBackImage(), 110, 20, 10, 100, 0));
    EXPECT_TRUE(RectIs(*vv.GetFrontImage(), 0, 0, W, H, 0));
    EXPECT_FALSE(FrameDirty());
    EXPECT_TRUE(keva_test::ImageEquals(screen, before));
}

TEST_F(VVramTest, FrontLayerChangeRedrawsAndPresentsTheWholeScreen)
{
    Frame();
    Compose(vv.GetFrontLayer(0), "BLUE", 0, 0, false);
    Frame();
    EXPECT_TRUE(FrameDirty());
    // The changed layer covers 100 x 100 pixels, yet the region is the full 800 x 600, or 480000
    // pixels. A front page redraw is presented whole, not by layer.
    EXPECT_EQ(rig.mRgn.GetUnion().GetArea(), int64_t(W) * H);
    EXPECT_TRUE(RectIs(screen, 0, 0, 100, 100, 0xFF0000FFu));
    // The screen held 0xFF123456 before. Zero here shows that empty page pixels are copied over
    // the screen, not blended onto it.
    EXPECT_TRUE(RectIs(screen, 100, 0, 700, 600, 0));
    Frame();  // nothing changed: nothing new is added
    EXPECT_FALSE(FrameDirty());
}

// The test plants a pixel at (500, 500), outside the red sprite. A redraw would clear it to 0, so
// its survival shows that the page was left alone, and its loss that the page was drawn again.
TEST_F(VVramTest, PageIsRedrawnOnlyWhenALayerOrItsCameraChanged)
{
    Compose(vv.GetBackLayer(0), "RED", 0, 0, false);
    Frame();
    // Scribble on the page: an unchanged page keeps it.
    vv.GetBackImage()->GetRow(500)[500] = 0x01020304u;
    Frame();
    EXPECT_EQ(vv.GetBackImage()->GetRow(500)[500], 0x01020304u);
    // A running camera move redraws its page every frame.
    CDIBCamera* camera = vv.GetBackCamera();
    camera->ResetMove();
    // (400, 300) is the middle of the 800 x 600 page. The camera need not show a different view: a
    // move that is running is reason enough to redraw.
    camera->AddMove(400, 300, 0, 0);
    // Three frames long, so the move is still running in the one frame checked below.
    camera->StartMove(90);
    Frame();
    EXPECT_EQ(vv.GetBackImage()->GetRow(500)[500], 0u);
    EXPECT_FALSE(FrameDirty());  // the back camera shows nothing on screen
}

TEST_F(VVramTest, FrontCameraMovePresentsTheScreen)
{
    CDIBCamera* camera = vv.GetFrontCamera();
    camera->ResetMove();
    camera->AddMove(400, 300, 0, 10);
    // 60 ms make two frames of 30 ms. The second brings the camera to its end and must still
    // present, or the screen would stay one step behind.
    camera->StartMove(60);
    Frame();
    EXPECT_TRUE(FrameDirty());
    Frame();
    EXPECT_TRUE(FrameDirty());
    Frame();  // the move ended in the frame before
    EXPECT_FALSE(FrameDirty());
}

// ---- transition and exchange ----

TEST_F(VVramTest, ExchangeResetsTheOldFrontPageButKeepsItsPicture)
{
    // Scene A on the front page through a first transition.
    Compose(vv.GetBackLayer(0), "RED", 50, 50, false);
    // The rate of 0.5 and the position (50, 50) differ from the reset values, so the checks after
    // the second exchange can tell a reset layer from one left as it was.
    vv.GetBackLayer(0)->SetCameraState(true, false, 0.5f, 1.0f);
    StartFade(60);
    RunTransition();
    ASSERT_EQ(vv.GetFrontPage(), 1);
    // Lets the new front page settle before the camera is moved and scene B is composed.
    Frame();
    // Scene B on the other page; the front camera has moved.
    CDIBCamera* camera = vv.GetFrontCamera();
    camera->ResetMove();
    camera->AddMove(420, 300, 0, 0);
    // A duration of 0 makes the move complete at once; the Frame below then draws both pages
    // before their pictures are kept for comparison.
    camera->StartMove(0);
    Compose(vv.GetBackLayer(5), "BLUE", 300, 300, true);
    Frame();
    const std::vector<uint32_t> pictureA = keva_test::Pixels(*vv.GetFrontImage());
    const std::vector<uint32_t> pictureB = keva_test::Pixels(*vv.GetBackImage());
    CDIBImage* imageA = vv.GetFrontImage();
    StartFade(90);
    // The fade stands at 30, 60 and 90 ms after the first three frames and is still active. The
    // fourth Move finds it finished, clears the active flag and exchanges the pages.
    const int frames = RunTransition();
    EXPECT_EQ(frames, 4);  // three frames of the fade, then the Move that ends it

    EXPECT_EQ(vv.GetFrontPage(), 0);
    // The same image object is now the back one: the exchange changes which page is in front and
    // copies no pixels.
    EXPECT_EQ(vv.GetBackImage(), imageA);
    for (int i = 0; i < kSnrLayerCount; ++i) {
        const SnrLayerProp& p = vv.GetBackLayer(i)->GetProp();
        EXPECT_EQ(p.pImage, nullptr) << i;
        EXPECT_EQ(p.nX, 0) << i;
        EXPECT_EQ(p.fXYRate, 1.0f) << i;
        // The reset layers must not count as changed. If they did, the next Move would redraw the
        // old page from empty layers and wipe the picture checked below.
        EXPECT_FALSE(vv.GetBackLayer(i)->IsDirty()) << i;
    }
    EXPECT_EQ(vv.GetBackCamera()->mAt.x, 0.0f);
    EXPECT_EQ(vv.GetBackCamera()->mbMove, 0);
    EXPECT_EQ(vv.GetFrontLayer(5)->GetProp().nX, 300);  // the new front page is unchanged
    EXPECT_TRUE(keva_test::ImageEquals(*vv.GetFrontImage(), pictureB));

    // The old page keeps its last picture while its layers are at rest...
    Frame();
    EXPECT_TRUE(keva_test::ImageEquals(*vv.GetBackImage(), pictureA));
    // ...and is drawn again when one of them changes.
    vv.GetBackLayer(9)->SetPos(1, 1, 0);
    Frame();
    EXPECT_TRUE(RectIs(*vv.GetBackImage(), 0, 0, W, H, 0));
}

TEST_F(VVramTest, TransitionPresentsTheWholeScreenEveryFrame)
{
    Compose(vv.GetBackLayer(0), "RED", 0, 0, false);
    StartFade(90);
    // Three frames cover the 90 ms and the fourth ends the transition. That last frame must add
    // the whole screen too, as the front page has just become another one.
    for (int i = 0; i < 4; ++i) {
        Frame();
        EXPECT_TRUE(FrameDirty()) << i;
        EXPECT_EQ(rig.mRgn.GetUnion().GetArea(), int64_t(W) * H);
    }
    EXPECT_FALSE(vv.GetOverlap()->mbActive);
    EXPECT_TRUE(RectIs(screen, 0, 0, 100, 100, 0xFFFF0000u));
}

TEST_F(VVramTest, SkipEndsTheTransitionOnTheFrameAfterItStarts)
{
    struct Case {
        const char* name;
        // Sets up the one input or service flag that should cause the skip. The list given first
        // to Keys holds fresh presses, the second one keys held down.
        std::function<void(PagesRig&)> arrange;
        bool skipFlag;
    };
    const std::vector<Case> cases = {
        {"NoneEffect", [](PagesRig& r) { r.mServices.mbNoneEffect = 1; }, false},
        {"skip flag", [](PagesRig&) {}, true},
        {"left click", [](PagesRig& r) { r.Keys({VK_LBUTTON}); }, false},
        {"right click", [](PagesRig& r) { r.Keys({VK_RBUTTON}); }, false},
        {"Enter", [](PagesRig& r) { r.Keys({VK_RETURN}); }, false},
        {"Control held", [](PagesRig& r) { r.Keys({}, {VK_CONTROL}); }, false},
        {"middle button held", [](PagesRig& r) { r.Keys({}, {VK_MBUTTON}); }, false},
    };
    for (const Case& c : cases) {
        // Starts each case from page 0 in front with empty layers; otherwise the exchange of the
        // case before would make the page check below meaningless.
        ASSERT_TRUE(vv.Initialize());
        rig.mServices.mbNoneEffect = 0;
        rig.Keys();
        c.arrange(rig);
        Compose(vv.GetBackLayer(0), "RED", 0, 0, false);
        // 3000 ms would take 100 frames, so an end after two can come from the skip alone.
        StartFade(3000);
        Frame(c.skipFlag);
        // A skip jumps to the final picture but leaves the transition active for this frame. The
        // end and the exchange belong to the next Move.
        EXPECT_TRUE(vv.GetOverlap()->mbActive) << c.name;
        EXPECT_TRUE(RectIs(screen, 0, 0, 100, 100, 0xFFFF0000u)) << c.name;  // the final picture
        Frame(c.skipFlag);
        EXPECT_FALSE(vv.GetOverlap()->mbActive) << c.name;
        EXPECT_EQ(vv.GetFrontPage(), 1) << c.name;
    }
    rig.mServices.mbNoneEffect = 0;
    rig.Keys({VK_SPACE});  // not a page skip key
    ASSERT_TRUE(vv.Initialize());
    StartFade(3000);
    Frame();
    Frame();
    // Two frames reach 60 of 3000 ms, so without a skip the fade is still running.
    EXPECT_TRUE(vv.GetOverlap()->mbActive);
}

TEST_F(VVramTest, TransitionThatNeverStartsExchangesNothing)
{
    Compose(vv.GetBackLayer(0), "RED", 0, 0, false);
    OVPARAM p = Fade(100);
    // An effect number that InitEffect refuses. The overlap stays inactive, and Move must not take
    // that for a transition that has just ended: an exchange would reset the back layers composed
    // above.
    p.nEffect = 99;
    EXPECT_FALSE(vv.GetOverlap()->InitEffect(vv.GetFrontImage(), vv.GetBackImage(), &p));
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(vv.GetFrontPage(), 0);
    EXPECT_EQ(vv.GetBackLayer(0)->GetProp().nX, 0);
    EXPECT_NE(vv.GetBackLayer(0)->GetProp().pImage, nullptr);
}

// ---- drawing ----

TEST_F(VVramTest, DrawCopiesOnlyTheRegionRectanglesOfTheFrontPage)
{
    // Written straight into the page. No Move follows in this test, so no redraw replaces the
    // colour.
    vv.GetFrontImage()->FillFull(0xFFABCDEFu);
    // Two flips clear both the current and the previous frame's rectangles, so that the list made
    // below holds nothing but the one added here.
    rig.mRgn.Flip();
    rig.mRgn.Flip();
    DIBINCLRECT r{10, 20, 49, 29};  // 40 x 10, right and bottom included
    rig.mRgn.AddRect(&r);
    rig.mRgn.MakeRgnData();
    vv.Draw(&screen);
    EXPECT_TRUE(RectIs(screen, 10, 20, 40, 10, 0xFFABCDEFu));
    EXPECT_TRUE(RectIs(screen, 50, 20, 1, 10, 0xFF123456u));
    // The row just under the rectangle and the column right of it keep the old colour, which would
    // catch an edge counted one pixel too far.
    EXPECT_TRUE(RectIs(screen, 10, 30, 40, 1, 0xFF123456u));
    // Without a rectangle list the whole page is copied; Blt always copies it whole.
    delete rig.mRgn.mpRgnData;
    // The pointer is cleared after the delete, so Draw sees that there is no list and the manager
    // does not free it again.
    rig.mRgn.mpRgnData = nullptr;
    vv.Draw(&screen);
    EXPECT_TRUE(RectIs(screen, 0, 0, W, H, 0xFFABCDEFu));
    screen.FillFull(0);
    rig.mRgn.Flip();
    rig.mRgn.Flip();
    // An empty list is not the same as a missing one: empty means that nothing changed and Draw
    // copies nothing, while null means the whole page.
    rig.mRgn.MakeRgnData();  // an empty list
    vv.Draw(&screen);
    EXPECT_TRUE(RectIs(screen, 0, 0, W, H, 0));
    vv.Blt(&screen);
    EXPECT_TRUE(RectIs(screen, 0, 0, W, H, 0xFFABCDEFu));
}

TEST_F(VVramTest, PageAnimationThatIsNotSetUpLeavesTheScreenBlack)
{
    Compose(vv.GetFrontLayer(0), "BG", 0, 0, false);
    Frame();
    // Entry 5 exists but was not set up. A chosen page animation takes the place of the plain
    // copy, so the background does not show through, in Draw or in Blt.
    vv.SetScreenAction(5);
    Frame();
    EXPECT_TRUE(RectIs(screen, 0, 0, W, H, 0));
    screen.FillFull(0xFF123456u);
    vv.Blt(&screen);
    EXPECT_TRUE(RectIs(screen, 0, 0, W, H, 0));
    // Outside the table as well.
    vv.SetScreenAction(300);
    // Filled again so that the black checked below must come from this frame and not from the one
    // before.
    screen.FillFull(0xFF123456u);
    Frame();
    EXPECT_TRUE(RectIs(screen, 0, 0, W, H, 0));
}

TEST_F(VVramTest, PlayingRotationAsPageAnimationTurnsTheWholeFrontPage)
{
    Compose(vv.GetFrontLayer(0), "RED", 0, 0, false);
    // Stretches the 100 x 100 sprite over the whole page, so the page is red up to its corners
    // before it turns.
    vv.GetFrontLayer(0)->SetBaseSize(W, H);
    Frame();
    SnrActionParam param{};
    param.nType = SNRACT_2DROT;
    // At that rate a 30 ms frame turns the page by 9 degrees. That is already enough to pull its
    // corners away from the corners of the screen in the first frame.
    param.rot.nPeriod = 1200;  // a quarter turn in 300 ms
    ASSERT_TRUE(vv.GetAction(7)->Setup(&param));
    vv.GetAction(7)->Play();
    vv.SetScreenAction(7);
    for (int i = 0; i < 5; ++i) {
        // Filled before each frame, so zeros in the corners show that Draw cleared them.
        screen.FillFull(0xFF123456u);
        Frame();
        EXPECT_TRUE(FrameDirty()) << i;
        // Cleared to 0 where the turned page does not reach; the centre stays red.
        EXPECT_EQ(screen.GetRow(0)[0], 0u) << i;
        EXPECT_EQ(screen.GetRow(599)[799], 0u) << i;
        EXPECT_EQ(screen.GetRow(300)[400], 0xFFFF0000u) << i;
    }
    EXPECT_TRUE(RectIs(*vv.GetFrontImage(), 0, 0, W, H, 0xFFFF0000u));  // the page itself is not turned
}

TEST_F(VVramTest, UpdatedPageAnimationPresentsTheScreen)
{
    Frame();
    // Choosing an animation adds nothing to the region by itself; the screen is presented when the
    // entry is marked as updated, which the test does by hand below.
    vv.SetScreenAction(3);
    Frame();
    EXPECT_FALSE(FrameDirty());
    vv.GetAction(3)->mbUpdated = 1;
    Frame();
    EXPECT_TRUE(FrameDirty());
}

// One movie sprite is shared by a front and a back layer. Advancing it once for each layer would
// play it at double speed.
TEST_F(VVramTest, MovieOnTwoLayersAdvancesOncePerFrame)
{
    PagesFakeMovie* movie = rig.AddSprite<PagesFakeMovie>("OP.mpg", 16, 16, [](int, int) { return 0xFF00FF00u; });
    ASSERT_NE(movie, nullptr);
    Compose(vv.GetFrontLayer(1), "OP.mpg", 0, 0, false);
    Compose(vv.GetBackLayer(2), "OP.mpg", 100, 0, false);
    for (int i = 0; i < 3; ++i) {
        Frame();
        EXPECT_TRUE(FrameDirty()) << i;  // the front page is redrawn every frame
        EXPECT_EQ(movie->bMoved, 0);
    }
    EXPECT_EQ(movie->nMoves, 3);
    // Two layers in three frames clear the moved flag six times, while the movie moves three
    // times. Clearing has to wait until both layers have moved; done in between, it would let the
    // second layer advance the movie again.
    EXPECT_EQ(movie->nClears, 6);
}

// ---- save record ----

std::vector<uint8_t> SaveAll(const CDIBSnrVVram& v)
{
    std::vector<uint8_t> bytes;
    ByteWriter out(bytes);
    v.Save(out);
    return bytes;
}

TEST_F(VVramTest, RecordOfAFreshStoreHasTheDocumentedSize)
{
    const std::vector<uint8_t> b = SaveAll(vv);
    // The 32 layer records are two pages of 16. An animation that was not set up takes up its head
    // alone, so the size here is the smallest the tests expect.
    EXPECT_EQ(b.size(), 8 + 256 * kSnrActionRecordHead + 32 * kSnrLayerRecordSize + 2 * kCameraRecordSize);
    // Never-used animations save zeros.
    for (size_t i = 8; i < 8 + 256 * kSnrActionRecordHead; ++i) ASSERT_EQ(b[i], 0) << i;
}

TEST_F(VVramTest, SaveAndLoadRoundTripAndRedrawBothPages)
{
    // Page 1 shown with a moved camera; page 0 composed behind it.
    Compose(vv.GetBackLayer(0), "BG", 0, 0, false);
    // The character lies over the background with blending on, so its half transparent rim enters
    // the later comparison of the pages.
    Compose(vv.GetBackLayer(1), "CHR", 300, 150, true);
    StartFade(30);
    RunTransition();
    CDIBCamera* camera = vv.GetFrontCamera();
    camera->ResetMove();
    camera->AddMove(460, 330, 0, 20);
    camera->StartMove(60);
    Compose(vv.GetBackLayer(3), "RED", 600, 400, false);
    // A colour and a camera state other than the defaults, so that fields lost in the record would
    // change the bytes or the picture.
    vv.GetBackLayer(3)->SetColor(255, 128, 255, 255);
    vv.GetBackLayer(3)->SetCameraState(false, false, 1.0f, 1.0f);
    SnrActionParam param{};
    param.nType = SNRACT_2DROT;
    param.rot.nPeriod = 1000;
    param.rot.nRepeat = 2;
    ASSERT_TRUE(vv.GetAction(8)->Setup(&param));
    vv.GetAction(8)->Play();
    vv.SetScreenAction(0);
    // Three frames are 90 ms, more than the 60 ms of the camera move. Both pages are then drawn
    // for a camera at rest, which the loaded store must reproduce.
    for (int i = 0; i < 3; ++i) Frame();
    ASSERT_FALSE(camera->mbMove);

    const std::vector<uint8_t> b = SaveAll(vv);
    // The extra 8 bytes come from entry 8, the one animation set up: its rotation data follow the
    // head.
    EXPECT_EQ(b.size(), 8 + 256 * kSnrActionRecordHead + 8 + 32 * kSnrLayerRecordSize + 2 * kCameraRecordSize);

    CDIBSnrVVram loaded;
    ASSERT_TRUE(loaded.Initialize());
    ByteReader in(b.data(), b.size());
    ASSERT_TRUE(loaded.Load(in));
    // Load must consume the record to its last byte, or data stored after it would be read from
    // the wrong place.
    EXPECT_EQ(in.Pos(), b.size());
    EXPECT_EQ(loaded.GetFrontPage(), 1);
    EXPECT_EQ(loaded.GetAction(8)->GetType(), SNRACT_2DROT);
    EXPECT_TRUE(loaded.GetAction(8)->IsPlaying());
    EXPECT_EQ(loaded.GetFrontLayer(1)->GetProp().nX, 300);
    EXPECT_EQ(loaded.GetFrontCamera()->mAt.x, camera->mAt.x);
    // Saving the loaded store again compares all the fields in the record at once, including those
    // not checked by name.
    EXPECT_EQ(SaveAll(loaded), b);
    // Both pages were drawn at once from the loaded layers and cameras.
    EXPECT_TRUE(ImagesEqual(*vv.GetPageImage(0), *loaded.GetPageImage(0)));
    EXPECT_TRUE(ImagesEqual(*vv.GetPageImage(1), *loaded.GetPageImage(1)));
    // Rules out two blank pages passing as equal. (650, 450) lies inside the red sprite placed at
    // (600, 400).
    EXPECT_NE(loaded.GetBackImage()->GetRow(450)[650], 0u);
    EXPECT_NE(loaded.GetFrontImage()->GetRow(300)[400], 0u);
}

TEST_F(VVramTest, DamagedRecordFails)
{
    std::vector<uint8_t> b = SaveAll(vv);
    {
        CDIBSnrVVram loaded;
        ASSERT_TRUE(loaded.Initialize());
        // One byte short, so the last camera record cannot be read in full.
        ByteReader in(b.data(), b.size() - 1);
        EXPECT_FALSE(loaded.Load(in));
    }
    // The record begins with the front page number, which may be 0 or 1. With 2 the load must fail
    // and leave page 0 in front.
    b[0] = 2;  // no third page
    CDIBSnrVVram loaded;
    ASSERT_TRUE(loaded.Initialize());
    ByteReader in(b.data(), b.size());
    EXPECT_FALSE(loaded.Load(in));
    EXPECT_EQ(loaded.GetFrontPage(), 0);
}

// ---- debug companion ----

TEST_F(VVramTest, DebugCompanionReceivesTheLayerProperties)
{
#ifdef KEVA_COMPANION_DIR
    debugcompanion::SetLibraryName(std::string(KEVA_COMPANION_DIR) + "/libZRDebug.so");
    rig.mServices.mpDebugLib = debugcompanion::Load(0);
    ASSERT_NE(rig.mServices.mpDebugLib, nullptr);
    auto calls = reinterpret_cast<const char* (*)()>(rig.mServices.mpDebugLib->Find("ZRDFakeCalls"));
    auto reset = reinterpret_cast<void (*)()>(rig.mServices.mpDebugLib->Find("ZRDFakeReset"));
    ASSERT_TRUE(calls && reset);
    // Emptied before Initialize, so the log holds the reports of that call alone.
    reset();
    ASSERT_TRUE(vv.Initialize());
    std::string expected;
    // Initialize reports layer by layer, front before back, which gives 32 lines. The comparison
    // is on the whole text, so the order counts as well.
    for (int i = 0; i < 16; ++i)
        expected += "ZRDOnUpdateLayCamXYRate 0 " + std::to_string(i) + " 1.00\nZRDOnUpdateLayCamXYRate 1 " +
                    std::to_string(i) + " 1.00\n";
    EXPECT_EQ(calls(), expected);

    // The end of a transition reports the new back page's layers, marked as back.
    vv.GetFrontLayer(4)->SetCameraState(true, false, 0.25f, 1.0f);
    vv.SendToDebug_LayerInfo(0, 4);
    EXPECT_NE(std::string(calls()).find("ZRDOnUpdateLayCamXYRate 0 4 0.25\n"), std::string::npos);
    reset();
    StartFade(30);
    RunTransition();
    expected.clear();
    // Page 0 has just become the back page, and its layers are reported with 1: the first number
    // tells the role, not the page. Layer 4 had a rate of 0.25 and now reports 1.00, so the report
    // is sent after the reset.
    for (int i = 0; i < 16; ++i) expected += "ZRDOnUpdateLayCamXYRate 1 " + std::to_string(i) + " 1.00\n";
    EXPECT_EQ(calls(), expected);
    debugcompanion::Release(rig.mServices.mpDebugLib);
#else
    GTEST_SKIP() << "no stand-in companion in this build";
#endif
}

// ---- a composed scene against reviewed crops ----

// 200 x 150 crops kept in tests/scenario/data; KEVA_WRITE_PAGES_CROPS=1 writes them anew.
::testing::AssertionResult MatchesCrop(const CDIBImage& image, int x0, int y0, const std::string& name)
{
    // The crop is copied without a bounds check, so x0 + 200 and y0 + 150 must stay within the
    // image. The scene below uses columns 250 to 449 and rows 200 to 349.
    constexpr int CW = 200, CH = 150;
    std::vector<uint32_t> crop(size_t(CW) * CH);
    for (int y = 0; y < CH; ++y)
        for (int x = 0; x < CW; ++x) crop[size_t(y) * CW + x] = image.GetRow(y0 + y)[x0 + x];
    const std::string path = std::string(KEVA_SOURCE_DIR) + "/tests/scenario/data/" + name + ".png";
    // Writing mode compares nothing and reports success. A value other than exactly 1 leaves the
    // comparison on.
    if (const char* w = std::getenv("KEVA_WRITE_PAGES_CROPS"); w && std::string(w) == "1") {
        std::vector<uint8_t> png;
        if (!mgd::EncodePng(crop.data(), CW, CH, true, 8, png)) return ::testing::AssertionFailure() << "encode";
        keva_test::WriteFileBytes(path, std::string(png.begin(), png.end()));
        return ::testing::AssertionSuccess();
    }
    keva_tools::MgdSource expected;
    std::string error;
    if (!keva_tools::LoadPngFile(path, false, expected, &error))
        return ::testing::AssertionFailure() << path << ": " << error;
    // Checked before the pixels, because the comparison reads 200 x 150 of them from the loaded
    // picture.
    if (expected.width != CW || expected.height != CH) return ::testing::AssertionFailure() << "crop size";
    return keva_test::PixelsEqual(expected.pixels.data(), crop.data(), CW, CH);
}

TEST_F(VVramTest, SceneFadesInAndTheCameraMovesAcrossIt)
{
    // The character stands at (300, 150), so the crop takes in plain background, the left rim of
    // the ellipse and part of its body.
    constexpr int X0 = 250, Y0 = 200;
    Compose(vv.GetBackLayer(0), "BG", 0, 0, false);
    Compose(vv.GetBackLayer(1), "CHR", 300, 150, true);
    StartFade(300);
    for (int i = 0; i < 5; ++i) Frame();  // 150 of 300 ms
    EXPECT_TRUE(MatchesCrop(screen, X0, Y0, "pages_fade_half"));
    RunTransition();
    // One more frame after the exchange, so that the screen shows the new front page itself.
    Frame();
    ASSERT_EQ(vv.GetFrontPage(), 1);
    EXPECT_TRUE(MatchesCrop(screen, X0, Y0, "pages_shown"));
    // The whole page equals the layers drawn by hand.
    CDIBImage byHand;
    ASSERT_TRUE(byHand.Create(W, H));
    byHand.FillFull(0);
    // Drawn in index order, the character over the background, and without a camera. This matches
    // the screen because the front camera has not been moved yet.
    for (int i = 0; i < 2; ++i) vv.GetFrontLayer(i)->Draw(&byHand, nullptr);
    EXPECT_TRUE(ImagesEqual(byHand, screen));

    CDIBCamera* camera = vv.GetFrontCamera();
    camera->ResetMove();
    // The first point is where the camera starts, the second where it goes. Five frames reach 150
    // of 300 ms, the middle of the way.
    camera->AddMove(400, 300, 0, 0);
    camera->AddMove(460, 330, 0, 30);
    camera->StartMove(300);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_TRUE(MatchesCrop(screen, X0, Y0, "pages_camera_half"));
    // Eleven frames make 330 ms, one past the end, so the move has stopped and the crop shows the
    // final position.
    for (int i = 0; i < 6; ++i) Frame();
    EXPECT_FALSE(camera->mbMove);
    EXPECT_TRUE(MatchesCrop(screen, X0, Y0, "pages_camera_end"));
}

}  // namespace
