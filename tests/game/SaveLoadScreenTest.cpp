// The save and load screen: its layout rows, pages and enabled slots in both
// modes, the slot captions pixel by pixel, save with the overwrite question,
// load through its fades, cancel, and the captions' sprites.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/game/SaveLoadRig.h"

namespace {

using keva_test::ExactPixels;
using keva_test::SaveLoadRig;
using keva_test::SlotCellColor;

// TZ for the length of a scope.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone)
    {
        const char* was = std::getenv("TZ");
        mHad = was != nullptr;
        if (was) mOld = was;
        ::setenv("TZ", zone, 1);
    }
    ~ZoneScope()
    {
        if (mHad)
            ::setenv("TZ", mOld.c_str(), 1);
        else
            ::unsetenv("TZ");
    }

private:
    bool mHad = false;
    std::string mOld;
};

// A caption cell painted the way the fake glyphs and the text blit give it:
// each character a solid box (the fake font's ring and inside both count
// fully), mixed as (d * (255 - a) + c * a) >> 8 with alpha 255 written.
class CellPicture {
public:
    CellPicture(int w, int h, uint32_t fill) : mW(w), mH(h), mPx(size_t(w) * h, fill) {}

    void Text(int x, int y, int height, const std::string& sjis, uint32_t color)
    {
        const int c = height ? std::abs(height) : 16, ascent = c - c / 4;
        int pen = x;
        for (size_t i = 0; i < sjis.size();) {
            const uint8_t b = uint8_t(sjis[i]);
            const bool wide = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
            const uint32_t code = wide ? uint32_t(b) << 8 | uint8_t(sjis[i + 1]) : b;
            i += wide ? 2 : 1;
            const int step = wide ? c : c / 2;
            if (code != 0x20 && code != 0x8140) {
                const int boxW = std::max(step - 2, 1);
                for (int yy = y; yy < y + ascent; ++yy)
                    for (int xx = pen + 1; xx <= pen + boxW; ++xx) Mix(xx, yy, color);
            }
            pen += step;
        }
    }
    // Text with its shadow (0: none) under it, as the screen draws a caption text.
    void Caption(const SaveLoadFont& f, const std::string& text, uint32_t color, uint32_t shadow)
    {
        if (shadow) Text(f.nX + f.nShadowX, f.nY + f.nShadowY, f.nHeight, text, shadow);
        Text(f.nX, f.nY, f.nHeight, text, color);
    }
    void Rect(int x, int y, int w, int h, uint32_t color)
    {
        for (int yy = y; yy < y + h; ++yy)
            for (int xx = x; xx < x + w; ++xx)
                if (Inside(xx, yy)) mPx[size_t(yy) * mW + xx] = color;
    }
    uint32_t At(int x, int y) const { return mPx[size_t(y) * mW + x]; }

private:
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < mW && y < mH; }
    void Mix(int x, int y, uint32_t c)
    {
        if (!Inside(x, y)) return;
        uint32_t& d = mPx[size_t(y) * mW + x];
        const uint32_t a = c >> 24;
        uint32_t out = 0xFF000000u;
        for (int s = 0; s <= 16; s += 8)
            out |= ((((d >> s) & 0xFF) * (255 - a) + ((c >> s) & 0xFF) * a) >> 8) << s;
        d = out;
    }
    int mW, mH;
    std::vector<uint32_t> mPx;
};

// Whether the slot cell of `state` of button `id` holds exactly `want`.
::testing::AssertionResult CellIs(SaveLoadRig& rig, int32_t id, int32_t state, const CellPicture& want)
{
    for (int y = 0; y < keva_test::kSlotCellH; ++y)
        for (int x = 0; x < keva_test::kSlotCellW; ++x) {
            const uint32_t got = rig.CaptionPixel(id, state, x, y);
            if (got != want.At(x, y))
                return ::testing::AssertionFailure() << "button " << id << " state " << state << " at (" << x << ", "
                                                     << y << "): " << std::hex << got << " against " << want.At(x, y);
        }
    return ::testing::AssertionSuccess();
}

int CachedPictures(const CSpriteCache& cache)
{
    int n = 0;
    for (int i = 0; i < CSpriteCache::kEntryCount; ++i) n += cache.GetEntry(i).sprite ? 1 : 0;
    return n;
}

// ---- the layout ----

