// Image, layer, transition, camera, cursor and animation commands frame by
// frame over real composition pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/CDIBCamera.h"
#include "graphics/CDIBOverlap.h"
#include "graphics/CDIBSprite.h"
#include "scenario/CDIBSnrAction.h"
#include "scenario/CDIBSnrLayer.h"
#include "scenario/CDIBSnrVVram.h"
#include "scenario/SnrCommands.h"
#include "tests/support/InterpRig.h"
#include "tests/support/PagesRig.h"
#include "tools/lib/Mgd.h"

using keva_test::InterpRig;

namespace {

// A picture of one colour written as NAME.MGD into the rig's MGD folder.
void WritePicture(InterpRig& rig, const std::string& name, int w, int h, uint32_t argb)
{
    keva_tools::MgdSource src;
    src.width = w;
    src.height = h;
    src.pixels.assign(size_t(w) * size_t(h), argb);
    std::vector<uint8_t> out;
    ASSERT_TRUE(keva_tools::EncodeMgd(src, mgd::kCodecRaw, {}, 4, out));
    rig.WriteMgdFile(name + ".MGD", out);
}

CDIBSnrVVram* Pages(InterpRig& rig) { return rig.mScreen->mpVVram; }
const SnrLayerProp& Back(InterpRig& rig, int layer) { return Pages(rig)->GetBackLayer(layer)->GetProp(); }

// Runs frames until variable 0 becomes non-zero; the frame number (1-based), or -1.
int FramesUntilVar0(InterpRig& rig, int limit, int* exchangeFrame = nullptr, int click = -1)
{
    const int32_t front = Pages(rig)->GetFrontPage();
    for (int f = 1; f <= limit; ++f) {
        if (f == click) rig.Frame({VK_LBUTTON});
        else rig.Frame();
        if (exchangeFrame && *exchangeFrame < 0 && Pages(rig)->GetFrontPage() != front) *exchangeFrame = f;
        if (rig.Var(0) != 0) return f;
    }
    return -1;
}

}  // namespace

// OVERLAP 1, 500 (Fade): the record asks for 501 ms. Phase 0 ends frame 1,
// phase 1 starts the transition in frame 2; at 30 ms a frame it reaches its end
// in frame 18, ends (and the pages exchange) in frame 19; OVERLAP sees it
// inactive in frame 20 and ends that frame's run, so the next command runs in
// frame 21 -- two frames after the exchange, as the phases give.
TEST(CmdImageTest, OverlapFadePhasesAreFrameExact)
{
    InterpRig rig("cmd_overlap_fade");
    ASSERT_TRUE(rig.Start("OVERLAP 1, 500\nMOV 0, 1\nEND\n"));
    rig.Frame();
    EXPECT_EQ(rig.mScreen->mnRunStep, 1);
    EXPECT_FALSE(Pages(rig)->GetOverlap()->mbActive);
    rig.Frame();
    EXPECT_EQ(rig.mScreen->mnRunStep, 2);
    EXPECT_TRUE(Pages(rig)->GetOverlap()->mbActive);
    EXPECT_EQ(Pages(rig)->GetOverlap()->mnEffect, OV_FADE);
    EXPECT_EQ(Pages(rig)->GetOverlap()->mnMaxTime, 501);
    int exchange = -1;
    const int done = FramesUntilVar0(rig, 100, &exchange);
    EXPECT_EQ(exchange + 2, 19);
    EXPECT_EQ(done + 2, 21);
    EXPECT_EQ(Pages(rig)->GetFrontPage(), 1);
    EXPECT_TRUE(rig.Boxes().empty());
}

// With "NoneEffect" the transition ends on the frame after it starts; the next
// command still runs at least three frames after OVERLAP began.
TEST(CmdImageTest, OverlapWithNoneEffectEndsOnTheNextFrame)
{
    InterpRig rig("cmd_overlap_none");
    rig.mServices.mbNoneEffect = 1;
    ASSERT_TRUE(rig.Start("OVERLAP 1, 5000\nMOV 0, 1\nEND\n"));
    int exchange = -1;
    const int done = FramesUntilVar0(rig, 100, &exchange);
    EXPECT_EQ(exchange, 3);
    EXPECT_EQ(done, 5);
}

