// Layers: defaults and setters, the dirty rule, drawing through the three
// stretched blits and the camera, drawing through an animation, the save record.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/CCpuInfo.h"
#include "graphics/CDIBCamera.h"
#include "graphics/CDIBImage.h"
#include "platform/ByteStream.h"
#include "scenario/CDIBSnrAction.h"
#include "scenario/CDIBSnrLayer.h"
#include "tests/support/ImageDiff.h"
#include "tests/support/PagesRig.h"

namespace {

using keva_test::ImagesEqual;
using keva_test::PagesFakeMovie;
using keva_test::PagesRig;
using keva_test::RectIs;

// Distinct, partly transparent pixels.
uint32_t Pattern(int x, int y)
{
    // The alpha is 0 wherever x + y divides by 5 and 0x40 to 0xFF elsewhere, so a blit that skips,
    // blends or copies pixels gives a different result for each choice. Pattern(0, 0) is 0, and
    // Pattern(1, 0) is 0x4D090001: alpha 0x40 + 13, red 9, green 0, blue 1 ^ 0.
    const uint32_t a = (x + y) % 5 == 0 ? 0u : 0x40u + uint32_t((x * 13 + y * 7) % 0xC0);
    return (a << 24) | (uint32_t(x * 9 & 0xFF) << 16) | (uint32_t(y * 5 & 0xFF) << 8) | uint32_t((x ^ y) & 0xFF);
}

// The quad of a layer drawn at (x, y) with size w x h from an sw x sh picture.
DIBVERTEX Quad(int x, int y, int w, int h, int sw, int sh, uint32_t color)
{
    // Corners name the last pixel inside, hence the - 1 on both sides, and run clockwise from the
    // top left. For 150 x 90 at (30, 20) from a 100 x 60 picture the target corners are 30..179
    // and 20..109, the source corners 0..99 and 0..59.
    DIBVERTEX q{};
    q.pos[0] = {int16_t(x), int16_t(y), 0};
    q.pos[1] = {int16_t(x + w - 1), int16_t(y), 0};
    q.pos[2] = {int16_t(x + w - 1), int16_t(y + h - 1), 0};
    q.pos[3] = {int16_t(x), int16_t(y + h - 1), 0};
    q.src[0] = {0, 0};
    q.src[1] = {int16_t(sw - 1), 0};
    q.src[2] = {int16_t(sw - 1), int16_t(sh - 1)};
    q.src[3] = {0, int16_t(sh - 1)};
    q.color = color;
    return q;
}

class LayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One pixel path is fixed so that the layer's blit and the blit made by hand for
        // comparison run the same code; TearDown puts it back to Auto for the tests that follow.
        SetPixelPath(PixelPath::Packed);
        // The fixture owns the animations; a layer gets just the table. Layers are locals of a
        // test body, so they are gone before TearDown deletes the entries.
        for (auto& a : actions) {
            a = new CDIBSnrAction();
            a->Initialize();
        }
        sprite = rig.AddSprite("CHR", 100, 60, Pattern);
        ASSERT_NE(sprite, nullptr);
        ASSERT_TRUE(target.Create(320, 240));
        ASSERT_TRUE(expected.Create(320, 240));
        // Both pictures start from the same opaque colour, so comparing them untouched is how a
        // test shows that nothing was drawn.
        target.FillFull(0xFF102030);
        expected.FillFull(0xFF102030);
    }
    void TearDown() override
    {
        // Deleting a null entry does nothing, which lets a test that lends a slot to a stack
        // object clear the slot afterwards.
        for (auto& a : actions) delete a;
        SetPixelPath(PixelPath::Auto);
    }

    PagesRig rig;
    CDIBSnrAction* actions[kSnrActionCount] = {};
    CDIBSprite* sprite = nullptr;
    CDIBImage target, expected;
};