TEST(SaveLoadRows, DefaultsAreTheBuiltInLayout)
{
    const SaveLoadLayout& d = CDIBSaveLoadScreen::DefaultLayout();
    EXPECT_STREQ(d.szBase[0], "SL_B.MGD");
    EXPECT_STREQ(d.szBase[1], "SL_B.MGD");
    EXPECT_STREQ(d.szParts, "SL_P");
    EXPECT_STREQ(d.szHitMap, "SL_C.BMP");
    const int32_t pages[5][2] = {{313, 54}, {348, 54}, {383, 54}, {416, 54}, {449, 54}};
    for (int i = 0; i < kSaveLoadCtrls; ++i) {
        SCOPED_TRACE(i);
        const CtrlLayout& c = d.ctrl[i];
        EXPECT_EQ(c.nHitNo, i);
        if (i == 0) {
            EXPECT_EQ(c.nX, 319);
            EXPECT_EQ(c.nY, 5);
        } else if (i < 6) {
            EXPECT_EQ(c.nX, pages[i - 1][0]);
            EXPECT_EQ(c.nY, pages[i - 1][1]);
        } else {
            EXPECT_EQ(c.nX, i < 16 ? 18 : 414);
            EXPECT_EQ(c.nY, 99 + 46 * ((i - 6) % 10));
        }
        const int32_t first = i < 6 ? 10 + 5 * i : 40;
        for (int k = 0; k < 5; ++k) EXPECT_EQ(c.nCell[k], first + k);
        for (int dir = 0; dir < kJumpDirs; ++dir) EXPECT_EQ(c.nJump[0][dir], -1);
        EXPECT_EQ(c.nJump[1][0], 0);
    }
    EXPECT_EQ(d.nCancelFade, 300);
    EXPECT_EQ(d.nNoFade, 300);
    EXPECT_EQ(d.nSaveFade, 300);
    EXPECT_EQ(d.nLoadFade[0], 1000);
    EXPECT_EQ(d.nLoadFade[1], 1000);
    EXPECT_EQ(d.nPages, 5);
    EXPECT_EQ(d.nSlots, 14);
    const uint32_t text[5] = {0xFF000000, 0xFFFF0000, 0xFFFFFFFF, 0x80000000, 0x8000FF00};
    const uint32_t thumb[5] = {0xFF808080, 0xFFFF8080, 0xFFFFFFFF, 0x80808080, 0x80800000};
    const uint32_t shadow[5] = {0xFF000000, 0xFF000000, 0xFF000000, 0x80000000, 0x80000000};
    for (int s = 0; s < 5; ++s) {
        EXPECT_EQ(d.text[s].Argb(), text[s]) << s;
        EXPECT_EQ(d.thumb[s].Argb(), thumb[s]) << s;
        EXPECT_EQ(d.shadow[s].Argb(), shadow[s]) << s;
    }
    const char* gothic = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";  // "ＭＳ ゴシック"
    struct Font {
        const SaveLoadFont& f;
        int32_t x, y, height, weight;
    };
    for (const Font& f : {Font{d.number, 5, 12, 20, 20}, Font{d.subTitle, 60, 12, 20, 20}, Font{d.date, 0, 0, 14, 500}}) {
        EXPECT_EQ(f.f.nX, f.x);
        EXPECT_EQ(f.f.nY, f.y);
        EXPECT_EQ(f.f.nShadowX, 1);
        EXPECT_EQ(f.f.nShadowY, 1);
        EXPECT_STREQ(f.f.szFace, gothic);
        EXPECT_EQ(f.f.nHeight, f.height);
        EXPECT_EQ(f.f.nWeight, f.weight);
    }
    EXPECT_EQ(d.nThumbX, 300);
    EXPECT_EQ(d.nThumbY, 2);
    EXPECT_EQ(d.nThumbW, 80);
    EXPECT_EQ(d.nThumbH, 60);
}