TEST(CmdImageTest, OverlapParameterFormsAndEffectsThatDoNotStart)
{
    struct Row {
        const char* command;
        const char* error;  // null: accepted
        bool exchanges;
        int exchangeFrame = 3;  // when it exchanges
    };
    const Row rows[] = {
        {"OVERLAP 0, 0", nullptr, true},
        {"OVERLAP 1, \"x\"", "【OVERLAP】パラメータタイプが不正エラー(パラメータ：2番)", false},
        {"OVERLAP 1", "【OVERLAP】パラメータ数が不正エラー(パラメータ数：1個)", false},
        {"OVERLAP 1, 10, 3", "【OVERLAP】パラメータ数が不正エラー(パラメータ数：3個)", false},
        {"OVERLAP 2, 300, 1, \"RULE\"", nullptr, true},
        {"OVERLAP 2, 300, 1, \"RULE\", 40", nullptr, true},
        {"OVERLAP 2, 300, 1", "【OVERLAP】パラメータ数が不正エラー(パラメータ数：3個)", false},
        {"OVERLAP 2, 300, 1, 5", "【OVERLAP】パラメータタイプが不正エラー(パラメータ：4番)", false},
        {"OVERLAP 3, 300, 0, \"RULE\"", nullptr, true},
        {"OVERLAP 4, 300", "【OVERLAP】パラメータ数が不正エラー(パラメータ数：2個)", false},
        {"OVERLAP 5, 300, 5, 0, 1, 0", "【OVERLAP】パラメータタイプが不正エラー(パラメータ：3番)", false},
        // Film reads nothing further: no times, so it ends on its first Move.
        {"OVERLAP 12, \"any\", 1, 2, 3, 4, 5", nullptr, true, 2},
        {"OVERLAP 20", nullptr, false},
        {"OVERLAP -1, 1", nullptr, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.command);
        InterpRig rig("cmd_overlap_forms");
        rig.mServices.mbNoneEffect = 1;
        rig.UseSpriteCache();
        WritePicture(rig, "RULE", 800, 600, 0xFF808080);
        ASSERT_TRUE(rig.Start(std::string(r.command) + "\nMOV 0, 1\nEND\n"));
        int exchange = -1;
        const int done = FramesUntilVar0(rig, 20, &exchange);
        if (r.error) {
            ASSERT_EQ(rig.Boxes().size(), 1u);
            EXPECT_EQ(rig.Boxes()[0], r.error);
            EXPECT_EQ(done, -1);
            continue;
        }
        EXPECT_TRUE(rig.Boxes().empty()) << (rig.Boxes().empty() ? "" : rig.Boxes()[0]);
        if (r.exchanges) {
            EXPECT_EQ(exchange, r.exchangeFrame);
        } else {
            // Nothing started: OVERLAP finishes in frame 3 (the frame after phase 1), no exchange.
            EXPECT_EQ(exchange, -1);
            EXPECT_EQ(done, 4);
        }
    }
}

// CAMMOVE on the front camera waits for the move; a click ends it in one frame;
// on the back camera the script goes on at once.
TEST(CmdImageTest, CamMoveWaitsForTheFrontCameraOnly)
{
    const std::string move = "CAMMOVE 0, 1000, 400, 300, 0, 0, 500, 300, 0, 20\nMOV 0, 1\nEND\n";
    {
        InterpRig rig("cmd_cammove");
        ASSERT_TRUE(rig.Start(move));
        rig.Frame();
        EXPECT_TRUE(Pages(rig)->GetFrontCamera()->mbMove);
        EXPECT_EQ(Pages(rig)->GetFrontCamera()->mnKeyCount, 2);
        const int done = FramesUntilVar0(rig, 100);
        // 1000 ms at 30 ms a frame: the move ends in the 34th frame of movement.
        EXPECT_GE(done, 32);
        EXPECT_LE(done, 36);
    }
    {
        InterpRig rig("cmd_cammove_click");
        ASSERT_TRUE(rig.Start(move));
        rig.Frame();
        rig.Frame();
        EXPECT_EQ(rig.Var(0), 0);
        rig.Frame({VK_LBUTTON});
        EXPECT_FALSE(Pages(rig)->GetFrontCamera()->mbMove);
        rig.Frame();
        EXPECT_EQ(rig.Var(0), 1);
    }
    {
        InterpRig rig("cmd_cammove_back");
        ASSERT_TRUE(rig.Start("CAMMOVE 1, 1000, 400, 300, 0, 0, 500, 300, 0, 20, 7\nMOV 0, 1\nEND\n"));
        rig.Frame();
        EXPECT_EQ(rig.Var(0), 1);
        EXPECT_TRUE(Pages(rig)->GetBackCamera()->mbMove);
        EXPECT_EQ(Pages(rig)->GetBackCamera()->mnKeyCount, 2);  // the left-over parameter is ignored
    }
}

