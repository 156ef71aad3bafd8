// The options screen: its layout (group 2, "OPTION"), the controls set from the
// settings, each handler on its field of the settings record and on the live
// setting (display message, players, speeds, skip mode), the test sounds, OK,
// Cancel restoring the 32-byte record, and bad files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/KeyCodes.h"
#include "framework/CDIBBaseCtrl.h"
#include "framework/CDIBScrollCtrl.h"
#include "game/CDIBOptionScreen.h"
#include "media/VolumeTable.h"
#include "platform/ByteStream.h"
#include "tests/game/DialogRig.h"
#include "tests/media/SoundRig.h"

namespace {

using keva_test::CellColor;
using keva_test::CellSize;
using keva_test::DialogRig;
using Left = DialogRig::Left;

// The same value is written as the base picture and later expected back from the composed image,
// so the two must stay one constant.
constexpr uint32_t kBaseColor = 0xFF405060;
// These sizes feed the parts picture, the hit map rectangles and the click positions alike.
// Changing one through its constant keeps the three in step; a literal in any one place would make
// clicks miss.
constexpr int kButtonW = 60, kButtonH = 30;
// With the default margins of 4 and 3 the track leaves 200 - 7 = 193 pixels of range for the
// values 0 to 255. The thumb width matters only where a test looks at the thumb's position.
constexpr int kTrackW = 200, kTrackH = 20, kThumbW = 10;

// Searches the game's own list of slider ids, so the tests need no second list of which controls
// have ten cells and a track-sized rectangle.
bool IsSlider(int32_t id)
{
    for (int32_t s : kOptionSliderIds)
        if (s == id) return true;
    return false;
}

// Background 255, each control's rectangle its id.
std::string HitMapText(const OptionLayout& l)
{
    // The background value 255 lies well above the ids 0 to 18, so a pixel outside the rectangles
    // cannot be taken for a control.
    std::string t = "fill 255\n";
    for (int id = 0; id < kOptionCtrls; ++id) {
        // The rectangle must be as large as the picture the control draws, which differs between
        // sliders (200 x 20) and buttons (60 x 30).
        const bool slider = IsSlider(id);
        t += "rect " + std::to_string(l.ctrl[id].nX) + " " + std::to_string(l.ctrl[id].nY) + " " +
             std::to_string(slider ? kTrackW : kButtonW) + " " + std::to_string(slider ? kTrackH : kButtonH) + " " +
             std::to_string(id) + "\n";
    }
    return t;
}

// Serialises the record with its own Write, so one comparison covers every field it writes. A
// handler that changes a second field by mistake then shows up even where the test does not name
// that field.
std::vector<uint8_t> Bytes(const ConfigRecord& c)
{
    std::vector<uint8_t> out;
    ByteWriter w(out);
    c.Write(w);
    return out;
}

// The value a click `d` pixels into the track's range gives (margins 4 and 3).
int32_t ValueAt(int d) { return int32_t(float(d) / float(kTrackW - 7) * 255.0f); }

// A record unlike the defaults in every field.
ConfigRecord OddConfig()
{
    // The speeds and volumes 11, 22, 33, 44 and 55 all differ, so a value written to or read from
    // the wrong field is noticed. No control changes the 0x5A, which must come through each
    // operation untouched.
    ConfigRecord c = {0, 1, 11, 22, 1, 1, 1, 0x5A, 33, 44, 55};
    return c;
}

// Supplies each test with a rig holding valid pictures, a hit map and a known record, while the
// tests decide when the screen opens. Tests with definition rows call SetupStatic before Open, and
// those that need players call StartSound first.
class OptionScreenTest : public ::testing::Test {
protected:
    OptionScreenTest() : rig("optionscreen") {}
    void SetUp() override
    {
        // The layout is static and outlives a test, so it is reset before use and again in
        // TearDown; otherwise names or margins set by one test would reach the next.
        CDIBOptionScreen::ResetStatic();
        rig.WriteBase("OPTION_B", kBaseColor);
        // The cell order has to match the default cell numbers, which count from 1: nine buttons
        // with five cells each take 1 to 45, the track takes 46 to 50 and the thumb 51 to 55.
        std::vector<CellSize> cells(45, {kButtonW, kButtonH});
        cells.insert(cells.end(), 5, {kTrackW, kTrackH});
        cells.insert(cells.end(), 5, {kThumbW, kTrackH});
        rig.WriteParts("OPTION_P", cells);
        // The rectangles are drawn at the default positions. A test that moves a control by
        // definition rows has to write a new map before it can click that control.
        rig.WriteHitMap("OPTION_C.BMP", HitMapText(CDIBOptionScreen::DefaultLayout()));
        rig.save.mConfig = OddConfig();
    }
    void TearDown() override
    {
        // The screen is released while its owner in the rig still exists and before the static
        // layout is reset.
        screen.reset();
        CDIBOptionScreen::ResetStatic();
    }

