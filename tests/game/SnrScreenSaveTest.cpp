// Save points and loading on the scenario screen: the scenario-state blob and
// its 56-byte tail, a loaded game resuming at its load point, damaged or
// missing saves, the text settings a save brings back, and the round trip
// through the game state's save files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/KeyCodes.h"
#include "platform/ByteStream.h"
#include "platform/FileIo.h"
#include "scenario/CDIBSnrLayer.h"
#include "scenario/CDIBSnrVVram.h"
#include "scenario/CMesTextBuffer.h"
#include "scenario/CSnrBuffer.h"
#include "tests/game/SnrScreenRig.h"
#include "tests/support/SoundPlayers.h"
#include "tools/lib/OggMake.h"

namespace {

using keva_test::ScreenChange;
using keva_test::SnrScreenRig;

constexpr const char* kLoadFailed = "セーブデータの読み込みに失敗しました。";

// The tail as a reader of its own sees it.
struct Tail {
    int32_t loadPoint;
    uint32_t timerTarget, timerElapsed;
    uint8_t kinsoku, textDown;
    int32_t left, top, right, bottom;
    int32_t lineGap, charGap, fontIndex, fontSize;
    uint32_t color, shadowColor;
    uint8_t bold, shadow;
};

Tail ReadTail(const uint8_t* blob, size_t size)
{
    EXPECT_GE(size, kSnrScreenTailSize);
    ByteReader in(blob + size - kSnrScreenTailSize, kSnrScreenTailSize);
    Tail t;
    t.loadPoint = in.I32();
    t.timerTarget = in.U32();
    t.timerElapsed = in.U32();
    t.kinsoku = in.U8();
    t.textDown = in.U8();
    t.left = in.I32();
    t.top = in.I32();
    t.right = in.I32();
    t.bottom = in.I32();
    t.lineGap = in.I32();
    t.charGap = in.I32();
    t.fontIndex = in.I32();
    t.fontSize = in.I32();
    t.color = in.U32();
    t.shadowColor = in.U32();
    t.bold = in.U8();
    t.shadow = in.U8();
    EXPECT_FALSE(in.Failed());
    EXPECT_EQ(in.Remaining(), 0u);
    return t;
}

// Patches an i32 of the tail (offset inside the tail).
void PatchTail(std::vector<uint8_t>& blob, size_t offset, int32_t value)
{
    const size_t at = blob.size() - kSnrScreenTailSize + offset;
    for (int i = 0; i < 4; ++i) blob[at + size_t(i)] = uint8_t(uint32_t(value) >> (8 * i));
}

TEST(SnrScreenSave, SavePointWritesTheBlobWithItsTail)
{
    SnrScreenRig rig("lpt");
    ASSERT_TRUE(rig.Start("MESFTSIZE 30\nMESFTCOLOR 0, 1, 2, 3\nMESFTBLOD 1\nMESTXKINSOKU 1\n"
                          "ATIMES 500\nLPT 4\nMOV 10, 1\nEND\n"));
    rig.Step();  // up to ATIMES
    for (int i = 0; i < 3; ++i) rig.Step();
    ASSERT_EQ(rig.Var(10), 1);
    ASSERT_GT(rig.save.mnStateSize, int32_t(kSnrScreenTailSize));

    // The interpreter's part, then the window's text settings.
    std::vector<uint8_t> expected;
    ByteWriter out(expected);
    rig.Snr()->SaveState(out, 4);
    rig.Wnd()->GetTextBuffer()->GetLayout().Write(out);
    EXPECT_EQ(size_t(rig.save.mnStateSize), expected.size());

    const Tail t = ReadTail(rig.save.mpStateBuffer, size_t(rig.save.mnStateSize));
    EXPECT_EQ(t.loadPoint, 4);
    EXPECT_EQ(t.timerTarget, 500u);
    EXPECT_EQ(t.timerElapsed, 30u);  // ATIMES ended its frame; LPT ran one frame later
    EXPECT_EQ(t.kinsoku, 1);
    EXPECT_EQ(t.textDown, 0);
    EXPECT_EQ(t.left, 8);
    EXPECT_EQ(t.top, 8);
    EXPECT_EQ(t.right, 645);
    EXPECT_EQ(t.bottom, 116);
    EXPECT_EQ(t.lineGap, 4);
    EXPECT_EQ(t.charGap, 1);
    EXPECT_EQ(t.fontIndex, 0);
    EXPECT_EQ(t.fontSize, 30);
    EXPECT_EQ(t.color, 0xFF010203u);
    EXPECT_EQ(t.shadowColor, 0xFF010101u);
    EXPECT_EQ(t.bold, 1);
    EXPECT_EQ(t.shadow, 0);
    // The save point also keeps the settings.
    std::vector<uint8_t> config;
    EXPECT_TRUE(platform::ReadWholeFile(rig.Root() + "/SAVE/CONFIG.SAV", config));
}

// A loaded game: its variables, pages and text settings back, the script at
// the load point, the window closed (and MSG does not open it).
TEST(SnrScreenSave, LoadedGameResumesAtItsLoadPointWithTheWindowClosed)
{
    SnrScreenRig rig("load");
    rig.save.mConfig.nMesSpeed = 255;
    rig.services.mbNoneEffect = 1;
    rig.UseStandIns();
    ASSERT_TRUE(rig.Start("MOV 5, (v[5] + 1)\n"
                          "IMREAD 0, \"NAME_P.MGD\"\nLYIMAGE 0, 0\nOVERLAP 1, 10\n"
                          "MESFTSIZE 30\n"
                          "MWO\n"
                          ".loadpoint 0\nLPT 0\n"
                          "MOV 6, (v[6] + 1)\n"
                          "MSG 1, -1, \"\", \"あ\"\n"
                          "MOV 7, 1\nEND\n"));
    rig.UseFlow();
    ASSERT_GT(rig.StepUntil([&] { return rig.Wnd()->IsBusy(); }), 0);
    ASSERT_EQ(rig.Var(5), 1);
    ASSERT_EQ(rig.Var(6), 1);
    rig.Wnd()->OnClickQSAVEBTN();
    ASSERT_TRUE(rig.slots.Has(999));
    // The play goes on and changes things.
    rig.Var(5) = 77;
    rig.Var(6) = 77;
    rig.Wnd()->GetTextBuffer()->SetLayout([&] {
        MESTEXTLAYOUT l = rig.Wnd()->GetTextBuffer()->GetLayout();
        l.nFontSize = 12;
        return l;
    }());

    CDIBSnrScreen* old = rig.Snr();
    rig.Wnd()->OnClickQLOADBTN();
    ASSERT_GT(rig.StepUntil([&] { return !rig.Flow()->IsChanging() && rig.Current() != old; }), 0);
    CDIBSnrScreen* loaded = rig.Snr();
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(rig.Boxes().empty());
    EXPECT_EQ(rig.slots.loads, std::vector<int32_t>{999});
    // The screen ran the load point's LPT and the command after it, not the start.
    rig.Step();
    EXPECT_EQ(rig.Var(5), 1);
    EXPECT_EQ(rig.Var(6), 2);
    EXPECT_EQ(loaded->GetMesWnd()->GetTextBuffer()->GetLayout().nFontSize, 30);
    const CDIBSnrLayer* layer = loaded->GetVVram()->GetFrontLayer(0);
    ASSERT_NE(layer, nullptr);
    EXPECT_STREQ(layer->GetImageName(), "NAME_P.MGD");
    // The window stays closed: the message plays in it unseen.
    EXPECT_TRUE(loaded->GetMesWnd()->IsBusy());
    EXPECT_FALSE(loaded->GetMesWnd()->IsOpening());
    rig.Step({VK_LBUTTON});
    rig.Step();
    EXPECT_EQ(rig.Var(7), 1);
    EXPECT_FALSE(loaded->GetMesWnd()->IsOpening());
}

// A slot that cannot be read, one without a script state, one whose load point
// is not in the script, one whose blob is cut: the read error, then the title.
TEST(SnrScreenSave, FailedLoadShowsTheReadErrorAndGoesBackToTheTitle)
{
    enum Damage { kNoSlot, kNoState, kBadLoadPoint, kCut };
    for (const Damage d : {kNoSlot, kNoState, kBadLoadPoint, kCut}) {
        SCOPED_TRACE(int(d));
        SnrScreenRig rig("loadfail");
        rig.UseStandIns();
        // MESTXAREA ends the frame: the saving game stops there.
        ASSERT_TRUE(rig.Start(".loadpoint 0\nLPT 0\nMESTXAREA\nMOV 5, 1\nEND\n", nullptr, "TITLE_M"));
        if (d != kNoState) rig.Step();  // at the save point
        if (d != kNoSlot) {
            ASSERT_TRUE(rig.slots.Save(3));
        }
        if (d == kBadLoadPoint) PatchTail(rig.slots.Blob(3), 0, 9);
        if (d == kCut) rig.slots.Blob(3).resize(rig.slots.Blob(3).size() - 10);
        rig.screen.reset();

        std::unique_ptr<CDIBSnrScreen> screen(CDIBSnrScreen::MakeLoadGame(3, "TITLE_M"));
        ASSERT_NE(screen, nullptr);
        rig.services.calls.clear();
        rig.Var(5) = 0;
        screen->OnChangeScreen1st();
        ASSERT_EQ(rig.Boxes().size(), 1u);
        EXPECT_EQ(rig.Boxes()[0], kLoadFailed);
        EXPECT_TRUE(screen->IsHalted());
        EXPECT_TRUE(rig.services.calls.empty());  // not while the flow's change runs
        rig.SetInput();
        screen->Move(30);
        ASSERT_EQ(rig.services.calls.size(), 1u);
        const ScreenChange& c = rig.services.calls[0];
        EXPECT_FALSE(c.keep);
        ASSERT_EQ(rig.made.size(), 1u);
        EXPECT_EQ(c.next, rig.made[0]);
        EXPECT_EQ(rig.made[0]->kind, "title");
        EXPECT_STREQ(c.bgm.szName, "TITLE_M");
        EXPECT_EQ(rig.Var(5), 0);  // no script ran
        screen->Move(30);
        EXPECT_EQ(rig.services.calls.size(), 1u);
        EXPECT_EQ(rig.services.mbForceClose, 0);
    }
}

// The text rectangle and font size from a save must suit the window's text
// images (a sound save always does: MESFTSIZE holds the size): a rectangle
// outside them or a size they cannot show refuses the save.
TEST(SnrScreenSave, RestoredTextSettingsMustSuitTheWindowsTextImages)
{
    struct Case {
        int32_t left, top, right, bottom, size;
        bool taken;
    };
    for (const Case c : {Case{10, 12, 300, 80, 20, true}, Case{8, 8, 645, 116, 109, true},
                         Case{0, 0, 5000, 5000, 24, false}, Case{-5, 8, 200, 50, 24, false},
                         Case{8, 8, 645, 116, 0, false}, Case{8, 8, 645, 116, 110, false},
                         Case{300, 8, 200, 50, 24, false}}) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top << "," << c.right << "," << c.bottom << " " << c.size);
        SnrScreenRig rig("restorelayout");
        ASSERT_TRUE(rig.Start(".loadpoint 0\nLPT 0\nMESTXAREA\nEND\n"));
        rig.Step();
        ASSERT_TRUE(rig.slots.Save(1));
        std::vector<uint8_t>& blob = rig.slots.Blob(1);
        PatchTail(blob, 14, c.left);
        PatchTail(blob, 18, c.top);
        PatchTail(blob, 22, c.right);
        PatchTail(blob, 26, c.bottom);
        PatchTail(blob, 42, c.size);
        rig.screen.reset();
        std::unique_ptr<CDIBSnrScreen> screen(CDIBSnrScreen::MakeLoadGame(1, ""));
        ASSERT_NE(screen, nullptr);
        screen->OnChangeScreen1st();
        const MESTEXTLAYOUT& l = screen->GetMesWnd()->GetTextBuffer()->GetLayout();
        EXPECT_EQ(screen->IsHalted(), !c.taken);
        EXPECT_EQ(rig.Boxes().empty(), c.taken);
        EXPECT_EQ(l.nLeft, c.taken ? c.left : 8);
        EXPECT_EQ(l.nRight, c.taken ? c.right : 645);
        EXPECT_EQ(l.nBottom, c.taken ? c.bottom : 116);
        EXPECT_EQ(l.nFontSize, c.taken ? c.size : 24);
    }
}