TEST(CmdImageTest, LayerCommandsSetTheBackPageOnly)
{
    InterpRig rig("cmd_layers");
    ASSERT_TRUE(rig.Start("LYPOS 2, 10, -20, 30\nLYSIZE 2, 64, 48\nLYCOLOR 2, 300, 128, -5, 7\n"
                          "LYBLEND 2, 0\nLYANTI 2, 9\nLYACTION 2, 5\nLYACTION 3, -1\n"
                          "LYCAMSTATE 2, 0, 1, 50, 250\nMOV 0, 1\nEND\n"));
    rig.Frame();
    ASSERT_EQ(rig.Var(0), 1);
    const SnrLayerProp& p = Back(rig, 2);
    EXPECT_EQ(p.nX, 10);
    EXPECT_EQ(p.nY, -20);
    EXPECT_EQ(p.nZ, 30);
    EXPECT_EQ(p.nWidth, 64);
    EXPECT_EQ(p.nHeight, 48);
    EXPECT_EQ(p.nColor, 0xFF800007u);
    EXPECT_EQ(p.bBlend, 0);
    EXPECT_EQ(p.bAnti, 1);
    EXPECT_EQ(p.nAction, 6);
    EXPECT_EQ(Back(rig, 3).nAction, 0);
    EXPECT_EQ(p.bCamera, 0);
    EXPECT_EQ(p.bBillboard, 1);
    EXPECT_FLOAT_EQ(p.fXYRate, 0.5f);
    EXPECT_FLOAT_EQ(p.fWRate, 2.5f);
    const SnrLayerProp& front = Pages(rig)->GetFrontLayer(2)->GetProp();
    EXPECT_EQ(front.nX, 0);
    EXPECT_EQ(front.nColor, 0xFFFFFFFFu);
}

TEST(CmdImageTest, ImageSlotsAndLayerImages)
{
    InterpRig rig("cmd_images");
    CSpriteCache* cache = rig.UseSpriteCache();
    WritePicture(rig, "PIC", 40, 30, 0xFF112233);
    ASSERT_TRUE(rig.Start("IMREAD 4, \"PIC\"\nLYIMAGE 1, 4\nLYIMAGE 2, \"PIC\"\nIMREAD 5, \"NONE\"\n"
                          "LYIMAGE 3, 9\nIMFREE 4\nMOV 0, 1\nEND\n"));
    rig.Frame();
    ASSERT_EQ(rig.Var(0), 1);
    ASSERT_EQ(rig.Boxes().size(), 2u);
    EXPECT_EQ(rig.Boxes()[0], "【IMREAD】読み込みエラー(ファイル名：NONE)");
    EXPECT_EQ(rig.Boxes()[1], "【LYIMAGE】読み込みエラー(ファイル名：)");
    EXPECT_EQ(rig.mSave.mpImage[4], nullptr);
    EXPECT_EQ(rig.mSave.mpImage[5], nullptr);
    ASSERT_NE(Back(rig, 1).pImage, nullptr);
    EXPECT_EQ(Back(rig, 1).pImage, Back(rig, 2).pImage);
    EXPECT_EQ(Back(rig, 1).pImage->GetWidth(), 40);
    EXPECT_EQ(Back(rig, 3).pImage, nullptr);
    EXPECT_EQ(cache->GetReferences(Back(rig, 1).pImage), 2);  // the two layers; the slot let go
}

// A composed back page reaches the screen only through OVERLAP (copied
// without blending, so the pixels are exact).
TEST(CmdImageTest, BackPageShowsAfterTheTransition)
{
    InterpRig rig("cmd_compose");
    rig.UseSpriteCache();
    WritePicture(rig, "RED", 800, 600, 0xFFFF0000);
    ASSERT_TRUE(rig.Start("LYIMAGE 0, \"RED\"\nLYBLEND 0, 0\nOVERLAP 0, 0\nMOV 0, 1\nEND\n"));
    CDIBImage target;
    ASSERT_TRUE(target.Create(800, 600));
    rig.Frame();
    rig.mScreen->CopyImage(&target);
    EXPECT_EQ(target.GetBits()[0], 0u);
    EXPECT_EQ(Pages(rig)->GetBackImage()->GetBits()[0], 0xFFFF0000u);
    FramesUntilVar0(rig, 20);
    rig.mScreen->CopyImage(&target);
    EXPECT_EQ(target.GetBits()[800 * 300 + 400], 0xFFFF0000u);
}