    // Opens a fresh screen over the rig's owner and may be called repeatedly in one test. The
    // assignment deletes the previous screen before Initialize runs, and a failed Initialize
    // leaves the pointer null, so no half-built screen stays behind.
    bool Open()
    {
        screen = std::make_unique<CDIBOptionScreen>(&rig.owner);
        if (screen->Initialize(nullptr)) return true;
        screen.reset();
        return false;
    }
    // Players with a test effect and a test voice.
    void StartSound()
    {
        // Both default names are TEST.OGG, so only the folder tells the effect from the voice. The
        // differing tone values keep the two files from being alike.
        rig.WriteTone("SE", "TEST.OGG", 0.5, 882.0);
        rig.WriteTone("VOICE", "TEST.OGG", 0.5, 441.0);
        ASSERT_TRUE(rig.StartSound());
    }
    // Reads the layout in force, not the defaults, so positions computed from it follow any rows a
    // test has loaded.
    const CtrlLayout& Layout(int32_t id) const { return CDIBOptionScreen::sLayout.ctrl[id]; }
    CDIBBaseCtrl* Ctrl(int32_t id) const { return screen->GetCtrl(id); }
    // The cast is unchecked, so the id has to be one of kOptionSliderIds.
    CDIBScrollCtrl* Slider(int32_t id) const { return static_cast<CDIBScrollCtrl*>(screen->GetCtrl(id)); }
    void ClickButton(int32_t id) { rig.Click(*screen, Layout(id).nX + kButtonW / 2, Layout(id).nY + kButtonH / 2); }
    // A click `d` pixels into a slider's range.
    void ClickSlider(int32_t id, int d) { rig.Click(*screen, Layout(id).nX + 4 + d, Layout(id).nY + kTrackH / 2); }
    // The index in the result is the control id, which lets a test compare the state of the whole
    // screen with one list.
    std::vector<bool> Enabled() const
    {
        std::vector<bool> e;
        for (int32_t id = 0; id < kOptionCtrls; ++id) e.push_back(Ctrl(id)->IsEnable());
        return e;
    }