// Every kind of row: names, the four rows of a control (a jump row for k = 0
// and one for k = 7), times, counts, colours and the mixed font rows; rows the
// file lacks keep their defaults.
TEST(SaveLoadRows, FileRowsOverwriteTheDefaults)
{
    SaveLoadRig rig("slrows");
    rig.Rows("DEF 4, 0, \"SAVE_B\"\n"
             "DEF 4, 1, \"LOAD_B\"\n"
             "DEF 4, 2, \"PARTS\"\n"
             "DEF 4, 3, \"HIT.BMP\"\n"
             "DEF 4, 35, 77\n"
             "DEF 4, 75, 500, 510\n"
             "DEF 4, 125, 1, 2, 3, 4, 5\n"
             "DEF 4, 175, 0, 24, -1, 5, -1, 0\n"
             "DEF 4, 156, 7, 1, 2, 3, 4, 5\n"
             "DEF 4, 200, 111\n"
             "DEF 4, 201, 222\n"
             "DEF 4, 202, 333\n"
             "DEF 4, 203, 444, 555\n"
             "DEF 4, 210, 3, 8\n"
             "DEF 4, 222, 1, 2, 3, 4\n"
             "DEF 4, 229, 5, 6, 7, 8\n"
             "DEF 4, 231, 0, 0, 0, 0\n"
             "DEF 4, 240, 7, 8, 2, 3, \"Face\", 18, 700\n"
             "DEF 4, 241, 9, 10\n"
             "DEF 4, 242, 11, 12, 13, 14\n"
             "DEF 4, 243, 15, 16, 17, 18, \"Date\", 19, 20\n");
    const SaveLoadLayout& l = CDIBSaveLoadScreen::sLayout;
    EXPECT_STREQ(l.szBase[0], "SAVE_B");
    EXPECT_STREQ(l.szBase[1], "LOAD_B");
    EXPECT_STREQ(l.szParts, "PARTS");
    EXPECT_STREQ(l.szHitMap, "HIT.BMP");
    EXPECT_EQ(l.ctrl[25].nHitNo, 77);
    EXPECT_EQ(l.ctrl[25].nX, 500);
    EXPECT_EQ(l.ctrl[25].nY, 510);
    EXPECT_EQ(l.ctrl[25].nCell[0], 1);
    EXPECT_EQ(l.ctrl[25].nCell[4], 5);
    EXPECT_EQ(l.ctrl[25].nJump[0][JUMP_UP], 24);
    EXPECT_EQ(l.ctrl[25].nJump[0][JUMP_LEFT], 5);
    EXPECT_EQ(l.ctrl[6].nJump[7][JUMP_TAB], 5);
    EXPECT_EQ(l.ctrl[6].nJump[0][JUMP_TAB], -1);
    EXPECT_EQ(l.ctrl[24].nHitNo, 24);
    EXPECT_EQ(l.nCancelFade, 111);
    EXPECT_EQ(l.nNoFade, 222);
    EXPECT_EQ(l.nSaveFade, 333);
    EXPECT_EQ(l.nLoadFade[0], 444);
    EXPECT_EQ(l.nLoadFade[1], 555);
    EXPECT_EQ(l.nPages, 3);
    EXPECT_EQ(l.nSlots, 8);
    EXPECT_EQ(l.text[2].Argb(), 0x01020304u);
    EXPECT_EQ(l.thumb[4].Argb(), 0x05060708u);
    EXPECT_EQ(l.shadow[1].Argb(), 0u);
    EXPECT_EQ(l.shadow[0].Argb(), 0xFF000000u);
    EXPECT_EQ(l.number.nX, 7);
    EXPECT_EQ(l.number.nShadowY, 3);
    EXPECT_STREQ(l.number.szFace, "Face");
    EXPECT_EQ(l.number.nHeight, 18);
    EXPECT_EQ(l.number.nWeight, 700);
    // A short row writes what it has.
    EXPECT_EQ(l.subTitle.nX, 9);
    EXPECT_EQ(l.subTitle.nY, 10);
    EXPECT_EQ(l.subTitle.nShadowX, 1);
    EXPECT_EQ(l.subTitle.nHeight, 20);
    EXPECT_EQ(l.nThumbX + l.nThumbY + l.nThumbW + l.nThumbH, 11 + 12 + 13 + 14);
    EXPECT_STREQ(l.date.szFace, "Date");
    EXPECT_EQ(l.date.nWeight, 20);
}

// ---- pages and enabled slots ----

// The controls made, the page buttons shown and enabled, and the slots enabled
// on each page: every slot in save mode, those holding a save in load mode.
TEST(SaveLoadPages, PagesAndEnabledSlotsInBothModes)
{
    struct Case {
        bool save;
        int32_t pages, slots;
        std::set<int32_t> saved;
    };
    const Case cases[] = {
        {false, 5, 14, {0, 15, 16, 69}},
        {true, 5, 14, {0, 15, 16, 69}},
        {false, 3, 14, {1, 30, 41}},
        {true, 3, 20, {59}},
        {false, 1, 1, {0}},
        {false, 5, 20, {99}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "save " << c.save << " pages " << c.pages << " slots " << c.slots);
        SaveLoadRig rig("slpages");
        for (int32_t slot : c.saved) rig.WriteSave(slot, "S");
        CDIBSaveLoadScreen::sLayout.nPages = c.pages;
        CDIBSaveLoadScreen::sLayout.nSlots = c.slots;
        ASSERT_TRUE(rig.Open(c.save));
        EXPECT_TRUE(rig.boxes.shown.empty());
        CDIBSaveLoadScreen& s = *rig.screen;
        ASSERT_EQ(s.GetCtrlCount(), 6 + c.slots);
        EXPECT_EQ(s.IsSave(), c.save);
        for (int32_t page = 0; page < c.pages; ++page) {
            SCOPED_TRACE(page);
            if (page > 0) rig.Decide(SLBTN_PAGE + page);
            ASSERT_EQ(s.GetPage(), page);
            for (int32_t p = 0; p < kSaveLoadPageMax; ++p) {
                CDIBBaseCtrl* b = s.GetCtrl(SLBTN_PAGE + p);
                EXPECT_EQ(b->IsShow(), p < c.pages) << p;
                if (p < c.pages) {
                    EXPECT_EQ(b->IsEnable(), p != page) << p;
                }
            }
            for (int32_t k = 0; k < c.slots; ++k) {
                const int32_t slot = page * c.slots + k;
                const bool enabled = c.save || c.saved.count(slot) > 0;
                CDIBButtonCtrl* b = rig.Button(SLBTN_SLOT + k);
                EXPECT_EQ(b->IsEnable(), enabled) << slot;
                EXPECT_EQ(b->GetState() == BTN_DISABLE || b->GetState() == BTN_FORCUS_DISABLE, !enabled) << slot;
            }
        }
        EXPECT_TRUE(rig.asks.empty());
    }
}