TEST(CmdImageTest, TableIndicesOutsideTheirRangesAreParameterErrors)
{
    struct Row {
        const char* command;
        const char* text;
    };
    const Row rows[] = {
        {"LYPOS 16, 0, 0, 0", "【LYPOS】パラメータが不正エラー(パラメータ：1番)"},
        {"LYIMAGE -1, \"A\"", "【LYIMAGE】パラメータが不正エラー(パラメータ：1番)"},
        {"LYIMAGE 0, 256", "【LYIMAGE】パラメータが不正エラー(パラメータ：2番)"},
        {"IMREAD 256, \"A\"", "【IMREAD】パラメータが不正エラー(パラメータ：1番)"},
        {"IMFREE -1", "【IMFREE】パラメータが不正エラー(パラメータ：1番)"},
        {"LYACTION 0, 256", "【LYACTION】パラメータが不正エラー(パラメータ：2番)"},
        {"ACTMAKE 256, 0, 1, 1, 1", "【ACTMAKE】パラメータが不正エラー(パラメータ：1番)"},
        {"ACTPLAY 1, 2, 300", "【ACTPLAY】パラメータが不正エラー(パラメータ：3番)"},
        {"ACTFREE 999", "【ACTFREE】パラメータが不正エラー(パラメータ：1番)"},
        {"SCREENACT 256", "【SCREENACT】パラメータが不正エラー(パラメータ：1番)"},
        {"CURSOR 256, 0", "【CURSOR】パラメータが不正エラー(パラメータ：1番)"},
        {"CURSOR 0, 16", "【CURSOR】パラメータが不正エラー(パラメータ：2番)"},
        {"ACTPLAY 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11", "【ACTPLAY】パラメータ数が不正エラー(パラメータ数：11個)"},
        {"ACTSTOP 1, \"x\"", "【ACTSTOP】パラメータタイプが不正エラー(パラメータ：2番)"},
        {"ACTMAKE 0, 0, 1, 1", "【ACTMAKE】パラメータ数が不正エラー(パラメータ数：4個)"},
        {"ACTMAKE 0, 1, 1, 1, 1, 1, 1", "【ACTMAKE】パラメータ数が不正エラー(パラメータ数：7個)"},
        {"ACTMAKE 0, 4, 1, 1", "【ACTMAKE】パラメータ数が不正エラー(パラメータ数：4個)"},
        {"CAMMOVE 0, 100, 1, 2, 3", "【CAMMOVE】パラメータ数が不正エラー(パラメータ数：5個)"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.command);
        InterpRig rig("cmd_image_errors");
        ASSERT_TRUE(rig.Start(std::string(r.command) + "\nMOV 0, 1\nEND\n"));
        rig.Frame();
        ASSERT_EQ(rig.Boxes().size(), 1u);
        EXPECT_EQ(rig.Boxes()[0], r.text);
        EXPECT_EQ(rig.Pos(), 0);
        EXPECT_TRUE(rig.mScreen->IsHalted());
    }
}