TEST_F(LayerTest, InitializeGivesTheGameDefaults)
{
    CDIBSnrLayer layer(actions);
    // Set before Initialize, so the zero position checked below has to come from Initialize and
    // not from the constructor.
    layer.SetPos(5, 6, 7);
    ASSERT_TRUE(layer.Initialize());
    const SnrLayerProp& p = layer.GetProp();
    EXPECT_EQ(p.bDirty, 0);
    EXPECT_EQ(p.pImage, nullptr);
    // The position is back at zero although it was 5, 6, 7 a moment ago. Zero width and height are
    // not an empty layer: Draw then takes the image's own size.
    EXPECT_EQ(p.nX, 0);
    EXPECT_EQ(p.nY, 0);
    EXPECT_EQ(p.nZ, 0);
    EXPECT_EQ(p.nWidth, 0);
    EXPECT_EQ(p.nHeight, 0);
    EXPECT_EQ(p.nColor, 0xFFFFFFFFu);
    EXPECT_EQ(p.bBlend, 1);
    EXPECT_EQ(p.bAnti, 0);
    EXPECT_EQ(p.nAction, 0);
    EXPECT_EQ(p.bCamera, 1);
    EXPECT_EQ(p.bBillboard, 0);
    EXPECT_EQ(p.fXYRate, 1.0f);
    EXPECT_EQ(p.fWRate, 1.0f);
}

TEST_F(LayerTest, SetColorClampsEachChannel)
{
    CDIBSnrLayer layer(actions);
    layer.Initialize();
    // The arguments are alpha, red, green, blue. 300 is held to 0xFF, -5 to 0x00, 128 stays 0x80
    // and 255 stays 0xFF, which packs to 0xFF0080FF.
    layer.SetColor(300, -5, 128, 255);
    EXPECT_EQ(layer.GetProp().nColor, 0xFF0080FFu);
}

TEST_F(LayerTest, EverySetterMarksDirtyAndMoveDecidesTheNextFrame)
{
    // A setter marks the layer even when the value may not change what is seen: SetImage(nullptr)
    // on a layer without an image still counts as a change and returns true.
    const std::vector<std::function<void(CDIBSnrLayer&)>> setters = {
        [](CDIBSnrLayer& l) { l.SetPos(1, 2, 3); },
        [](CDIBSnrLayer& l) { l.SetBaseSize(10, 20); },
        [](CDIBSnrLayer& l) { l.SetColor(1, 2, 3, 4); },
        [](CDIBSnrLayer& l) { l.SetBlend(false); },
        [](CDIBSnrLayer& l) { l.SetAnti(true); },
        [](CDIBSnrLayer& l) { l.SetAction(3); },
        [](CDIBSnrLayer& l) { l.SetCameraState(false, true, 0.5f, 2.0f); },
        [](CDIBSnrLayer& l) { EXPECT_TRUE(l.SetImage("CHR")); },
        [](CDIBSnrLayer& l) { EXPECT_TRUE(l.SetImage(nullptr)); },
    };
    for (size_t i = 0; i < setters.size(); ++i) {
        // A fresh layer for each setter keeps a flag raised by one from hiding a setter that
        // raises none.
        CDIBSnrLayer layer(actions);
        layer.Initialize();
        setters[i](layer);
        EXPECT_TRUE(layer.IsDirty()) << "setter " << i;
        // Move works the flag out anew for the coming frame. With no movie and no updated
        // animation there is nothing left to redraw, so it drops to false; SetAction(3) names an
        // idle animation and so drops too.
        layer.Move(30);
        EXPECT_FALSE(layer.IsDirty()) << "setter " << i;
    }
}

TEST_F(LayerTest, FailedImageReadLeavesNoImageAndTheDirtyFlag)
{
    CDIBSnrLayer layer(actions);
    layer.Initialize();
    ASSERT_TRUE(layer.SetImage("CHR"));
    // One reference is the one the sprite has from being added to the rig, the second is the
    // layer's.
    EXPECT_EQ(rig.mCache.GetReferences(sprite), 2);
    // Without this the flag raised by the successful SetImage would still stand, and the check
    // after the failed one would say nothing.
    layer.Move(30);  // not dirty now
    EXPECT_FALSE(layer.SetImage("MISSING"));
    // A failed read does not keep the old picture: the layer ends with no image, and the flag
    // stays as it was before the call.
    EXPECT_EQ(layer.GetProp().pImage, nullptr);
    EXPECT_FALSE(layer.IsDirty());
    EXPECT_EQ(rig.mCache.GetReferences(sprite), 1);  // the old image was given back
}