// The page buttons through the mouse and the hit map; a hidden page button and
// the current page's button choose nothing.
TEST(SaveLoadPages, PageButtonsByMouse)
{
    SaveLoadRig rig("slmouse");
    CDIBSaveLoadScreen::sLayout.nPages = 3;
    ASSERT_TRUE(rig.Open(false));
    const SaveLoadLayout& l = CDIBSaveLoadScreen::sLayout;
    auto clickPage = [&](int p) { rig.Click(l.ctrl[SLBTN_PAGE + p].nX + 3, l.ctrl[SLBTN_PAGE + p].nY + 3); };
    clickPage(2);
    EXPECT_EQ(rig.screen->GetPage(), 2);
    clickPage(4);  // hidden
    EXPECT_EQ(rig.screen->GetPage(), 2);
    clickPage(1);
    EXPECT_EQ(rig.screen->GetPage(), 1);
    clickPage(1);  // disabled now
    EXPECT_EQ(rig.screen->GetPage(), 1);
    EXPECT_TRUE(rig.services.returns.empty());
}

// ---- captions ----

// Slot 16 with 14 slots a page is button 8 of page 1: "No.17", its sub-title,
// its date (a file written at 2009-03-07 00:05 UTC, 09:05 in a zone 9 hours
// east), its thumbnail; the shadows first; per state its own colours. The
// empty slot beside it shows its number only.
TEST(SaveLoadCaptions, CaptionsShowNumberSubTitleDateAndThumbnail)
{
    ExactPixels exact;
    ZoneScope zone("JST-9");
    SaveLoadRig rig("slcaption");
    rig.WriteSave(16, "Chapter 1");
    const auto moment = std::chrono::sys_seconds{std::chrono::seconds{1236384300}};
    std::filesystem::last_write_time(rig.SavePath(16), std::chrono::file_clock::from_sys(moment));
    rig.Rows("DEF 4, 242, 300, 8, 40, 30\n"
             "DEF 4, 243, 60, 30, 1, 1, \"x\", 14, 500\n"
             "DEF 4, 225, 255, 255, 255, 255\n"
             "DEF 4, 226, 255, 255, 255, 255\n"
             "DEF 4, 227, 255, 255, 255, 255\n"
             "DEF 4, 228, 255, 255, 255, 255\n"
             "DEF 4, 229, 255, 255, 255, 255\n"
             "DEF 4, 233, 0, 0, 0, 0\n");  // state 3 without shadow
    ASSERT_TRUE(rig.Open(false));
    const SaveLoadLayout& l = CDIBSaveLoadScreen::sLayout;
    // Page 0 holds no save: numbers only. (The fake glyphs are boxes of one
    // width, so "No.9" and "No.10" tell the numbering from the slot index.)
    for (int32_t k = 0; k < 14; ++k) {
        SCOPED_TRACE(k);
        CellPicture empty(keva_test::kSlotCellW, keva_test::kSlotCellH, SlotCellColor(0));
        empty.Caption(l.number, "No." + std::to_string(k + 1), l.text[0].Argb(), l.shadow[0].Argb());
        EXPECT_TRUE(CellIs(rig, SLBTN_SLOT + k, 0, empty));
    }
    rig.Decide(SLBTN_PAGE + 1);
    ASSERT_EQ(rig.screen->GetPage(), 1);
    for (int32_t s = 0; s < kSaveLoadStates; ++s) {
        SCOPED_TRACE(s);
        const uint32_t color = l.text[s].Argb(), shadow = l.shadow[s].Argb();
        CellPicture saved(keva_test::kSlotCellW, keva_test::kSlotCellH, SlotCellColor(s));
        saved.Caption(l.number, "No.17", color, shadow);
        saved.Caption(l.subTitle, "Chapter 1", color, shadow);
        saved.Caption(l.date, "2009/03/07 09:05", color, shadow);
        saved.Rect(300, 8, 40, 30, keva_test::kThumbColor);
        EXPECT_TRUE(CellIs(rig, SLBTN_SLOT + 2, s, saved));
        CellPicture empty(keva_test::kSlotCellW, keva_test::kSlotCellH, SlotCellColor(s));
        empty.Caption(l.number, "No.16", color, shadow);
        EXPECT_TRUE(CellIs(rig, SLBTN_SLOT + 1, s, empty));
    }
    // The enabled slot shows its normal look, the empty one its disabled look.
    EXPECT_EQ(rig.Button(SLBTN_SLOT + 2)->GetState(), BTN_NORMAL);
    EXPECT_EQ(rig.Button(SLBTN_SLOT + 1)->GetState(), BTN_DISABLE);
}