TEST(CmdImageTest, ActMakeFillsTheSetupRecordPerKind)
{
    InterpRig rig("cmd_actmake");
    ASSERT_TRUE(rig.Start("ACTMAKE 1, 0, 3000, 2, 1\n"
                          "ACTMAKE 2, 1, 1000, 1, 0, 10, 20, 30, 40\n"        // 10 parameters: one whole point
                          "ACTMAKE 3, 1, 1000, 0, 1, 10, 20, 30, 40, 50, 60\n"  // 11: two points
                          "ACTMAKE 4, 2, 250, 100, 200, 8, 2\n"
                          "ACTMAKE 5, 4\n"
                          "ACTMAKE 6, 4, 5000, 100, 200, 0\n"
                          "ACTMAKE 7, 9, 1, 2, 3\n"
                          "MOV 0, 1\nEND\n"));
    rig.Frame();
    ASSERT_EQ(rig.Var(0), 1);
    ASSERT_TRUE(rig.Boxes().empty()) << rig.Boxes()[0];
    auto act = [&](int n) { return Pages(rig)->GetAction(n + 1); };
    EXPECT_EQ(act(1)->GetType(), SNRACT_2DROT);
    EXPECT_EQ(act(1)->GetParam().rot.nPeriod, 3000);
    EXPECT_EQ(act(1)->GetParam().rot.nRepeat, 2);
    EXPECT_EQ(act(1)->GetParam().rot.nDirection, 1);
    const SnrActionParam& s2 = act(2)->GetParam();
    EXPECT_EQ(s2.scroll.nTime, 1000);
    EXPECT_EQ(s2.scroll.bLoop, 1);
    EXPECT_EQ(s2.scroll.bCurve, 0);
    EXPECT_EQ(s2.scroll.nCount, 1);
    EXPECT_EQ(s2.scroll.nX[0], 10);
    EXPECT_EQ(s2.scroll.nZ[0], 30);
    EXPECT_EQ(s2.scroll.nX[1], 0);
    const SnrActionParam& s3 = act(3)->GetParam();
    EXPECT_EQ(s3.scroll.nCount, 2);
    EXPECT_EQ(s3.scroll.nX[1], 40);
    EXPECT_EQ(s3.scroll.nZ[1], 60);
    EXPECT_EQ(act(4)->GetType(), SNRACT_RASTER);
    EXPECT_EQ(act(4)->GetParam().raster.nFadeIn, 100);
    EXPECT_EQ(act(4)->GetParam().raster.nFadeOut, 200);
    EXPECT_EQ(act(4)->GetParam().raster.nAmplitude, 8);
    EXPECT_EQ(act(4)->GetParam().raster.nMode, 2);
    EXPECT_EQ(act(5)->GetParam().fire.nHeatBase, 10000);
    EXPECT_EQ(act(5)->GetParam().fire.nCenter, 400);
    EXPECT_EQ(act(5)->GetParam().fire.nWidth, 800);
    EXPECT_EQ(act(5)->GetParam().fire.nFront, 1);
    EXPECT_EQ(act(6)->GetParam().fire.nHeatBase, 5000);
    EXPECT_EQ(act(6)->GetParam().fire.nFront, 0);
    EXPECT_FALSE(act(7)->IsSetup());
}

TEST(CmdImageTest, ActPlayStopFreeAndScreenAct)
{
    InterpRig rig("cmd_actplay");
    ASSERT_TRUE(rig.Start("ACTMAKE 1, 0, 3000, 0, 0\nACTPLAY 1, 2\nSCREENACT 1\nACTSTOP 1\n"
                          "ACTFREE 1\nSCREENACT 4\nSCREENACT -1\nMOV 0, 1\nEND\n"));
    auto act = [&](int n) { return Pages(rig)->GetAction(n + 1); };
    rig.Frame();  // ACTMAKE, ACTPLAY (ends the run)
    EXPECT_TRUE(act(1)->IsPlaying());
    EXPECT_FALSE(act(2)->IsSetup());
    rig.Frame();  // SCREENACT 1
    EXPECT_EQ(Pages(rig)->GetScreenAction(), 2);
    rig.Frame();  // ACTSTOP
    EXPECT_FALSE(act(1)->IsPlaying());
    rig.Frame();  // ACTFREE: the page animation let go
    EXPECT_FALSE(act(1)->IsSetup());
    EXPECT_EQ(Pages(rig)->GetScreenAction(), 0);
    rig.Frame();
    EXPECT_EQ(Pages(rig)->GetScreenAction(), 5);
    rig.Frame();
    EXPECT_EQ(Pages(rig)->GetScreenAction(), 0);
    rig.Frame();
    EXPECT_EQ(rig.Var(0), 1);
    EXPECT_TRUE(rig.Boxes().empty());
}

TEST(CmdImageTest, MovieCommandsPassOverNamesThatAreNoMovie)
{
    InterpRig rig("cmd_movie");
    rig.UseSpriteCache();
    WritePicture(rig, "PIC", 4, 4, 0xFF000000);
    ASSERT_TRUE(rig.Start("MOVIEPAUSE \"PIC\", 1\nMOVIERATE \"NONE\", 50\nMOVIELOOP \"PIC\", 2\nMOV 0, 1\nEND\n"));
    for (int i = 0; i < 4; ++i) rig.Frame();
    EXPECT_EQ(rig.Var(0), 1);
    EXPECT_TRUE(rig.Boxes().empty());
    // Every reference the commands took is given back.
    for (int i = 0; i < CSpriteCache::kEntryCount; ++i) EXPECT_EQ(rig.mCache->GetEntry(i).references, 0) << i;
}