TEST_F(LayerTest, DefaultsAndDestructionGiveTheImageBack)
{
    {
        CDIBSnrLayer layer(actions);
        layer.Initialize();
        layer.SetImage("CHR");
        layer.SetPos(4, 4, 0);
        // SetDefaultProp has to give the reference back before it clears the pointer; otherwise
        // the count would stay at 2 with nobody left to lower it.
        layer.SetDefaultProp();
        EXPECT_EQ(layer.GetProp().pImage, nullptr);
        EXPECT_EQ(layer.GetProp().nX, 0);
        EXPECT_FALSE(layer.IsDirty());
        EXPECT_EQ(rig.mCache.GetReferences(sprite), 1);
        // Taken again so that the end of the block tests the destructor, after the explicit reset
        // has been tested above.
        layer.SetImage("CHR");
        EXPECT_EQ(rig.mCache.GetReferences(sprite), 2);
    }
    EXPECT_EQ(rig.mCache.GetReferences(sprite), 1);
}

// Which blit a layer takes, against the image library with the quad built by hand.
TEST_F(LayerTest, BlendColourAndAntiChooseTheBlit)
{
    // Each row names the blit by member pointer, so the expected picture is made by calling it
    // directly on the sprite.
    struct Case {
        bool blend, anti;
        uint32_t color;
        void (CDIBImage::*blit)(CDIBImage*, const DIBVERTEX*, bool);
        bool antiArg;
    };
    // Without blend, opaque white needs no colour work and goes to the copy; another colour goes
    // to the fast blit. With blend the blending one is taken whatever the colour, and it alone
    // receives the anti flag.
    const Case cases[] = {
        {false, false, 0xFFFFFFFFu, &CDIBImage::StretchBltCopy, false},
        {false, true, 0x80FFFFFFu, &CDIBImage::StretchBltFast, false},  // anti only smooths a blend
        {false, false, 0xFF8040C0u, &CDIBImage::StretchBltFast, false},
        {true, false, 0xFFFFFFFFu, &CDIBImage::StretchBltBlend, false},
        {true, true, 0xC0FFFFFFu, &CDIBImage::StretchBltBlend, true},
    };
    for (const Case& c : cases) {
        CDIBSnrLayer layer(actions);
        layer.Initialize();
        layer.SetImage("CHR");
        layer.SetPos(30, 20, 0);
        // 150 x 90 from 100 x 60 is a stretch by one and a half, so target pixels fall between
        // source pixels and the sampling matters.
        layer.SetBaseSize(150, 90);
        layer.SetBlend(c.blend);
        layer.SetAnti(c.anti);
        // The shift binds tighter than the mask, so each channel comes out whole: 0xFF8040C0 gives
        // 255, 128, 64, 192.
        layer.SetColor(int32_t(c.color >> 24), int32_t(c.color >> 16 & 0xFF), int32_t(c.color >> 8 & 0xFF),
                       int32_t(c.color & 0xFF));
        // Both pictures are refilled because the previous row has drawn into them, and a blend
        // depends on what lies beneath.
        target.FillFull(0xFF102030);
        expected.FillFull(0xFF102030);
        layer.Draw(&target, nullptr);
        DIBVERTEX q = Quad(30, 20, 150, 90, 100, 60, c.color);
        (sprite->*c.blit)(&expected, &q, c.antiArg);
        EXPECT_TRUE(ImagesEqual(expected, target)) << "blend " << c.blend << " colour " << std::hex << c.color;
    }
}

TEST_F(LayerTest, PlainCopyKeepsPixelsAlphaIncludedAtTheImageSize)
{
    CDIBSnrLayer layer(actions);
    layer.Initialize();
    layer.SetImage("CHR");
    // With blend off and the colour still white this is the plain copy. No base size is set, so
    // the image's 100 x 60 applies, and source pixels with alpha 0 replace the background too.
    layer.SetBlend(false);
    layer.SetPos(7, 9, 0);
    layer.Draw(&target, nullptr);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x) ASSERT_EQ(target.GetRow(y + 9)[x + 7], Pattern(x, y)) << x << "," << y;
    // The picture covers columns 7 to 106 and rows 9 to 68, so column 107 and row 69 are the first
    // that must keep the fill colour.
    EXPECT_TRUE(RectIs(target, 107, 9, 10, 60, 0xFF102030));  // one column past the width: untouched
    EXPECT_TRUE(RectIs(target, 7, 69, 100, 5, 0xFF102030));
}