    // Members are destroyed in reverse order, so the rig must be declared before the screen that
    // points into it.
    DialogRig rig;
    std::unique_ptr<CDIBOptionScreen> screen;
};

TEST_F(OptionScreenTest, DefaultsAreTheBuiltInLayout)
{
    const OptionLayout& d = CDIBOptionScreen::DefaultLayout();
    EXPECT_STREQ(d.szBase, "OPTION_B");
    EXPECT_STREQ(d.szParts, "OPTION_P");
    EXPECT_STREQ(d.szHitMap, "OPTION_C.BMP");
    EXPECT_STREQ(d.szSETest, "TEST.OGG");
    EXPECT_STREQ(d.szVoiceTest, "TEST.OGG");
    // Each row holds x, y and the first cell number, in id order.
    const int32_t place[kOptionCtrls][3] = {
        {54, 182, 1},   {205, 182, 6},  {54, 305, 11},  {205, 305, 16}, {54, 431, 46},
        {54, 528, 46},  {535, 145, 31}, {609, 145, 36}, {468, 187, 46}, {535, 268, 31},
        {609, 268, 36}, {683, 268, 41}, {468, 308, 46}, {535, 391, 31}, {609, 391, 36},
        {683, 391, 41}, {468, 431, 46}, {457, 512, 21}, {637, 512, 26},
    };
    for (int id = 0; id < kOptionCtrls; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(d.ctrl[id].nHitNo, id);
        EXPECT_EQ(d.ctrl[id].nX, place[id][0]);
        EXPECT_EQ(d.ctrl[id].nY, place[id][1]);
        const int cells = IsSlider(id) ? 10 : 5;
        // A button fills five cells and leaves the rest at 0, while a slider fills all ten. OK
        // starts at 21 and so has 21 to 25 followed by five zeros; a slider has 46 to 55.
        for (int c = 0; c < 10; ++c) EXPECT_EQ(d.ctrl[id].nCell[c], c < cells ? place[id][2] + c : 0);
        for (int dir = 0; dir < kJumpDirs; ++dir) EXPECT_EQ(d.ctrl[id].nJump[0][dir], -1);
    }
    for (const OptionSliderLayout& s : d.slider) {
        EXPECT_EQ(s.nType, 0);
        EXPECT_EQ(s.nStartMargin, 4);
        EXPECT_EQ(s.nEndMargin, 3);
    }
    EXPECT_EQ(d.nCancelFade, 500);
    // Having no definition file is not an error: the call succeeds and the layout stays equal to
    // the defaults byte for byte.
    EXPECT_TRUE(CDIBOptionScreen::SetupStatic());  // no file
    EXPECT_EQ(std::memcmp(&CDIBOptionScreen::sLayout, &d, sizeof d), 0);
}

TEST_F(OptionScreenTest, RowsOverwriteTheirValues)
{
    // Rows 22, 62, 102 and 142 all land on the effect volume slider, id 12: hit number, position,
    // cells and jumps. Row 107 shows the step of one row per id, since it sets the cells of OK, id
    // 17, five rows after id 12.
    rig.WriteDef("OPTION", R"(
DEF 2, 0, "MY_B"
DEF 2, 1, "MY_P"
DEF 2, 2, "MY_C.BMP"
DEF 2, 3, "CHIME.OGG"
DEF 2, 4, "HELLO.OGG"
DEF 2, 22, 40
DEF 2, 62, 10, 20
DEF 2, 102, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10
DEF 2, 107, 11, 12, 13, 14, 15
DEF 2, 142, 0, 1, 2, 3, 4, 5
DEF 2, 172, 1, 8, 9
DEF 2, 210, 700
DEF 1, 210, 900
)");
    ASSERT_TRUE(CDIBOptionScreen::SetupStatic());
    const OptionLayout& l = CDIBOptionScreen::sLayout;
    EXPECT_STREQ(l.szBase, "MY_B");
    EXPECT_STREQ(l.szParts, "MY_P");
    EXPECT_STREQ(l.szHitMap, "MY_C.BMP");
    EXPECT_STREQ(l.szSETest, "CHIME.OGG");
    EXPECT_STREQ(l.szVoiceTest, "HELLO.OGG");
    const CtrlLayout& sev = l.ctrl[OPTSLD_SEVOL];
    EXPECT_EQ(sev.nHitNo, 40);
    EXPECT_EQ(sev.nX, 10);
    EXPECT_EQ(sev.nY, 20);
    for (int c = 0; c < 10; ++c) EXPECT_EQ(sev.nCell[c], c + 1);
    // The leading 0 of row 142 is not a jump target itself: up takes the 1 that follows it and tab
    // the final 5.
    EXPECT_EQ(sev.nJump[0][JUMP_UP], 1);
    EXPECT_EQ(sev.nJump[0][JUMP_TAB], 5);
    for (int c = 0; c < 5; ++c) EXPECT_EQ(l.ctrl[OPTBTN_OK].nCell[c], 11 + c);
    EXPECT_EQ(l.slider[2].nType, 1);
    EXPECT_EQ(l.slider[2].nStartMargin, 8);
    EXPECT_EQ(l.slider[2].nEndMargin, 9);
    // Slider 0 has no row here, so it keeps the default margin although slider 2 was changed.
    EXPECT_EQ(l.slider[0].nStartMargin, 4);
    // The 900 comes later in the file but belongs to group 1, so the 700 of group 2 stands.
    EXPECT_EQ(l.nCancelFade, 700);
}

// Rows 170-174 belong to sliders 4, 5, 8, 12 and 16 in that order: each
// row's start margin places its slider's thumb (value 0: the thumb's centre at
// the margin).
TEST_F(OptionScreenTest, SliderRowsGoToTheSlidersInOrder)
{
    rig.WriteDef("OPTION", R"(
DEF 2, 170, 0, 10, 3
DEF 2, 171, 0, 20, 3
DEF 2, 172, 0, 30, 3
DEF 2, 173, 0, 40, 3
DEF 2, 174, 1, 50, 3
)");
    ASSERT_TRUE(CDIBOptionScreen::SetupStatic());
    // Speeds and volumes of 0 put each thumb at the start of its range, which makes its position
    // depend on the start margin alone.
    rig.save.mConfig = ConfigRecord{0, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0};
    ASSERT_TRUE(Open());
    const int32_t order[kOptionSliders] = {4, 5, 8, 12, 16};
    // The loop leaves out the fifth slider because its row makes it vertical; it is checked
    // separately below.
    for (int i = 0; i < kOptionSliders - 1; ++i) {
        SCOPED_TRACE(i);
        const int32_t id = order[i];
        // For the first slider the margin is 10 and half the thumb is 5, so the thumb's left edge
        // lies 5 pixels right of the track's. A row given to the wrong slider would be off by at
        // least 10.
        EXPECT_EQ(Slider(id)->GetThumbVertex().pos[0].x, Layout(id).nX + 10 * (i + 1) - kThumbW / 2);
    }
    // The last row makes the voice slider vertical: the thumb moves down the track.
    const CtrlLayout& v = Layout(OPTSLD_VOICEVOL);
    // Vertically the thumb's centre sits at the margin, so its top is 50 - 10 = 40 below the
    // track's top. Across the track it is centred, (200 - 10) / 2 = 95 from the left.
    EXPECT_EQ(Slider(OPTSLD_VOICEVOL)->GetThumbVertex().pos[0].y, v.nY + 50 - kTrackH / 2);
    EXPECT_EQ(Slider(OPTSLD_VOICEVOL)->GetThumbVertex().pos[0].x, v.nX + (kTrackW - kThumbW) / 2);
}

// The controls show the settings in force when the screen opens; the first
// picture has them in their looks already.
TEST_F(OptionScreenTest, ControlsShowTheSettings)
{
    keva_test::ExactPixels exact;
    struct Case {
        const char* what;
        ConfigRecord config;
        std::vector<bool> enabled;  // ids 0-18
    };
    // In each pair the button of the setting in force is disabled: window mode gives false for id
    // 0 and true for id 1. A sound that is off also disables its volume slider and, for effects
    // and voices, its test button, so effects off gives false for 11 and 12.
    const Case cases[] = {
        {"window, read text only, all on", {0, 1, 10, 20, 1, 1, 1, 0, 30, 40, 50},
         {false, true, false, true, true, true, false, true, true, false, true, true, true, false, true, true, true,
          true, true}},
        {"full screen, all text, all off", {1, 0, 200, 210, 0, 0, 0, 0, 220, 230, 240},
         {true, false, true, false, true, true, true, false, false, true, false, false, false, true, false, false,
          false, true, true}},
        {"a damaged record: unknown modes count as window and all text", {7, 9, 999, -5, 1, 0, 1, 0, 300, 0, 255},
         {false, true, true, false, true, true, false, true, true, true, false, false, false, false, true, true, true,
          true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig.save.mConfig = c.config;
        ASSERT_TRUE(Open());
        EXPECT_EQ(Enabled(), c.enabled);
        // Only the slider's position is limited. For the damaged record the sliders show 255 for
        // 999 and 0 for -5, while the record itself must still hold 999 and -5 afterwards.
        const auto clamp = [](int32_t v) { return std::clamp(v, 0, 255); };
        EXPECT_EQ(Slider(OPTSLD_MESSPEED)->GetScrollPos(), clamp(c.config.nMesSpeed));
        EXPECT_EQ(Slider(OPTSLD_AUTOSPEED)->GetScrollPos(), clamp(c.config.nAutoSpeed));
        EXPECT_EQ(Slider(OPTSLD_BGMVOL)->GetScrollPos(), clamp(c.config.nBGMVolume));
        EXPECT_EQ(Slider(OPTSLD_SEVOL)->GetScrollPos(), clamp(c.config.nSEVolume));
        EXPECT_EQ(Slider(OPTSLD_VOICEVOL)->GetScrollPos(), clamp(c.config.nVoiceVolume));
        // Opening changes nothing, and the copy is the record.
        EXPECT_EQ(Bytes(rig.save.mConfig), Bytes(c.config));
        EXPECT_EQ(Bytes(screen->GetSavedConfig()), Bytes(c.config));
        // The window button in its look: cell 4 (disabled) or 1 (normal).
        const uint32_t wnd = screen->mpDrawImage->GetRow(Layout(0).nY + 5)[Layout(0).nX + 5];
        EXPECT_EQ(wnd, CellColor(c.enabled[0] ? 1 : 4));
        EXPECT_EQ(screen->mpDrawImage->GetRow(50)[400], kBaseColor);
        // This corner still shows the owner's colour, so the screen is drawn over its owner and
        // its base picture does not reach this far.
        EXPECT_EQ(screen->mpDrawImage->GetRow(590)[790], keva_test::kOwnerColor);
    }
    EXPECT_TRUE(rig.boxes.shown.empty());
}

// Each button changes its field of the record and the live setting, and the
// looks of its group.
TEST_F(OptionScreenTest, ButtonsChangeTheirSettingAtOnce)
{
    StartSound();
    struct Case {
        const char* what;
        int32_t id;
        // Puts the record into the opposite state where OddConfig already has the button's
        // setting. Without it the button would be disabled and the click would prove nothing.
        std::function<void(ConfigRecord&)> before;  // from OddConfig
        std::function<void(ConfigRecord&)> after;
        std::vector<std::pair<int32_t, bool>> enabled;
        std::function<bool(DialogRig&)> live;
        // Stays empty for buttons that have nothing to do with the display, which also proves that
        // they send no mode.
        std::vector<int32_t> modesSent;
    };
    const auto none = [](DialogRig&) { return true; };
    const Case cases[] = {
        {"window", OPTBTN_WND, [](ConfigRecord& c) { c.nScreenMode = 1; }, [](ConfigRecord& c) { c.nScreenMode = 0; },
         {{OPTBTN_WND, false}, {OPTBTN_FULL, true}}, [](DialogRig& r) { return r.services.mbFullScreen == 0; }, {0}},
        {"full screen", OPTBTN_FULL, [](ConfigRecord&) {}, [](ConfigRecord& c) { c.nScreenMode = 1; },
         {{OPTBTN_WND, true}, {OPTBTN_FULL, false}}, [](DialogRig& r) { return r.services.mbFullScreen == 1; }, {1}},
        {"skip read text only", OPTBTN_KIDOKUSKIP, [](ConfigRecord& c) { c.nSkipMode = 0; },
         [](ConfigRecord& c) { c.nSkipMode = 1; }, {{OPTBTN_KIDOKUSKIP, false}, {OPTBTN_ALLSKIP, true}}, none, {}},
        {"skip all text", OPTBTN_ALLSKIP, [](ConfigRecord&) {}, [](ConfigRecord& c) { c.nSkipMode = 0; },
         {{OPTBTN_KIDOKUSKIP, true}, {OPTBTN_ALLSKIP, false}}, none, {}},
        {"music on", OPTBTN_BGMON, [](ConfigRecord& c) { c.bBGM = 0; }, [](ConfigRecord& c) { c.bBGM = 1; },
         {{OPTBTN_BGMON, false}, {OPTBTN_BGMOFF, true}, {OPTSLD_BGMVOL, true}},
         [](DialogRig& r) { return r.bgm.mbMute == 0; }, {}},
        {"music off", OPTBTN_BGMOFF, [](ConfigRecord&) {}, [](ConfigRecord& c) { c.bBGM = 0; },
         {{OPTBTN_BGMON, true}, {OPTBTN_BGMOFF, false}, {OPTSLD_BGMVOL, false}},
         [](DialogRig& r) { return r.bgm.mbMute == 1; }, {}},
        {"effects on", OPTBTN_SEON, [](ConfigRecord& c) { c.bSE = 0; }, [](ConfigRecord& c) { c.bSE = 1; },
         {{OPTBTN_SEON, false}, {OPTBTN_SEOFF, true}, {OPTBTN_SETEST, true}, {OPTSLD_SEVOL, true}},
         [](DialogRig& r) { return r.se.mbMute == 0; }, {}},
        {"effects off", OPTBTN_SEOFF, [](ConfigRecord&) {}, [](ConfigRecord& c) { c.bSE = 0; },
         {{OPTBTN_SEON, true}, {OPTBTN_SEOFF, false}, {OPTBTN_SETEST, false}, {OPTSLD_SEVOL, false}},
         [](DialogRig& r) { return r.se.mbMute == 1; }, {}},
        {"voices on", OPTBTN_VOICEON, [](ConfigRecord& c) { c.bVoice = 0; }, [](ConfigRecord& c) { c.bVoice = 1; },
         {{OPTBTN_VOICEON, false}, {OPTBTN_VOICEOFF, true}, {OPTBTN_VOICETEST, true}, {OPTSLD_VOICEVOL, true}},
         [](DialogRig& r) { return r.voice.mbMute == 0; }, {}},
        {"voices off", OPTBTN_VOICEOFF, [](ConfigRecord&) {}, [](ConfigRecord& c) { c.bVoice = 0; },
         {{OPTBTN_VOICEON, true}, {OPTBTN_VOICEOFF, false}, {OPTBTN_VOICETEST, false}, {OPTSLD_VOICEVOL, false}},
         [](DialogRig& r) { return r.voice.mbMute == 1; }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConfigRecord start = OddConfig();
        c.before(start);
        rig.save.mConfig = start;
        // The rig is shared by all cases, so the live settings are first brought in line with the
        // record. The music-on case, for example, has to begin muted, or its check for an unmuted
        // player would pass without the click.
        rig.services.mbFullScreen = start.nScreenMode == 1 ? 1 : 0;
        rig.services.modesSent.clear();
        rig.bgm.SetMute(start.bBGM == 0);
        rig.se.SetMute(start.bSE == 0);
        rig.voice.SetMute(start.bVoice == 0);
        ASSERT_TRUE(Open());
        ClickButton(c.id);
        // The expected record is the starting one with a single change, so the byte comparison
        // also proves that the other fields were left alone.
        ConfigRecord expected = start;
        c.after(expected);
        EXPECT_EQ(Bytes(rig.save.mConfig), Bytes(expected));
        for (const auto& [id, on] : c.enabled) EXPECT_EQ(Ctrl(id)->IsEnable(), on) << "control " << id;
        EXPECT_TRUE(c.live(rig));
        EXPECT_EQ(rig.services.modesSent, c.modesSent);
        EXPECT_TRUE(rig.services.returns.empty());
    }
}

// Each slider writes its value into its field (a click or the arrow keys),
// the volumes into their players too.
TEST_F(OptionScreenTest, SlidersSetTheirValue)
{
    StartSound();
    struct Case {
        const char* what;
        int32_t id;
        // A pointer to member lets one loop read and write a different field of the record for
        // each slider.
        int32_t ConfigRecord::*field;
        std::function<int32_t(DialogRig&)> player;  // null: no player
    };
    const Case cases[] = {
        {"message speed", OPTSLD_MESSPEED, &ConfigRecord::nMesSpeed, nullptr},
        {"automatic speed", OPTSLD_AUTOSPEED, &ConfigRecord::nAutoSpeed, nullptr},
        {"music volume", OPTSLD_BGMVOL, &ConfigRecord::nBGMVolume, [](DialogRig& r) { return r.bgm.mnVolume; }},
        {"effect volume", OPTSLD_SEVOL, &ConfigRecord::nSEVolume, [](DialogRig& r) { return r.se.mnVolume; }},
        {"voice volume", OPTSLD_VOICEVOL, &ConfigRecord::nVoiceVolume, [](DialogRig& r) { return r.voice.mnVolume; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig.save.mConfig = OddConfig();
        ASSERT_TRUE(Open());
        // The three clicks give 132 (100 / 193 * 255, cut to a whole number), 0 and 255. The last
        // lies 195 pixels in, two past the end of the range, and is limited to 193. It must stay
        // last, because the key step below starts from 255.
        for (int d : {100, 0, kTrackW - 5}) {
            ClickSlider(c.id, d);
            const int32_t v = ValueAt(std::min(d, kTrackW - 7));
            ConfigRecord expected = OddConfig();
            expected.*c.field = v;
            EXPECT_EQ(Bytes(rig.save.mConfig), Bytes(expected)) << "at " << d;
            if (c.player) {
                EXPECT_EQ(c.player(rig), v);
            }
        }
        // Left on the focused slider: one step down, in the same frame.
        rig.Frame(*screen, {VK_LEFT});
        // One step down from the 255 left by the last click; any other final click position would
        // change this number.
        EXPECT_EQ(rig.save.mConfig.*c.field, 254);
        if (c.player) {
            EXPECT_EQ(c.player(rig), 254);
        }
    }
}

// Dragging the music slider changes the playing music's volume frame by frame.
TEST_F(OptionScreenTest, DraggingTheMusicSliderChangesThePlayingMusic)
{
    StartSound();
    rig.WriteTone("BGM", "M01.OGG", 2.0, 330.0);
    ASSERT_TRUE(rig.bgm.Read("M01"));
    ASSERT_TRUE(rig.bgm.Play(0, true));
    ASSERT_TRUE(Open());
    const CtrlLayout& l = Layout(OPTSLD_BGMVOL);
    const int32_t y = l.nY + kTrackH / 2;
    // The pointer first rests on the thumb position without a button, then presses, and only then
    // moves with the button held, so that the moves count as a drag and not as separate clicks.
    rig.MouseFrame(*screen, l.nX + 4, y);
    rig.MouseFrame(*screen, l.nX + 4, y, Left::kDown);
    // The values become 26, 79, 145, 251 and 255. The last position is far outside the 200-pixel
    // track, so the drag must go on following the pointer there and stop at the maximum.
    for (int d : {20, 60, 110, 190, 400}) {
        SCOPED_TRACE(d);
        rig.MouseFrame(*screen, l.nX + 4 + d, y, Left::kHeld);
        const int32_t v = ValueAt(std::min(d, kTrackW - 7));
        EXPECT_EQ(rig.save.mConfig.nBGMVolume, v);
        EXPECT_EQ(rig.bgm.mnVolume, v);
        // Checks the buffer of the playing music as well as the player's stored number, since the
        // number alone would not show that the sound got quieter or louder.
        EXPECT_EQ(rig.bgm.mpBuffer->GetVolume(), VolumeToAttenuation(v));
    }
}

// The effect test plays the test sound at the effect volume (as decoded, at
// the volume's gain); the voice test reads and plays the test voice.
TEST_F(OptionScreenTest, TestButtonsPlayTheTestSounds)
{
    StartSound();
    ASSERT_TRUE(Open());
    ASSERT_NE(screen->GetSETestHandle(), 0);
    // The volume is set through the slider before the test sound is played, giving 198, so the
    // gain checked below is one the screen itself passed on.
    ClickSlider(OPTSLD_SEVOL, 150);
    const int32_t volume = ValueAt(150);
    ASSERT_EQ(rig.se.mnVolume, volume);
    rig.mixed.clear();
    ClickButton(OPTBTN_SETEST);
    EXPECT_TRUE(rig.se.IsPlay(screen->GetSETestHandle()));
    // The mixed output holds two values per frame, so half its size is the number of frames mixed
    // so far. The test sound is expected to begin exactly at this frame.
    const size_t start = rig.mixed.size() / 2;
    for (int i = 0; i < 4; ++i) rig.Frame(*screen);
    const oggmake::Pcm pcm = sound_test::DecodeAll(sound_test::SoundRig::ReadHost(rig.Root() + "/SE/TEST.OGG"));
    const float gain = sound_test::GainOf(VolumeToAttenuation(volume));
    // Makes sure that enough was mixed before the loop indexes it.
    ASSERT_GE(rig.mixed.size() / 2, start + 3000);
    for (size_t i = 0; i < 3000; ++i) {
        // The doubled index picks the first of each frame's two channels. The decoded file has one
        // sample per frame, and the tolerance of 1 allows for rounding in the mix.
        ASSERT_NEAR(rig.mixed[2 * (start + i)], float(pcm.samples[i]) * gain, 1.0f) << "frame " << i;
    }
    // The test buttons and the sliders play no enter sound of their own.
    EXPECT_TRUE(std::count(rig.services.mSysSE.begin(), rig.services.mSysSE.end(), 1) == 0);

    EXPECT_EQ(rig.voice.mbPlay.load(), 0);
    ClickButton(OPTBTN_VOICETEST);
    EXPECT_EQ(rig.voice.mbPlay.load(), 1);

    // Effects off: the test button no longer answers.
    ClickButton(OPTBTN_SEOFF);
    // The sound from the first click may still be playing, so it is stopped here; otherwise the
    // check below could not tell an ignored click from an old sound.
    rig.se.Stop(screen->GetSETestHandle(), 0);
    ClickButton(OPTBTN_SETEST);
    EXPECT_FALSE(rig.se.IsPlay(screen->GetSETestHandle()));

    // The screen gives its test sound back.
    const int32_t handle = screen->GetSETestHandle();
    screen.reset();
    EXPECT_EQ(rig.se.GetChannel(handle), nullptr);
}

TEST_F(OptionScreenTest, MissingTestSoundsPlayNothing)
{
    // The players run, but no tone files were written, so the effect handle is 0 and both test
    // buttons have nothing to play. That counts as silence and not as a read error, hence no
    // message box.
    ASSERT_TRUE(rig.StartSound());
    ASSERT_TRUE(Open());
    EXPECT_EQ(screen->GetSETestHandle(), 0);
    ClickButton(OPTBTN_SETEST);
    ClickButton(OPTBTN_VOICETEST);
    EXPECT_EQ(rig.voice.mbPlay.load(), 0);
    EXPECT_TRUE(rig.boxes.shown.empty());
    // Without any player the handlers still change the record.
    rig.services.mpBGMBuffer = nullptr;
    rig.services.mpSEBuffer = nullptr;
    rig.services.mpVoiceBuffer = nullptr;
    ClickButton(OPTBTN_BGMOFF);
    ClickSlider(OPTSLD_SEVOL, 10);
    ClickButton(OPTBTN_VOICETEST);
    EXPECT_EQ(rig.save.mConfig.bBGM, 0);
    EXPECT_EQ(rig.save.mConfig.nSEVolume, ValueAt(10));
}

// Cancel, Escape and the right button put back the whole 32-byte record, the
// display mode and the players, and return with the Cancel fade.
TEST_F(OptionScreenTest, CancelRestoresTheRecordExactly)
{
    StartSound();
    enum class Way { kButton, kEscape, kRightButton };
    for (Way way : {Way::kButton, Way::kEscape, Way::kRightButton}) {
        SCOPED_TRACE(int(way));
        const ConfigRecord start = OddConfig();
        // Each round starts from the same record, display mode and player state with empty call
        // lists, so each way of cancelling is judged on its own.
        rig.save.mConfig = start;
        rig.services.mbFullScreen = 0;
        rig.services.modesSent.clear();
        rig.services.returns.clear();
        rig.services.mSysSE.clear();
        rig.bgm.SetMute(false);
        rig.bgm.SetVolume(start.nBGMVolume);
        rig.se.SetMute(false);
        rig.se.SetVolume(start.nSEVolume);
        rig.voice.SetMute(false);
        rig.voice.SetVolume(start.nVoiceVolume);
        ASSERT_TRUE(Open());
        // Every field changed.
        ClickButton(OPTBTN_FULL);
        ClickButton(OPTBTN_ALLSKIP);
        // The sliders have to be moved before the sounds are switched off, because switching a
        // sound off disables its volume slider. Each one ends at 158, from 120 / 193 * 255.
        for (int32_t id : kOptionSliderIds) ClickSlider(id, 120);
        ClickButton(OPTBTN_BGMOFF);
        ClickButton(OPTBTN_SEOFF);
        ClickButton(OPTBTN_VOICEOFF);
        EXPECT_EQ(Bytes(rig.save.mConfig), Bytes(ConfigRecord{1, 0, ValueAt(120), ValueAt(120), 0, 0, 0, 0x5A,
                                                             ValueAt(120), ValueAt(120), ValueAt(120)}));
        ASSERT_EQ(rig.services.modesSent, std::vector<int32_t>{1});
        switch (way) {
        case Way::kButton: ClickButton(OPTBTN_CANCEL); break;
        case Way::kEscape: rig.Frame(*screen, {VK_ESCAPE}); break;
        case Way::kRightButton: rig.Frame(*screen, {VK_RBUTTON}); break;
        }
        EXPECT_EQ(Bytes(rig.save.mConfig), Bytes(start));
        // The 1 was sent by the full screen button and the 0 by the cancel, so going back takes
        // exactly one more mode change.
        EXPECT_EQ(rig.services.modesSent, (std::vector<int32_t>{1, 0}));
        EXPECT_EQ(rig.services.mbFullScreen, 0);
        EXPECT_EQ(rig.bgm.mbMute, 0);
        EXPECT_EQ(rig.bgm.mnVolume, start.nBGMVolume);
        EXPECT_EQ(rig.se.mbMute, 0);
        EXPECT_EQ(rig.se.mnVolume, start.nSEVolume);
        EXPECT_EQ(rig.voice.mbMute, 0);
        EXPECT_EQ(rig.voice.mnVolume, start.nVoiceVolume);
        ASSERT_EQ(rig.services.returns.size(), 1u);
        const keva_test::FlowCall& r = rig.services.returns[0];
        EXPECT_EQ(r.effect, OV_FADE);
        EXPECT_EQ(r.ms, 500);
        EXPECT_FALSE(r.second);
        EXPECT_FALSE(r.music);
        EXPECT_EQ(r.count, 1);
        // The cancel sound: the button's (cancel) enter sound or the key's.
        ASSERT_FALSE(rig.services.mSysSE.empty());
        // Earlier clicks have left their own sounds in the list, so only the last entry tells
        // about the cancel.
        EXPECT_EQ(rig.services.mSysSE.back(), 0);
    }
}

// Music off, then Cancel: the music is unmuted and its volume left alone; the
// Cancel fade comes from row 210.
TEST_F(OptionScreenTest, CancelAfterMusicOffUnmutesOnly)
{
    rig.WriteDef("OPTION", "DEF 2, 210, 700\n");
    ASSERT_TRUE(CDIBOptionScreen::SetupStatic());
    StartSound();
    rig.bgm.SetVolume(OddConfig().nBGMVolume);
    ASSERT_TRUE(Open());
    ClickButton(OPTBTN_BGMOFF);
    EXPECT_EQ(rig.bgm.mbMute, 1);
    // Only the switch was changed on this screen, not the volume. If Cancel wrote the volume back
    // regardless, the player would end at 33 instead of 77.
    rig.bgm.mnVolume = 77;  // a change the screen did not make stays
    ClickButton(OPTBTN_CANCEL);
    EXPECT_EQ(rig.bgm.mbMute, 0);
    EXPECT_EQ(rig.bgm.mnVolume, 77);
    ASSERT_EQ(rig.services.returns.size(), 1u);
    EXPECT_EQ(rig.services.returns[0].ms, 700);
}

TEST_F(OptionScreenTest, OkKeepsTheChanges)
{
    ASSERT_TRUE(Open());
    ClickButton(OPTBTN_ALLSKIP);
    ClickSlider(OPTSLD_MESSPEED, 30);
    ClickButton(OPTBTN_OK);
    ConfigRecord expected = OddConfig();
    expected.nSkipMode = 0;
    // 30 / 193 * 255 gives 39. The fields not named here must keep their OddConfig values, since
    // the comparison covers the whole record.
    expected.nMesSpeed = ValueAt(30);
    EXPECT_EQ(Bytes(rig.save.mConfig), Bytes(expected));
    ASSERT_EQ(rig.services.returns.size(), 1u);
    EXPECT_EQ(rig.services.returns[0].effect, OV_FADE);
    // OK returns with its own fade of 300, unlike the 500 that Cancel takes from the layout.
    EXPECT_EQ(rig.services.returns[0].ms, 300);
    EXPECT_EQ(rig.services.returns[0].count, 1);
    EXPECT_EQ(rig.services.mSysSE.back(), 1);
}

// Full screen and back inside the screen, then Cancel: nothing more to send,
// the display stays in the window.
TEST_F(OptionScreenTest, FullScreenAndBackThenCancelEndsInTheWindow)
{
    ASSERT_TRUE(Open());
    ClickButton(OPTBTN_FULL);
    ClickButton(OPTBTN_WND);
    ClickButton(OPTBTN_CANCEL);
    // Both entries come from the two clicks; a mode sent by Cancel would appear as a third.
    EXPECT_EQ(rig.services.modesSent, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(rig.services.mbFullScreen, 0);
    EXPECT_EQ(rig.save.mConfig.nScreenMode, 0);
}

// Alt+Enter while the screen is open: the buttons follow on the next frame,
// and Cancel brings back the mode in force when the screen opened.
TEST_F(OptionScreenTest, AltEnterWhileOpenIsFollowedAndCancelled)
{
    ASSERT_TRUE(Open());
    // What the main window does on Alt+Enter.
    rig.services.mbFullScreen = 1;
    // The flag and the record are changed together behind the screen's back, without a button
    // handler, so the screen can only notice by comparing on its next frame.
    rig.save.mConfig.nScreenMode = 1;
    rig.Frame(*screen);
    EXPECT_TRUE(Ctrl(OPTBTN_WND)->IsEnable());
    EXPECT_FALSE(Ctrl(OPTBTN_FULL)->IsEnable());
    EXPECT_EQ(rig.save.mConfig.nScreenMode, 1);
    EXPECT_TRUE(rig.services.modesSent.empty());
    rig.Frame(*screen, {VK_ESCAPE});
    // The cancel sends the window mode although no button of the screen ever changed it: what
    // counts is the mode at opening, not what the handlers did.
    EXPECT_EQ(rig.services.modesSent, std::vector<int32_t>{0});
    EXPECT_EQ(rig.services.mbFullScreen, 0);
    EXPECT_EQ(Bytes(rig.save.mConfig), Bytes(OddConfig()));
}

TEST_F(OptionScreenTest, OpenOptionScreenCallsItOverItsOwner)
{
    ASSERT_TRUE(OpenOptionScreen(&rig.owner, 400));
    ASSERT_EQ(rig.services.mChanged.size(), 1u);
    EXPECT_TRUE(rig.services.mChanged[0].keep);
    EXPECT_EQ(rig.services.changes[0].effect, OV_FADE);
    EXPECT_EQ(rig.services.changes[0].ms, 400);
    // The recorded pointer is raw and nothing else in the test deletes the new screen, so it is
    // taken into a unique_ptr here.
    std::unique_ptr<CDIBBaseScreen> opened(rig.services.mChanged[0].next);
    EXPECT_EQ(opened->GetParent(), &rig.owner);

    // Changing the name in the static layout makes the second opening fail at the base picture.
    // The list of changes must then stay at one entry, while the force-close flag is set.
    CopyFixed(CDIBOptionScreen::sLayout.szBase, sizeof CDIBOptionScreen::sLayout.szBase, "GONE_B");
    EXPECT_FALSE(OpenOptionScreen(&rig.owner, 400));
    EXPECT_EQ(rig.services.mChanged.size(), 1u);
    EXPECT_EQ(rig.services.mbForceClose, 1);
    EXPECT_EQ(rig.BoxText(0), "読み込みエラー\nOBJECT:CDIBOptionScreen\nFILE:GONE_B");
}

TEST_F(OptionScreenTest, BadPicturesShowTheReadError)
{
    keva_test::WriteFileBytes(rig.Root() + "/MGD/OPTION_B.MGD", "not a picture");
    EXPECT_FALSE(Open());
    ASSERT_EQ(rig.boxes.shown.size(), 1u);
    EXPECT_EQ(rig.BoxText(0), "読み込みエラー\nOBJECT:CDIBOptionScreen\nFILE:OPTION_B");
    // Clears the first message so that the indices below count the second attempt alone.
    rig.boxes.shown.clear();
    // The base picture is still unreadable, yet the messages name only the parts. The controls are
    // therefore made before the base is read, and a failure there ends the opening with two
    // messages: one from the control, one from the screen.
    CopyFixed(CDIBOptionScreen::sLayout.szParts, sizeof CDIBOptionScreen::sLayout.szParts, "GONE_P");
    EXPECT_FALSE(Open());
    ASSERT_EQ(rig.boxes.shown.size(), 2u);
    EXPECT_EQ(rig.BoxText(0), "読み込みエラー\nOBJECT:CDIBBaseCtrl\nFILE:GONE_P");
    EXPECT_EQ(rig.BoxText(1), "エラー\nOBJECT:CDIBOptionScreen\nNAME:MakeControl()");
}

// Without a readable hit map no click reaches a control; Escape still cancels.
TEST_F(OptionScreenTest, MissingOrDamagedHitMapLeavesTheKeys)
{
    // Gives the second round a hit map whose header states a width of 640. The rounds cover a
    // removed file, this header, and a file that ends after two bytes.
    keva_tools::HitMapHeader wide;
    wide.width = 640;
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        if (k == 0) rig.Remove("DATA", "OPTION_C.BMP");
        if (k == 1) rig.WriteHitMap("OPTION_C.BMP", "fill 255\n", wide);
        if (k == 2) rig.WriteData("OPTION_C.BMP", "BM");
        // The rig's input survives from round to round, so the Escape of the previous one is
        // released before a new screen opens.
        rig.input.Release();
        rig.save.mConfig = OddConfig();
        rig.services.returns.clear();
        ASSERT_TRUE(Open());
        ClickButton(OPTBTN_FULL);
        ClickSlider(OPTSLD_MESSPEED, 100);
        ClickButton(OPTBTN_OK);
        EXPECT_EQ(Bytes(rig.save.mConfig), Bytes(OddConfig()));
        EXPECT_TRUE(rig.services.returns.empty());
        rig.Frame(*screen, {VK_ESCAPE});
        EXPECT_EQ(rig.services.returns.size(), 1u);
    }
}

// A damaged definition file keeps the defaults; odd slider rows and cells
// from a file neither crash nor give a value outside 0-255.
TEST_F(OptionScreenTest, BadDefinitionRowsStayHarmless)
{
    // The sample rows change a name as well as a slider, so a loader that kept even part of a
    // damaged file would fail the comparison with the defaults.
    rig.ExpectDamagedFilesKeepDefaults("OPTION", "DEF 2, 1, \"OTHER_P\"\nDEF 2, 170, 1, 2, 3\n", [] {
        // Starts each check from a clean layout, so rows taken in by an earlier load cannot affect
        // the result.
        CDIBOptionScreen::ResetStatic();
        return CDIBOptionScreen::SetupStatic() &&
               std::memcmp(&CDIBOptionScreen::sLayout, &CDIBOptionScreen::DefaultLayout(), sizeof(OptionLayout)) == 0;
    });
    // The rows try margins far longer than the 200-pixel track, a negative margin, an unknown
    // slider type, cell numbers beyond the 55 in the picture and a negative fade. Row 94 belongs
    // to the message speed slider, id 4.
    rig.WriteDef("OPTION", R"(
DEF 2, 170, 0, 5000, 5000
DEF 2, 171, 0, -9000, 2
DEF 2, 172, 7, 4, 3
DEF 2, 94, 9999, 9999, 9999, 9999, 9999, 9999, 9999, 9999, 9999, 9999
DEF 2, 210, -50
)");
    ASSERT_TRUE(CDIBOptionScreen::SetupStatic());
    ASSERT_TRUE(Open());
    for (int32_t id : {OPTSLD_MESSPEED, OPTSLD_AUTOSPEED, OPTSLD_BGMVOL}) {
        // The -50 lands left of the slider's rectangle and the others inside it, so the limits are
        // checked both when the control is missed and when it is hit.
        for (int d : {-50, 0, 90, 190}) {
            ClickSlider(id, d);
            EXPECT_GE(Slider(id)->GetScrollPos(), 0);
            EXPECT_LE(Slider(id)->GetScrollPos(), 255);
        }
    }
    ClickButton(OPTBTN_CANCEL);
    EXPECT_EQ(Bytes(rig.save.mConfig), Bytes(OddConfig()));
    ASSERT_EQ(rig.services.returns.size(), 1u);
    // The negative fade is handed on exactly as it stands in the file; the screen does not limit
    // it.
    EXPECT_EQ(rig.services.returns[0].ms, -50);
    EXPECT_TRUE(rig.boxes.shown.empty());
}

}  // namespace