TEST(CmdImageTest, MovieCommandsPauseRateAndRestartAMovieSprite)
{
    InterpRig rig("cmd_movie_sprite");
    auto* movie = new keva_test::PagesFakeMovie();
    ASSERT_TRUE(movie->Create(4, 4));
    movie->SetKey("OP.mpg");
    ASSERT_TRUE(rig.UseSpriteCache()->Add(movie));
    ASSERT_TRUE(rig.Start("MOVIEPAUSE \"OP.mpg\", 1\nMOVIERATE \"OP.mpg\", 150\nMOVIELOOP \"OP.mpg\", -1\n"
                          "MOV 0, 1\nEND\n"));
    for (int i = 0; i < 4; ++i) rig.Frame();
    EXPECT_EQ(rig.Var(0), 1);
    EXPECT_EQ(movie->bPaused, 1);
    EXPECT_FLOAT_EQ(movie->fRate, 1.5f);
    EXPECT_EQ(movie->nPlays, 1);
    EXPECT_EQ(movie->nLoopLimit, -1);
    EXPECT_EQ(rig.mCache->GetReferences(movie), 1);  // the cache's own; the commands gave theirs back
}

// A picture that cannot be read leaves the layer without image, and the page
// no longer shows the picture the layer had before.
TEST(CmdImageTest, LayerImageThatCannotBeReadClearsTheOldPicture)
{
    InterpRig rig("cmd_image_gone");
    rig.UseSpriteCache();
    WritePicture(rig, "RED", 800, 600, 0xFFFF0000);
    ASSERT_TRUE(rig.Start("LYIMAGE 0, \"RED\"\nLYBLEND 0, 0\nATIMES 0\nLYIMAGE 0, \"NONE\"\nATIMES 0\n"
                          "LYIMAGE 0, \"RED\"\nATIMES 0\nLYIMAGE 0, -1\nATIMES 0\nEND\n"));
    rig.Frame();
    EXPECT_EQ(Pages(rig)->GetBackImage()->GetBits()[0], 0xFFFF0000u);
    rig.Frame();  // the name that cannot be read
    EXPECT_EQ(Back(rig, 0).pImage, nullptr);
    EXPECT_EQ(Pages(rig)->GetBackImage()->GetBits()[0], 0u);
    rig.Frame();
    EXPECT_EQ(Pages(rig)->GetBackImage()->GetBits()[0], 0xFFFF0000u);
    rig.Frame();  // a slot number outside the table is refused before anything changes
    EXPECT_EQ(rig.Boxes().size(), 2u);
    EXPECT_EQ(rig.Boxes()[0], "【LYIMAGE】読み込みエラー(ファイル名：NONE)");
    EXPECT_EQ(rig.mCache->GetReferences(Back(rig, 0).pImage), 1);
    EXPECT_EQ(Pages(rig)->GetBackImage()->GetBits()[0], 0xFFFF0000u);
}

// ACTFREE lets the front page's layers go of the animation; the back page's
// layers keep their reference, other animations are untouched, and freeing an
// animation that is not set up changes nothing.
TEST(CmdImageTest, ActFreeClearsOnlyTheFrontPageReferences)
{
    InterpRig rig("cmd_actfree");
    ASSERT_TRUE(rig.Start("ACTMAKE 3, 0, 1000, 0, 0\nACTMAKE 0, 0, 1000, 0, 0\nACTFREE 3\nACTFREE 3\nMOV 0, 1\nEND\n"));
    CDIBSnrVVram* vv = Pages(rig);
    vv->GetFrontLayer(2)->SetAction(4);
    vv->GetFrontLayer(5)->SetAction(1);
    vv->GetBackLayer(2)->SetAction(4);
    rig.Frame();
    EXPECT_FALSE(vv->GetAction(4)->IsSetup());
    EXPECT_TRUE(vv->GetAction(1)->IsSetup());
    EXPECT_EQ(vv->GetFrontLayer(2)->GetProp().nAction, 0);
    EXPECT_EQ(vv->GetFrontLayer(5)->GetProp().nAction, 1);
    EXPECT_EQ(Back(rig, 2).nAction, 4);
    vv->GetFrontLayer(7)->SetAction(4);
    rig.Frame();  // the second ACTFREE: animation 3 is no longer set up
    EXPECT_EQ(vv->GetFrontLayer(7)->GetProp().nAction, 4);
    EXPECT_EQ(rig.Var(0), 0);
    rig.Frame();
    EXPECT_EQ(rig.Var(0), 1);
    EXPECT_TRUE(rig.Boxes().empty());
}