TEST_F(LayerTest, WidthStretchesTheImageAcrossThatManyColumns)
{
    // One row of distinct opaque columns.
    rig.AddSprite("ROW", 100, 1, [](int x, int) { return 0xFF000000u | uint32_t(x); });
    CDIBSnrLayer layer(actions);
    layer.Initialize();
    layer.SetImage("ROW");
    layer.SetBlend(false);
    // Height 0 falls back to the image's one row while the width is stretched: each side is
    // decided separately.
    layer.SetBaseSize(200, 0);
    layer.Draw(&target, nullptr);
    const uint32_t* row = target.GetRow(0);
    EXPECT_EQ(row[0], 0xFF000000u);
    // The last target column shows the last source column, 99 = 0x63. Alpha is equal throughout,
    // so the ordering check below compares column numbers and catches a step backwards.
    EXPECT_EQ(row[199], 0xFF000063u);
    EXPECT_EQ(row[200], 0xFF102030u);
    for (int x = 1; x < 200; ++x) EXPECT_GE(row[x], row[x - 1]) << x;
    EXPECT_TRUE(RectIs(target, 0, 1, 320, 1, 0xFF102030));
}

// Corners beyond 16 bits saturate instead of wrapping round into the picture.
TEST_F(LayerTest, PositionsBeyondSixteenBitsStayOffThePicture)
{
    // Cut to 16 bits, 65546 and -65526 would both become 10 and put the picture in plain view.
    for (int32_t x : {65536 + 10, -65536 + 10}) {
        CDIBSnrLayer layer(actions);
        layer.Initialize();
        layer.SetImage("CHR");
        layer.SetBlend(false);
        layer.SetPos(x, 10, 0);
        layer.Draw(&target, nullptr);
        EXPECT_TRUE(ImagesEqual(expected, target)) << x;
    }
}

TEST_F(LayerTest, NoImageDrawsNothing)
{
    CDIBSnrLayer layer(actions);
    layer.Initialize();
    layer.SetPos(0, 0, 0);
    layer.Draw(&target, nullptr);
    EXPECT_TRUE(ImagesEqual(expected, target));
}

TEST_F(LayerTest, CameraGetsTheLayerSettingsAndProjects)
{
    CDIBCamera camera;
    camera.Initialize();
    // The zoom gives the camera a visible effect, which the second half of the test needs.
    camera.mfZoom = 0.5f;  // a zoomed camera: the layer is drawn twice as far from the centre
    CDIBSnrLayer layer(actions);
    layer.Initialize();
    layer.SetImage("CHR");
    layer.SetBlend(false);
    layer.SetCameraState(false, true, 0.25f, 3.0f);
    layer.Draw(&target, &camera);
    // Draw writes the layer's settings into the camera it is handed, even when the layer has the
    // camera switched off, and they stay there after the call.
    EXPECT_EQ(camera.mbEnable, 0);
    EXPECT_EQ(camera.mbBillboard, 1);
    EXPECT_EQ(camera.mfXYRate, 0.25f);
    EXPECT_EQ(camera.mfWRate, 3.0f);
    // Camera off: drawn as without camera.
    DIBVERTEX q = Quad(0, 0, 100, 60, 100, 60, 0xFFFFFFFFu);
    sprite->StretchBltCopy(&expected, &q, false);
    EXPECT_TRUE(ImagesEqual(expected, target));

    // Camera on: the quad goes through the camera first.
    layer.SetCameraState(true, false, 1.0f, 1.0f);
    layer.SetPos(100, 80, 0);
    target.FillFull(0xFF102030);
    expected.FillFull(0xFF102030);
    layer.Draw(&target, &camera);
    q = Quad(100, 80, 100, 60, 100, 60, 0xFFFFFFFFu);
    // This has to follow the layer's Draw: the camera still holds the settings lent to it there,
    // so the same transform is applied to the quad built by hand.
    camera.Transform(&q, 1);
    // Without this an unmoved quad would pass the comparison just as well.
    EXPECT_NE(q.pos[0].x, 100);  // the zoom moved it
    sprite->StretchBltCopy(&expected, &q, false);
    EXPECT_TRUE(ImagesEqual(expected, target));
}

TEST_F(LayerTest, AnimationThatIsNotSetUpOrOutsideTheTableDrawsNothing)
{
    // Animation numbers count from 1, so number 1 is actions[0], which is initialised but not set
    // up. The layer has an image, so falling back to a plain draw would show; a number that leads
    // to no running animation must leave the target alone.
    for (int32_t action : {1, 256, 257, -1}) {
        CDIBSnrLayer layer(actions);
        layer.Initialize();
        layer.SetImage("CHR");
        layer.SetAction(action);
        layer.Draw(&target, nullptr);
        EXPECT_TRUE(ImagesEqual(expected, target)) << action;
    }
}