// A new game forgets the last game's save point: saved before its own first
// one, it cannot resume the game before.
TEST(SnrScreenSave, NewGameClearsTheScriptState)
{
    SnrScreenRig rig("newgame");
    rig.save.mnStateSize = 100;
    ASSERT_TRUE(rig.Start("END\n"));
    EXPECT_EQ(rig.save.mnStateSize, 0);
    EXPECT_STREQ(rig.save.mSnrFileName, "TEST");
}

// Through the game state's own save files: play to a save point, save to slot 0,
// start a new game, load slot 0: the game resumes at its load point with its
// variables, strings, image slots, pages, music and text settings, and the
// file's state blob (read back here from the file's end) is the save point's.
TEST(SnrScreenSave, RoundTripThroughTheSaveFiles)
{
    keva_test::SoundPlayers players;  // outlives the rig's screens
    SnrScreenRig rig("roundtrip");
    for (const char* folder : {"BGM", "SE"}) platform::MakeDirectory(rig.Root() + "/" + folder);
    const std::vector<uint8_t> tone = oggmake::SineOgg(2, 44100, 44100, 440.0, 0.3);
    keva_test::WriteFileBytes(rig.Root() + "/BGM/M1.OGG", std::string(tone.begin(), tone.end()));
    ASSERT_TRUE(players.Start(rig.Root()));
    players.Install(rig.services);
    ResetSaveSlotOps();  // the game state's own
    rig.save.mConfig.nMesSpeed = 255;
    rig.services.mbNoneEffect = 1;
    rig.UseStandIns();
    ASSERT_TRUE(rig.Start("MOV 5, 42\nBGMPLAY \"M1\", 0, 1, 0\n"
                          "IMREAD 2, \"NAME_P.MGD\"\nLYIMAGE 0, 2\nOVERLAP 1, 10\n"
                          "MESFTSIZE 30\nMWO\n"
                          ".loadpoint 0\nLPT 0\n"
                          "MOV 7, (v[7] + 1)\n"
                          "MSG 1, -1, \"\", \"あ\"\nEND\n"));
    CopyFixed(rig.save.mStrValue[3], kSaveNameSize, "hello");
    rig.UseFlow();
    ASSERT_GT(rig.StepUntil([&] {
        players.Frame();
        return rig.Wnd()->IsBusy();
    }),
              0);
    ASSERT_TRUE(players.bgm.CheckPlaying("M1"));
    ASSERT_TRUE(SaveSlot(0));
    const std::vector<uint8_t> saved(rig.save.mpStateBuffer, rig.save.mpStateBuffer + rig.save.mnStateSize);

    // The file's state blob, unscrambled, is the save point's; its tail names load point 0.
    std::vector<uint8_t> file;
    ASSERT_TRUE(platform::ReadWholeFile(rig.Root() + "/SAVE/GAME00.SAV", file));
    const size_t thumb = size_t(kSaveSumWidth) * kSaveSumHeight * 4;
    ASSERT_EQ(file.size(), kSaveFileFixedBytes + thumb + saved.size());
    std::vector<uint8_t> blob(file.end() - std::ptrdiff_t(saved.size()), file.end());
    SnrScramble(blob.data(), blob.size());
    EXPECT_EQ(blob, saved);
    EXPECT_EQ(ReadTail(blob.data(), blob.size()).loadPoint, 0);
    EXPECT_EQ(ReadTail(blob.data(), blob.size()).fontSize, 30);

    // A new game over it, with other values and no music.
    players.bgm.Stop(0);
    CopyFixed(rig.save.mStrValue[3], kSaveNameSize, "");
    CDIBSnrScreen* fresh = CDIBSnrScreen::MakeNewGame("TEST", "");
    ASSERT_NE(fresh, nullptr);
    OVPARAM none;
    none.Clear();
    rig.services.ChangeScreen(&none, nullptr, nullptr, fresh, false);
    ASSERT_GT(rig.StepUntil([&] { return rig.Current() == fresh && !rig.Flow()->IsChanging(); }), 0);
    players.bgm.Stop(0);
    rig.Var(5) = 0;
    rig.Var(7) = 0;
    ASSERT_EQ(rig.save.mnStateSize, 0);

    CDIBSnrScreen* loaded = CDIBSnrScreen::MakeLoadGame(0, "");
    ASSERT_NE(loaded, nullptr);
    rig.services.ChangeScreen(&none, nullptr, nullptr, loaded, false);
    ASSERT_GT(rig.StepUntil([&] { return rig.Current() == loaded && !rig.Flow()->IsChanging(); }), 0);
    rig.Step();
    EXPECT_TRUE(rig.Boxes().empty());
    EXPECT_EQ(rig.Var(5), 42);
    EXPECT_EQ(rig.Var(7), 2);  // saved at 1, then the command after the load point
    EXPECT_STREQ(rig.save.mStrValue[3], "hello");
    ASSERT_NE(rig.save.mpImage[2], nullptr);
    EXPECT_STREQ(loaded->GetVVram()->GetFrontLayer(0)->GetImageName(), "NAME_P.MGD");
    EXPECT_TRUE(players.bgm.CheckPlaying("M1"));
    EXPECT_EQ(loaded->GetMesWnd()->GetTextBuffer()->GetLayout().nFontSize, 30);
    EXPECT_FALSE(loaded->GetMesWnd()->IsOpening());
}

}  // namespace