// Kept: with the built-in thumbnail place (80 x 60 at y = 2) a slot cell of 46
// rows lets each state's thumbnail run into the next state's cell, and the last
// one past the caption's bottom. The sample game's pictures leave room for it.
TEST(SaveLoadCaptions, BuiltInThumbnailRunsIntoTheNextStatesCell)
{
    ExactPixels exact;
    SaveLoadRig rig("slbleed");
    rig.WriteSave(0, "");
    ASSERT_TRUE(rig.Open(false));
    const int32_t id = SLBTN_SLOT;
    const uint32_t state0 = rig.CaptionPixel(id, 0, 300, 2);
    EXPECT_NE(state0, SlotCellColor(0));
    // Rows 0 and 1 of the state 1 cell still hold the state 0 thumbnail; state
    // 1's own starts at its row 2.
    EXPECT_EQ(rig.CaptionPixel(id, 1, 300, 0), state0);
    EXPECT_EQ(rig.CaptionPixel(id, 1, 379, 1), state0);
    EXPECT_NE(rig.CaptionPixel(id, 1, 300, 2), state0);
    EXPECT_EQ(rig.CaptionPixel(id, 1, 299, 0), SlotCellColor(1));
}

// Kept: an owner without a picture (the message window) leaves the back image
// empty under the base image; over a screen its picture shows through.
TEST(SaveLoadCaptions, ScreenOverAnOwnerWithoutPictureHasAnEmptyBackImage)
{
    ExactPixels exact;
    SaveLoadRig rig("slback");
    CBaseGame window(nullptr);
    ASSERT_TRUE(rig.Open(true, &window));
    EXPECT_EQ(rig.screen->mpBackImage->GetRow(10)[400], keva_test::kBaseColor);
    EXPECT_EQ(rig.screen->mpBackImage->GetRow(300)[5], 0u);
    EXPECT_EQ(rig.screen->mpBackImage->GetRow(599)[799], 0u);
    ASSERT_TRUE(rig.Open(true));
    EXPECT_EQ(rig.screen->mpBackImage->GetRow(300)[5], keva_test::kOwnerColor);
    // The draw image shows the slot buttons from their captions.
    EXPECT_EQ(rig.screen->mpDrawImage->GetRow(99)[18 + 200], rig.CaptionPixel(SLBTN_SLOT, 0, 200, 0));
}

// Mended: a page change draws the captions again into the sprites the buttons
// already have, so page changes take no cache entries (they used to fill all
// 256 and every later picture failed); a closed screen's captions are freed.
TEST(SaveLoadCaptions, PageChangesTakeNoCacheEntriesAndAClosedScreenHoldsNone)
{
    SaveLoadRig rig("slcache");
    ASSERT_TRUE(rig.Open(true));
    const int before = CachedPictures(rig.Cache());
    std::vector<CDIBSprite*> captions;
    for (int32_t k = 0; k < 14; ++k) captions.push_back(rig.Button(SLBTN_SLOT + k)->GetCaptionSprite());
    for (int i = 0; i < 60; ++i) rig.screen->OnCtrlPage(i % 5);
    EXPECT_EQ(CachedPictures(rig.Cache()), before);
    for (int32_t k = 0; k < 14; ++k) EXPECT_EQ(rig.Button(SLBTN_SLOT + k)->GetCaptionSprite(), captions[size_t(k)]);
    EXPECT_TRUE(rig.boxes.shown.empty());

    // Their last reference went with their buttons, and with it the pictures.
    std::vector<std::string> keys;
    for (CDIBSprite* c : captions) keys.push_back(rig.Cache().GetDataID(c));
    rig.screen.reset();
    EXPECT_EQ(CachedPictures(rig.Cache()), before - 14);
    for (int i = 0; i < CSpriteCache::kEntryCount; ++i) {
        const CSpriteCache::Entry& e = rig.Cache().GetEntry(i);
        for (const std::string& key : keys) EXPECT_FALSE(e.sprite && key == e.key) << key;
    }
    // Opening and closing again and again keeps pictures readable.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(rig.Open(i % 2 == 0)) << i;
        rig.screen->OnCtrlPage(i % 5);
    }
    EXPECT_NE(rig.Cache().Read("SL_B.MGD"), nullptr);
}

// ---- save ----