TEST_F(LayerTest, ReleasedAnimationDrawsNothingWhileTheLayerNamesIt)
{
    SnrActionParam param{};
    param.nType = SNRACT_2DROT;
    param.rot.nPeriod = 1000;
    // Slot 2 is the animation that SetAction(3) names below.
    ASSERT_TRUE(actions[2]->Setup(&param));
    actions[2]->Play();
    CDIBSnrLayer layer(actions);
    layer.Initialize();
    layer.SetImage("CHR");
    layer.SetAction(3);
    // Set up, the animation draws the layer...
    layer.Draw(&target, nullptr);
    EXPECT_FALSE(ImagesEqual(expected, target));
    // ...released, the layer that still names it draws nothing and stays clean.
    actions[2]->Move(false, 30);
    actions[2]->Release();
    target.FillFull(0xFF102030);
    // Clears the flag the setters raised; a released animation must not raise it again.
    layer.Move(30);
    EXPECT_FALSE(layer.IsDirty());
    layer.Draw(&target, nullptr);
    EXPECT_TRUE(ImagesEqual(expected, target));
    // Releasing an animation does not reach back into the layer, which keeps the number.
    EXPECT_EQ(layer.GetProp().nAction, 3);
}

// An animation that records the request it is handed.
class RecordingAction : public CDIBSnrAction {
public:
    // The request is copied by value, so the test can read it after the layer's Draw has returned.
    void Draw(const SnrDrawParam* p) override { last = *p, ++draws; }
    SnrDrawParam last{};
    int draws = 0;
};

TEST_F(LayerTest, NamedAnimationGetsTheDrawRequestInstead)
{
    RecordingAction rec;
    // The table's own animation is freed first, since the slot is about to point at a stack object
    // and nothing else would delete it.
    delete actions[4];
    actions[4] = &rec;
    CDIBCamera camera;
    camera.Initialize();
    CDIBSnrLayer layer(actions);
    layer.Initialize();
    layer.SetImage("CHR");
    layer.SetPos(11, 12, 13);
    // Width 0 is filled in from the image as 100 and height 40 is passed on, so the animation gets
    // final sizes.
    layer.SetBaseSize(0, 40);
    layer.SetColor(0x80, 1, 2, 3);
    layer.SetAnti(true);
    layer.SetAction(5);
    layer.SetCameraState(true, true, 2.0f, 0.5f);
    layer.Draw(&target, &camera);
    // Cleared before the first ASSERT, which leaves the test on failure: TearDown would otherwise
    // delete the stack object.
    actions[4] = nullptr;
    ASSERT_EQ(rec.draws, 1);
    EXPECT_EQ(rec.last.pTarget, &target);
    EXPECT_EQ(rec.last.pSource, sprite);
    EXPECT_EQ(rec.last.nX, 11);
    EXPECT_EQ(rec.last.nY, 12);
    EXPECT_EQ(rec.last.nZ, 13);
    EXPECT_EQ(rec.last.nWidth, 100);
    EXPECT_EQ(rec.last.nHeight, 40);
    EXPECT_EQ(rec.last.nColor, 0x80010203u);
    EXPECT_EQ(rec.last.bBlend, 1);
    EXPECT_EQ(rec.last.bAnti, 1);
    EXPECT_EQ(rec.last.pCamera, &camera);
    EXPECT_EQ(camera.mbBillboard, 1);  // lent before the animation draws
    EXPECT_EQ(camera.mfXYRate, 2.0f);
    EXPECT_TRUE(ImagesEqual(expected, target));  // the layer drew nothing itself
}

TEST_F(LayerTest, UpdatedAnimationKeepsTheLayerDirty)
{
    CDIBSnrLayer layer(actions);
    layer.Initialize();
    layer.SetAction(2);
    // The flag is set by hand because no animation is moved here. The layer's Move reads it from
    // slot 1, named by number 2, and stays dirty for as long as it is set.
    actions[1]->mbUpdated = 1;
    layer.Move(30);
    EXPECT_TRUE(layer.IsDirty());
    actions[1]->mbUpdated = 0;
    layer.Move(30);
    EXPECT_FALSE(layer.IsDirty());
}

TEST_F(LayerTest, MovieLayerIsDirtyEveryFrameAndMovesItsMovie)
{
    PagesFakeMovie* movie = rig.AddSprite<PagesFakeMovie>("OP.mpg", 8, 8, [](int, int) { return 0xFF0000FFu; });
    ASSERT_NE(movie, nullptr);
    CDIBSnrLayer layer(actions);
    layer.Initialize();
    ASSERT_TRUE(layer.SetImage("OP.mpg"));
    for (int frame = 0; frame < 3; ++frame) {
        // The layer's Move also passes the elapsed time to its movie, so three frames of 30 ms add
        // up to 90.
        layer.Move(30);
        EXPECT_TRUE(layer.IsDirty());
        // Cleared by hand between the frames, so that the next Move counts as a new frame for the
        // movie.
        movie->bMoved = 0;
    }
    EXPECT_EQ(movie->nMoves, 3);
    EXPECT_EQ(movie->nMovedMs, 90);
}

// ---- save record ----

std::vector<uint8_t> SaveLayer(const CDIBSnrLayer& layer)
{
    std::vector<uint8_t> bytes;
    ByteWriter out(bytes);
    layer.Save(out);
    return bytes;
}

int32_t I32At(const std::vector<uint8_t>& b, size_t at)
{
    // Least significant byte first. The bytes are widened to unsigned before the shift so that a
    // top bit does not shift into a sign; the last cast turns 0xFFFFFFFD back into -3.
    return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
}

TEST_F(LayerTest, RecordWithoutImageIs105BytesWithAZeroName)
{
    CDIBSnrLayer layer(actions);
    layer.Initialize();
    layer.SetPos(-3, 4, 5);
    layer.SetBaseSize(6, 7);
    layer.SetColor(1, 2, 3, 4);
    layer.SetBlend(false);
    layer.SetAnti(true);
    layer.SetAction(9);
    layer.SetCameraState(false, true, 0.5f, 2.0f);
    const std::vector<uint8_t> b = SaveLayer(layer);
    // The record is packed: a dirty byte, a 64-byte name, five integers from 65, the colour at 85,
    // two flags, the action at 91, two flags and two floats at 97 and 101, which end at 105.
    ASSERT_EQ(b.size(), kSnrLayerRecordSize);
    EXPECT_EQ(b[0], 1);  // dirty
    for (size_t i = 1; i < 65; ++i) EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(I32At(b, 65), -3);
    EXPECT_EQ(I32At(b, 69), 4);
    EXPECT_EQ(I32At(b, 73), 5);
    EXPECT_EQ(I32At(b, 77), 6);
    EXPECT_EQ(I32At(b, 81), 7);
    EXPECT_EQ(uint32_t(I32At(b, 85)), 0x01020304u);
    EXPECT_EQ(b[89], 0);  // blend
    EXPECT_EQ(b[90], 1);  // anti
    EXPECT_EQ(I32At(b, 91), 9);
    EXPECT_EQ(b[95], 0);  // camera
    EXPECT_EQ(b[96], 1);  // billboard
    float rate;
    // Offset 97 is not aligned for a float, so the bytes are copied out instead of being read
    // through a cast pointer.
    std::memcpy(&rate, &b[97], 4);
    EXPECT_EQ(rate, 0.5f);
    std::memcpy(&rate, &b[101], 4);
    EXPECT_EQ(rate, 2.0f);
}

TEST_F(LayerTest, RecordRoundTripReadsTheImageAgain)
{
    CDIBSnrLayer layer(actions);
    layer.Initialize();
    layer.SetImage("CHR");
    layer.SetPos(10, 20, 30);
    layer.SetColor(200, 100, 50, 25);
    layer.SetCameraState(true, true, 0.75f, 1.5f);
    const std::vector<uint8_t> b = SaveLayer(layer);
    ASSERT_EQ(b.size(), kSnrLayerRecordSize);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[1])), "CHR");

    CDIBSnrLayer loaded(actions);
    loaded.Initialize();
    ByteReader in(b.data(), b.size());
    ASSERT_TRUE(loaded.Load(in));
    EXPECT_EQ(in.Pos(), b.size());
    EXPECT_EQ(loaded.GetProp().pImage, sprite);
    // One reference from the rig and one for each of the two layers: loading takes its own.
    EXPECT_EQ(rig.mCache.GetReferences(sprite), 3);
    // Saving the loaded layer compares the whole record at once, the dirty byte included.
    EXPECT_EQ(SaveLayer(loaded), b);
}