// Saving asks the overwrite question, also over an empty slot (kept); yes
// writes the slot, draws its caption before the way back captures the screen
// (mended: it showed the old caption) and returns to the slots; no returns
// with its own fade and writes nothing.
TEST(SaveLoadSave, OverwriteQuestionThenYesOrNo)
{
    ExactPixels exact;
    SaveLoadRig rig("slsave");
    rig.Rows("DEF 4, 201, 220\nDEF 4, 202, 230\n");
    ASSERT_TRUE(rig.Open(true));
    CDIBSaveLoadScreen* s = rig.screen.get();
    const SaveLoadLayout& l = CDIBSaveLoadScreen::sLayout;
    const CtrlLayout& b7 = l.ctrl[SLBTN_SLOT + 1];
    rig.Click(b7.nX + 100, b7.nY + 20);
    ASSERT_EQ(rig.asks.size(), 1u);
    EXPECT_EQ(rig.asks[0].owner, s);
    EXPECT_EQ(rig.asks[0].caller, s);
    EXPECT_EQ(rig.asks[0].mode, CONF_MODE_OVERWRITE);
    EXPECT_EQ(rig.asks[0].tag, kSaveLoadTagSave);
    EXPECT_EQ(rig.asks[0].fade, 300);
    EXPECT_EQ(s->GetChosenSlot(), 1);
    EXPECT_FALSE(platform::FileExists(rig.SavePath(1)));

    // No: back to the slots, nothing written.
    s->Reaction(0, 0);
    ASSERT_EQ(rig.services.returns.size(), 1u);
    EXPECT_EQ(rig.services.returns[0].count, 1);
    EXPECT_EQ(rig.services.returns[0].ms, 220);
    EXPECT_FALSE(platform::FileExists(rig.SavePath(1)));

    // Yes: the slot written, the caption drawn when the flow captures the screen.
    CDIBImage before, captured, after;
    ASSERT_TRUE(before.Create(800, 600) && captured.Create(800, 600) && after.Create(800, 600));
    s->CopyImage(&before);
    rig.services.onReturn = [&] { s->CopyImage(&captured); };
    CopyFixed(rig.save.mSubTitle, sizeof rig.save.mSubTitle, "Night");
    rig.Decide(SLBTN_SLOT + 1);
    ASSERT_EQ(rig.asks.size(), 2u);
    s->Reaction(0, 1);
    char sub[kSaveNameSize];
    ASSERT_TRUE(CSaveData::GetSubTitle(1, sub, nullptr, nullptr));
    EXPECT_STREQ(sub, "Night");
    ASSERT_EQ(rig.services.returns.size(), 2u);
    EXPECT_EQ(rig.services.returns[1].count, 1);
    EXPECT_EQ(rig.services.returns[1].ms, 230);
    EXPECT_TRUE(rig.boxes.shown.empty());
    s->CopyImage(&after);
    const int x = b7.nX + 300, y = b7.nY + 20;  // inside the new thumbnail
    EXPECT_NE(before.GetRow(y)[x], after.GetRow(y)[x]);
    for (int yy = b7.nY; yy < b7.nY + keva_test::kSlotCellH; ++yy)
        for (int xx = b7.nX; xx < b7.nX + keva_test::kSlotCellW; ++xx)
            ASSERT_EQ(captured.GetRow(yy)[xx], after.GetRow(yy)[xx]) << xx << ", " << yy;
    // The screen stays open: the dialog returns to it.
    EXPECT_EQ(rig.screen.get(), s);
    EXPECT_TRUE(rig.services.changes.empty());
}

// Mended: a save that cannot be written shows the write error (the old file
// stays) and the screen stays, back from the question; through the write seam
// (a full disk) and through a SAVE that is a plain file.
TEST(SaveLoadSave, FailedSaveShowsTheWriteErrorAndStays)
{
    for (const bool plainFile : {false, true}) {
        SCOPED_TRACE(plainFile);
        SaveLoadRig rig(plainFile ? "slsavefile" : "slsavefull");
        if (plainFile)
            keva_test::WriteFileBytes(rig.Root() + "/SAVE", "not a folder");
        else
            rig.WriteSave(3, "old");
        ASSERT_TRUE(rig.Open(true));
        if (!plainFile) platform::SetWriteFaultForTest([](const std::string&) { return true; });
        CopyFixed(rig.save.mSubTitle, sizeof rig.save.mSubTitle, "new");
        rig.Decide(SLBTN_SLOT + 3);
        ASSERT_EQ(rig.asks.size(), 1u);
        rig.screen->Reaction(0, 1);
        ASSERT_EQ(rig.boxes.shown.size(), 1u);
        EXPECT_EQ(rig.BoxText(0), "書き込みエラー\nOBJECT:CDIBSaveLoadScreen\nFILE:" + GetInstallPath() + "SAVE\\GAME03.SAV");
        ASSERT_EQ(rig.services.returns.size(), 1u);
        EXPECT_EQ(rig.services.returns[0].ms, 300);
        EXPECT_EQ(rig.services.mbForceClose, 0);
        char sub[kSaveNameSize];
        if (plainFile) {
            EXPECT_FALSE(CSaveData::GetSubTitle(3, sub, nullptr, nullptr));
        } else {
            ASSERT_TRUE(CSaveData::GetSubTitle(3, sub, nullptr, nullptr));
            EXPECT_STREQ(sub, "old");
        }
        // The slots still work.
        rig.Decide(SLBTN_PAGE + 1);
        EXPECT_EQ(rig.screen->GetPage(), 1);
    }
}