TEST_F(LayerTest, MovieRecordHoldsRateAndPause)
{
    PagesFakeMovie* movie = rig.AddSprite<PagesFakeMovie>("OP.MPG", 8, 8, [](int, int) { return 0xFF00FF00u; });
    movie->fRate = 1.5f;
    movie->bPaused = 1;
    CDIBSnrLayer layer(actions);
    layer.Initialize();
    layer.SetImage("OP.MPG");
    layer.SetPos(1, 2, 3);
    const std::vector<uint8_t> b = SaveLayer(layer);
    ASSERT_EQ(b.size(), kSnrLayerMovieRecordSize);
    float rate;
    std::memcpy(&rate, &b[65], 4);
    EXPECT_EQ(rate, 1.5f);
    // A movie puts five more bytes between the name and the position, four of rate and one of
    // pause, so x moves from offset 65 to 70.
    EXPECT_EQ(b[69], 1);
    EXPECT_EQ(I32At(b, 70), 1);

    // Both layers share this one movie object. Its state is changed after the save, so the values
    // checked below can only have come from the record.
    movie->fRate = 0.0f;
    movie->bPaused = 0;
    CDIBSnrLayer loaded(actions);
    loaded.Initialize();
    ByteReader in(b.data(), b.size());
    ASSERT_TRUE(loaded.Load(in));
    EXPECT_EQ(in.Pos(), b.size());
    EXPECT_EQ(movie->fRate, 1.5f);
    EXPECT_EQ(movie->bPaused, 1);
    EXPECT_EQ(loaded.GetProp().nY, 2);
}

// The movie bytes follow from the stored name: a movie that cannot be read
// again still leaves the rest of the record (and the next record) in step.
TEST_F(LayerTest, MovieThatCannotBeReadAgainKeepsTheRecordInStep)
{
    rig.AddSprite<PagesFakeMovie>("GONE.mpg", 8, 8, [](int, int) { return 0xFF00FF00u; });
    CDIBSnrLayer layer(actions);
    layer.Initialize();
    layer.SetImage("GONE.mpg");
    layer.SetPos(41, 42, 43);
    layer.SetAction(7);
    std::vector<uint8_t> b = SaveLayer(layer);
    // The layer gives the movie back before the cache is released, so no layer holds a pointer to
    // it afterwards.
    layer.SetDefaultProp();
    CDIBSnrLayer next(actions);
    next.Initialize();
    next.SetPos(99, 98, 97);
    const std::vector<uint8_t> second = SaveLayer(next);
    b.insert(b.end(), second.begin(), second.end());
    // From here the name in the first record can no longer be found, although its five movie bytes
    // are still in the stream.
    rig.mCache.Release();  // the movie is gone

    CDIBSnrLayer a(actions), c(actions);
    a.Initialize();
    c.Initialize();
    ByteReader in(b.data(), b.size());
    ASSERT_TRUE(a.Load(in));
    // Had the first Load left the movie bytes unread, this one would start five bytes early and x
    // would not be 99.
    ASSERT_TRUE(c.Load(in));
    EXPECT_EQ(in.Pos(), b.size());
    EXPECT_EQ(a.GetProp().pImage, nullptr);
    EXPECT_EQ(a.GetProp().nX, 41);
    EXPECT_EQ(a.GetProp().nAction, 7);
    EXPECT_EQ(c.GetProp().nX, 99);
    EXPECT_EQ(c.GetProp().nZ, 97);
}

TEST_F(LayerTest, ShortRecordFails)
{
    CDIBSnrLayer layer(actions);
    layer.Initialize();
    std::vector<uint8_t> b = SaveLayer(layer);
    // The cuts fall before the dirty byte, inside the name, and one byte short of the last float,
    // so a record is refused even when just its final field is incomplete.
    for (size_t cut : {size_t(0), size_t(30), b.size() - 1}) {
        ByteReader in(b.data(), cut);
        CDIBSnrLayer loaded(actions);
        loaded.Initialize();
        EXPECT_FALSE(loaded.Load(in)) << cut;
    }
}

}  // namespace