// ---- load ----

// Loading asks the load question over a slot with a save; yes clears the
// scene-replay flag and replaces every screen (keep 0) with the scenario screen
// of the slot, through the two fades while the music stops; no goes back.
TEST(SaveLoadLoad, LoadQuestionThenTwoFadesToTheGame)
{
    SaveLoadRig rig("slload");
    rig.WriteSave(1, "here");
    rig.Rows("DEF 4, 201, 220\nDEF 4, 203, 700, 900\n");
    ASSERT_TRUE(rig.Open(false));
    CDIBSaveLoadScreen* s = rig.screen.get();
    rig.Decide(SLBTN_SLOT + 0);  // empty: disabled
    EXPECT_TRUE(rig.asks.empty());
    rig.Decide(SLBTN_SLOT + 1);
    ASSERT_EQ(rig.asks.size(), 1u);
    EXPECT_EQ(rig.asks[0].mode, CONF_MODE_LOAD);
    EXPECT_EQ(rig.asks[0].tag, kSaveLoadTagLoad);
    EXPECT_EQ(rig.asks[0].fade, 300);
    EXPECT_EQ(rig.asks[0].owner, s);
    EXPECT_EQ(rig.asks[0].caller, s);

    s->Reaction(1, 0);
    ASSERT_EQ(rig.services.returns.size(), 1u);
    EXPECT_EQ(rig.services.returns[0].ms, 220);
    EXPECT_TRUE(rig.loads.empty());

    rig.save.mbSceneReplay = 1;
    s->Reaction(1, 1);
    EXPECT_EQ(rig.save.mbSceneReplay, 0);
    ASSERT_EQ(rig.loads.size(), 1u);
    EXPECT_EQ(rig.loads[0], 1);
    ASSERT_EQ(rig.services.changes.size(), 1u);
    ASSERT_EQ(rig.services.mChanged.size(), 1u);
    EXPECT_EQ(rig.services.mChanged[0].next, rig.made[0].get());
    EXPECT_FALSE(rig.services.mChanged[0].keep);
    const keva_test::FlowCall& m = rig.services.changes[0];
    EXPECT_EQ(m.effect, OV_FADE);
    EXPECT_EQ(m.ms, 700);
    ASSERT_TRUE(m.second);
    EXPECT_EQ(m.secondMs, 900);
    ASSERT_TRUE(m.music);
    EXPECT_STREQ(m.bgm.szName, "");
    EXPECT_EQ(m.bgm.nFlag, BGM_STOP);
    EXPECT_EQ(m.bgm.nDelay, 0);
    EXPECT_EQ(m.bgm.nFadeIn, 700);
    EXPECT_EQ(m.bgm.nFadeOut, 900);
    EXPECT_EQ(rig.services.mbForceClose, 0);
}

// A scenario screen that cannot be made ends the game; without one linked the
// yes goes back to the slots.
TEST(SaveLoadLoad, LoadWithoutAScenarioScreen)
{
    SaveLoadRig rig("slnoload");
    rig.WriteSave(0, "here");
    ASSERT_TRUE(rig.Open(false));
    rig.makeLoads = false;
    rig.screen->Reaction(1, 1);
    EXPECT_EQ(rig.services.mbForceClose, 1);
    EXPECT_TRUE(rig.services.changes.empty());

    rig.services.mbForceClose = 0;
    GetSaveLoadLinks().makeLoadGame = nullptr;
    rig.screen->Reaction(1, 1);
    EXPECT_EQ(rig.services.mbForceClose, 0);
    EXPECT_EQ(rig.services.returns.size(), 1u);
}

// A save that vanished after the page was drawn asks nothing: its slot goes dark.
TEST(SaveLoadLoad, VanishedSaveAsksNothing)
{
    SaveLoadRig rig("slvanish");
    rig.WriteSave(2, "soon gone");
    ASSERT_TRUE(rig.Open(false));
    ASSERT_TRUE(rig.Button(SLBTN_SLOT + 2)->IsEnable());
    ASSERT_TRUE(platform::RemoveFile(rig.SavePath(2)));
    rig.screen->OnCtrlSlot(2);
    EXPECT_TRUE(rig.asks.empty());
    EXPECT_FALSE(rig.Button(SLBTN_SLOT + 2)->IsEnable());
}

// Without a question linked a slot click does nothing.
TEST(SaveLoadLoad, NoQuestionLinkedDoesNothing)
{
    SaveLoadRig rig("slnoask");
    GetSaveLoadLinks().ask = nullptr;
    ASSERT_TRUE(rig.Open(true));
    rig.Decide(SLBTN_SLOT + 4);
    EXPECT_TRUE(rig.services.changes.empty());
    EXPECT_FALSE(platform::FileExists(rig.SavePath(4)));
}

// By default the questions are the confirmation dialog's, asked over the
// screen with its answer handed back here: the overwrite question, then yes.
TEST(SaveLoadSave, TheQuestionIsTheConfirmationDialog)
{
    SaveLoadRig rig("slconf");
    GetSaveLoadLinks() = DefaultSaveLoadLinks();
    ASSERT_TRUE(rig.Open(true));
    CopyFixed(rig.save.mSubTitle, sizeof rig.save.mSubTitle, "asked");
    rig.Decide(SLBTN_SLOT + 5);
    ASSERT_EQ(rig.services.changes.size(), 1u);
    EXPECT_EQ(rig.services.changes[0].ms, 300);
    ASSERT_EQ(rig.services.mChanged.size(), 1u);
    EXPECT_TRUE(rig.services.mChanged[0].keep);
    std::unique_ptr<CDIBConfScreen> dialog(static_cast<CDIBConfScreen*>(rig.services.mChanged[0].next));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetParent(), rig.screen.get());
    EXPECT_EQ(dialog->GetParam().nMode, CONF_MODE_OVERWRITE);
    EXPECT_EQ(dialog->GetParam().nTag, kSaveLoadTagSave);
    EXPECT_EQ(dialog->GetParam().pCaller, rig.screen.get());
    dialog->OnCtrlOK();
    char sub[kSaveNameSize];
    ASSERT_TRUE(CSaveData::GetSubTitle(5, sub, nullptr, nullptr));
    EXPECT_STREQ(sub, "asked");
    EXPECT_EQ(rig.services.returns.size(), 1u);
    EXPECT_TRUE(rig.boxes.shown.empty());
}

// ---- cancel ----

// Cancel returns to the owner with its fade: button 0 plays its own cancel
// sound; the right button and Escape play system sound 0 first.
TEST(SaveLoadCancel, CancelButtonRightButtonAndEscape)
{
    struct Case {
        const char* how;
        std::function<void(SaveLoadRig&)> act;
    };
    const Case cases[] = {
        {"button", [](SaveLoadRig& r) { r.Decide(SLBTN_CANCEL); }},
        {"right button", [](SaveLoadRig& r) { r.Frame({VK_RBUTTON}); }},
        {"escape", [](SaveLoadRig& r) { r.Frame({VK_ESCAPE}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        SaveLoadRig rig("slcancel");
        rig.Rows("DEF 4, 200, 210\n");
        ASSERT_TRUE(rig.Open(false));
        rig.services.mSysSE.clear();
        c.act(rig);
        ASSERT_EQ(rig.services.returns.size(), 1u);
        EXPECT_EQ(rig.services.returns[0].count, 1);
        EXPECT_EQ(rig.services.returns[0].ms, 210);
        // The cancel sound once (the button's focus may add its cursor sound).
        const std::vector<int>& se = rig.services.mSysSE;
        EXPECT_EQ(std::count(se.begin(), se.end(), 0), 1);
        EXPECT_EQ(std::count(se.begin(), se.end(), 1), 0);
        EXPECT_EQ(rig.services.mnCursorIndex, 0);
    }
}

// Opened through its maker and through OpenScreen, called over its owner.
TEST(SaveLoadOpen, MakerAndOpenScreen)
{
    SaveLoadRig rig("slopen");
    CDIBSaveLoadScreen* made = CDIBSaveLoadScreen::Make(&rig.d.owner, true);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsSave());
    EXPECT_EQ(made->GetParent(), &rig.d.owner);
    delete made;
    const uint8_t load = 0;
    const OVPARAM fade = FadeParam(300);
    ASSERT_TRUE((OpenScreen<CDIBSaveLoadScreen>(&rig.d.owner, &load, &fade, nullptr, nullptr, true)));
    ASSERT_EQ(rig.services.mChanged.size(), 1u);
    EXPECT_TRUE(rig.services.mChanged[0].keep);
    auto* opened = static_cast<CDIBSaveLoadScreen*>(rig.services.mChanged[0].next);
    EXPECT_FALSE(opened->IsSave());
    EXPECT_EQ(opened->GetPage(), 0);
    delete opened;
}

}  // namespace
