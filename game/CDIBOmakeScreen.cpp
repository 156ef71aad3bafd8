// Extras screen: layout rows, set-up, modes, characters and pages, the music
// room, the picture viewer and the scene replay.
#include "game/CDIBOmakeScreen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "core/DebugCompanion.h"
#include "core/Services.h"
#include "core/Trace.h"
#include "framework/CDIBBaseCtrl.h"
#include "framework/CDIBButtonCtrl.h"
#include "game/NewSnrScreen.h"
#include "graphics/CDIBDirtyRgn.h"
#include "graphics/CDIBImage.h"
#include "graphics/CDIBSprite.h"
#include "graphics/CSpriteCache.h"
#include "media/BGMCHANGE.h"
#include "media/CBGMBuffer.h"
#include "platform/ByteStream.h"
#include "scenario/CDIBSnrBaseScreen.h"
#include "scenario/CDIBSnrVVram.h"
#include "scenario/CSaveData.h"
#include "scenario/CSnrBuffer.h"

namespace {

// Runs the extras gallery from one shared static layout, which starts as compiled defaults and is
// overlaid by the rows of a definition file. Initialize makes the five controls that outlive mode
// changes and picks the current track, then ChangeMode loads a mode's sprites and makes the
// remaining controls. Clicks arrive in OnDecide, which passes them to the OnCtrl handlers; these
// change mode, character, page or track, or open a scenario screen over the gallery. The mode,
// character and page members together select the thumbnail sprite and the entry behind each
// thumbnail, so entry and page counts must be worked out again whenever mode or character changes.
constexpr const char* kClassName = "CDIBOmakeScreen";
constexpr int kFirstModeCtrl = OMAKE_MODE;  // controls 5-65 are made again with each mode

// The default places of thumbnails 16-24 (controls 52-60); the first 16 lie
// on a 4 x 4 grid.
constexpr int32_t kExtraSumPos[9][2] = {{500, 270}, {650, 270}, {200, 370}, {350, 370}, {500, 370},
                                        {350, 370}, {200, 470}, {350, 470}, {500, 470}};

// Blanks all controls first, so that ids without a default place, such as thumbnails from 25 on,
// hold zeros and no cells. The specific rows must come after that sweep. Only the mode button's
// cells depend on `mode`.
void DefaultCtrls(CtrlLayout* ctrl, int32_t mode)
{
    // A negative firstCell stands for no cells at all; otherwise the five looks are consecutive,
    // so firstCell 25 gives cells 25 to 29.
    auto set = [&](int id, int32_t hit, int32_t x, int32_t y, int32_t firstCell) {
        const int32_t cells[5] = {firstCell, firstCell + 1, firstCell + 2, firstCell + 3, firstCell + 4};
        SetCtrlLayout(ctrl[id], hit, x, y, firstCell < 0 ? nullptr : cells, 5);
    };
    for (int id = 0; id < kOmakeCtrls; ++id) set(id, 0, 0, 0, -1);
    set(OMAKE_RETURN, 4, 30, 540, 25);
    for (int i = 0; i < 4; ++i) set(OMAKE_BGMPREV + i, 5 + i, 300 + 50 * i, 75, 30 + 5 * i);
    set(OMAKE_MODE, 3, 30, 490, mode == OMAKE_MODE_CG ? 15 : 20);
    const int32_t pageX[3] = {650, 690, 740};
    for (int i = 0; i < 3; ++i) set(OMAKE_PAGE + i, i, pageX[i], 130, 5 * i);
    for (int i = 0; i < 7; ++i) set(OMAKE_CHAR + i, 25 + i, 30, 155 + 45 * i, 50 + 5 * i);
    // Thumbnail 5 gets x = 220 + 140 * 1 = 360, y = 180 + 100 * 1 = 280, hit number 14 and the
    // cells 17, 18, 19, 0, 1. The last two cells are shared by every thumbnail, which is why these
    // controls do not go through `set`.
    for (int k = 0; k < 25; ++k) {
        const int id = OMAKE_SUM + k;
        const int32_t x = k < 16 ? 220 + 140 * (k % 4) : kExtraSumPos[k - 16][0];
        const int32_t y = k < 16 ? 180 + 100 * (k / 4) : kExtraSumPos[k - 16][1];
        const int32_t cells[5] = {2 + 3 * k, 3 + 3 * k, 4 + 3 * k, 0, 1};
        SetCtrlLayout(ctrl[id], k < 16 ? 9 + k : 0, x, y, cells, 5);
    }
}

// Expects nothing of the old contents: everything is zeroed first, so track names after the eighth
// stay empty and end the track list.
void FillDefaultLayout(OmakeLayout& l)
{
    std::memset(static_cast<void*>(&l), 0, sizeof l);
    CopyFixed(l.szTitle, sizeof l.szTitle, "MUSIC_P");
    for (int n = 0; n < 8; ++n) std::snprintf(l.szTrack[n], sizeof l.szTrack[n], "M%02d", n + 1);
    const char* base[kOmakeModes] = {"CG_B", "SCENE_B"};
    const char* sum[kOmakeModes] = {"CGC", "SCENEC"};
    for (int m = 0; m < kOmakeModes; ++m) {
        OmakeModeLayout& ml = l.mode[m];
        CopyFixed(ml.szBase, sizeof ml.szBase, base[m]);
        CopyFixed(ml.szParts, sizeof ml.szParts, "OMAKE_P");
        CopyFixed(ml.szHitMap, sizeof ml.szHitMap, "OMAKE_C.BMP");
        // All 20 characters and 10 pages get a name, whatever nCharCount says, so a definition
        // file can raise the count without naming sprites. Character 3, page 2 of the picture mode
        // becomes "CGC03P02_P".
        for (int c = 0; c < kOmakeChars; ++c)
            for (int p = 0; p < kOmakePages; ++p)
                std::snprintf(ml.szSum[c][p], sizeof ml.szSum[c][p], "%s%02dP%02d_P", sum[m], c + 1, p + 1);
        DefaultCtrls(ml.ctrl, m);
        ml.nSumCount = 16;
        ml.nCharCount = 7;
        ml.nTitleX = 500;
        ml.nTitleY = 50;
    }
    l.nReturnFade = 300;
    l.nViewFade = 500;
    l.nSceneFadeOut = 1000;
    l.nSceneFadeIn = 1000;
    CopyFixed(l.view.szScript, sizeof l.view.szScript, "CGVIEW");
    l.view.nCountVar = 0;
    l.view.nCharVar = 1;
    l.view.nEntryVar = 2;
    l.bAllOpen = 1;
}

// Takes address and size from the same field, so the two cannot drift apart when a field's type
// changes.
#define OMAKE_ROW(id, letters, field) {id, letters, &CDIBOmakeScreen::sLayout.field, sizeof CDIBOmakeScreen::sLayout.field}
// Each row writes straight into sLayout. Rows with several letters fill neighbouring members in
// declaration order: 1002, 1300, 1301 and 1400 rely on nSceneFadeOut/nSceneFadeIn, nTitleX/nTitleY
// and the members of OmakeViewLayout staying adjacent and in that order.
const ScreenRow kRows[] = {
    OMAKE_ROW(0, "S", szTitle),
    OMAKE_ROW(10, "S", mode[0].szBase),
    OMAKE_ROW(11, "S", mode[0].szParts),
    OMAKE_ROW(12, "S", mode[0].szHitMap),
    OMAKE_ROW(20, "S", mode[1].szBase),
    OMAKE_ROW(21, "S", mode[1].szParts),
    OMAKE_ROW(22, "S", mode[1].szHitMap),
    OMAKE_ROW(1000, "N", nReturnFade),
    OMAKE_ROW(1001, "N", nViewFade),
    {1002, "NN", &CDIBOmakeScreen::sLayout.nSceneFadeOut, 2 * sizeof(int32_t)},
    OMAKE_ROW(1100, "N", mode[0].nSumCount),
    OMAKE_ROW(1101, "N", mode[1].nSumCount),
    OMAKE_ROW(1200, "N", mode[0].nCharCount),
    OMAKE_ROW(1201, "N", mode[1].nCharCount),
    {1300, "NN", &CDIBOmakeScreen::sLayout.mode[0].nTitleX, 2 * sizeof(int32_t)},
    {1301, "NN", &CDIBOmakeScreen::sLayout.mode[1].nTitleX, 2 * sizeof(int32_t)},
    {1400, "SNNN", &CDIBOmakeScreen::sLayout.view, sizeof CDIBOmakeScreen::sLayout.view, kOmakeNameBytes},
    OMAKE_ROW(1500, "B", bAllOpen),
};
#undef OMAKE_ROW

// The control rows of each mode: base + control id.
const ScreenCtrlRows kCtrlRows[kOmakeModes] = {
    {kOmakeCtrls, 100, 300, 500, 700, CDIBOmakeScreen::sLayout.mode[0].ctrl, nullptr},
    {kOmakeCtrls, 200, 400, 600, 800, CDIBOmakeScreen::sLayout.mode[1].ctrl, nullptr},
};
// A table carries a single set of control rows, so the second mode needs a table of its own; the
// plain rows of both modes are all in this first one.
const ScreenRowTable kRowTable = {kGroupOmake, "OMAKE", kRows, std::size(kRows), &kCtrlRows[0]};
const ScreenRowTable kMode1Table = {kGroupOmake, "OMAKE", nullptr, 0, &kCtrlRows[1]};

// Every row `rowId` of the file, wherever it lies, handed to `take` while the
// reader stands on it.
template <class Take>
void ForEachRow(CSnrBuffer& reader, int32_t rowId, Take take)
{
    // Starting from the top makes each pass independent of where the one before left the reader.
    reader.SeekBegin(0);
    while (reader.GetSetupParam(kGroupOmake, rowId, "")) {
        take();
        // Steps off the row just taken; otherwise the search would find the same row again and the
        // loop would not end.
        reader.NextCommand();
    }
}

// Row 1: track n (0-99) := name; other numbers are ignored.
void ReadTrackRows(CSnrBuffer& reader)
{
    ForEachRow(reader, 1, [&] {
        // The number is read alone first because it decides where the name goes. It starts at -1,
        // so a row that yields no number is dropped by the range check.
        int32_t n = -1;
        reader.GetSetupParam(kGroupOmake, 1, "N", &n);
        if (n < 0 || n >= kOmakeTracks) return;
        // The second read takes the whole row from its start, so the number has to be received
        // once more; `again` is not used afterwards.
        int32_t again = 0;
        reader.GetSetupParam(kGroupOmake, 1, "NS", &again, CDIBOmakeScreen::sLayout.szTrack[n]);
    });
}

// Rows 13 / 23: the thumbnail sprite of character c (1-20) and page p (1-10).
void ReadSumRows(CSnrBuffer& reader, int32_t mode)
{
    const int32_t rowId = mode == OMAKE_MODE_CG ? 13 : 23;
    ForEachRow(reader, rowId, [&] {
        // Starting at 0 makes a row without numbers fail the check below, as the file counts from
        // 1. Character 3, page 2 lands in szSum[2][1].
        int32_t c = 0, p = 0;
        reader.GetSetupParam(kGroupOmake, rowId, "NN", &c, &p);
        if (c < 1 || c > kOmakeChars || p < 1 || p > kOmakePages) return;
        reader.GetSetupParam(kGroupOmake, rowId, "NNS", &c, &p,
                             CDIBOmakeScreen::sLayout.mode[mode].szSum[c - 1][p - 1]);
    });
}

// Built at the first call and kept for the rest of the run, so it can already be used while the
// file's static objects are being initialised. The layout exceeds 100 KB (two modes of 200 sprite
// names of 256 bytes), so it is built on the heap and not in a stack frame.
const OmakeLayout& Defaults()
{
    static const std::unique_ptr<OmakeLayout> d = [] {
        auto l = std::make_unique<OmakeLayout>();
        FillDefaultLayout(*l);
        return l;
    }();
    return *d;
}

CSpriteCache* Cache() { return GetServices().GetSpriteCache(); }

// Clears the caller's pointer even when there is no cache any more, so a second call for the same
// member does nothing.
void FreeSprite(CDIBSprite*& sprite)
{
    if (sprite)
        if (CSpriteCache* cache = Cache()) cache->Free(sprite);
    sprite = nullptr;
}

// A missing cache looks to the caller like a sprite that cannot be read: null in both cases.
CDIBSprite* ReadSprite(const char* name)
{
    CSpriteCache* cache = Cache();
    return cache ? cache->Read(name) : nullptr;
}

bool ValidVar(int32_t index) { return index >= 0 && index < kSaveValueCount; }

// The index comes from the layout and may be anything; one outside the range is dropped silently,
// so a row can give -1 for a variable the viewer does not want. Each value written is also
// reported to the debug companion.
void SetVar(CSaveData& save, int32_t index, int32_t value)
{
    if (!ValidVar(index)) return;
    save.mnValue[index] = value;
    debugcompanion::OnUpdateValue(index, value);
}

}  // namespace

// One layout serves all instances and is changed only as a whole by ResetStatic or row by row by
// SetupStatic.
OmakeLayout CDIBOmakeScreen::sLayout;

namespace {
// The built-in layout is in force from the start.
const bool kDefaultsInForce = (CDIBOmakeScreen::sLayout = Defaults(), true);
}  // namespace

const OmakeLayout& CDIBOmakeScreen::DefaultLayout() { return Defaults(); }

void CDIBOmakeScreen::ResetStatic()
{
    TRACE("CDIBOmakeScreen::ResetStatic");
    sLayout = Defaults();
}

// Lays the file's rows over what sLayout holds at the time and does not reset it first: a row that
// is absent keeps its present value, which after an earlier call may be that call's. ResetStatic
// brings back a known start.
bool CDIBOmakeScreen::SetupStatic()
{
    TRACE("CDIBOmakeScreen::SetupStatic");
    (void)kDefaultsInForce;
    CSnrBuffer reader;
    reader.Initialize();
    // Leaves before any row is applied, so a failed read changes nothing in the layout.
    if (!reader.Read(kRowTable.fileName)) return false;
    LoadScreenRows(reader, kRowTable);
    LoadScreenRows(reader, kMode1Table);
    // Track and thumbnail rows repeat under one row number with the target inside the row, which
    // the one-row-one-field table cannot express; they are read in passes of their own.
    ReadTrackRows(reader);
    ReadSumRows(reader, OMAKE_MODE_CG);
    ReadSumRows(reader, OMAKE_MODE_SCENE);
    return true;
}

// 33 entries at 16 a page give (33 + 15) / 16 = 3 pages. 200 entries would give 13 and are cut to
// 10, so entries from 160 on have no page. The lower bound of 1 on perPage keeps the division from
// failing on a zero.
int32_t CDIBOmakeScreen::PageCount(int32_t entries, int32_t perPage)
{
    if (entries <= 0) return 0;
    perPage = std::clamp(perPage, 1, kOmakeSumCtrls);
    return std::min<int32_t>((entries + perPage - 1) / perPage, kOmakePages);
}

// At least 1, because the result is a divisor and a page step. Any mode other than 0 counts as
// mode 1.
int32_t CDIBOmakeScreen::SumCount(int32_t mode)
{
    return std::clamp(sLayout.mode[mode != 0 ? 1 : 0].nSumCount, 1, kOmakeSumCtrls);
}

// Zero is allowed here, unlike in SumCount: the mode then has no character buttons, and ChangeChar
// refuses every number.
int32_t CDIBOmakeScreen::CharCount(int32_t mode)
{
    return std::clamp(sLayout.mode[mode != 0 ? 1 : 0].nCharCount, 0, kOmakeChars);
}

CDIBOmakeScreen::CDIBOmakeScreen(CBaseGame* parent) : CDIBGameScreen(parent) {}

CDIBOmakeScreen::~CDIBOmakeScreen()
{
    TRACE("CDIBOmakeScreen::~CDIBOmakeScreen");
    // Release may have run before; the two sprite pointers are null by then, so freeing them again
    // does nothing.
    CDIBOmakeScreen::Release();
}

void CDIBOmakeScreen::Release()
{
    TRACE("CDIBOmakeScreen::Release");
    CDIBGameScreen::Release();
    FreeSprite(mpPartsSprite);
    FreeSprite(mpTitleSprite);
}

// The order matters: the track has to be chosen before the title is placed, and ChangeMode needs
// the screen base and the title sprite ready. On failure the members made so far stay for Release
// to free.
bool CDIBOmakeScreen::Initialize(const char* music)
{
    TRACE("CDIBOmakeScreen::Initialize");
    Services& services = GetServices();
    if (!CDIBBaseScreen::Initialize()) {
        services.ErrorETC(kClassName, "CDIBBaseScreen::Initialize()");
        return false;
    }
    // The length is limited to the field's 64 bytes, so a name that fills it without a terminator
    // is not read past its end. Null becomes an empty name.
    CopyFixed(mszMusic, sizeof mszMusic,
              music ? std::string_view(music, FixedLength(music, kOmakeTrackBytes)) : std::string_view());
    mnMode = OMAKE_MODE_CG;
    mpTitleSprite = ReadSprite(sLayout.szTitle);
    if (!mpTitleSprite) {
        services.ErrorRead(kClassName, sLayout.szTitle);
        return false;
    }
    // Counts up to the first empty name. A gap therefore ends the list: with tracks 0 to 7 and 9
    // named, the count is 8 and track 9 cannot be reached.
    mnBGMMax = 0;
    while (mnBGMMax < kOmakeTracks && sLayout.szTrack[mnBGMMax][0]) ++mnBGMMax;

    OmakeModeLayout& ml = sLayout.mode[OMAKE_MODE_CG];
    // The count of OMAKE_MODE (5) limits this to controls 0 to 4. ChangeMode does not remake them,
    // so the return and music buttons keep the look and place of the picture mode in the scene
    // mode too.
    const ScreenCtrlRows fixed = {OMAKE_MODE, 0, 0, 0, 0, ml.ctrl, nullptr};
    if (!MakeLayoutControls(*this, kClassName, fixed, ml.szParts, ml.szHitMap, [](CtrlParam& p) {
            if (p.nID == OMAKE_RETURN) p.bCancelSE = 1;
        }))
        return false;

    // A track of the list that plays already becomes the current one.
    CBGMBuffer* bgm = services.GetBGMBuffer();
    // -1 means none found yet and also ends the search at the first match.
    mnBGMNo = -1;
    for (int32_t n = 0; bgm && n < mnBGMMax && mnBGMNo < 0; ++n)
        if (bgm->CheckPlaying(sLayout.szTrack[n])) mnBGMNo = n;
    // A listed track that is already sounding goes on without a break. Otherwise the music is
    // stopped and track 0 is selected but not read; OnCtrlBGMPlay reads it when it is wanted.
    mbBGMPlay = mnBGMNo >= 0 ? 1 : 0;
    if (!mbBGMPlay) {
        mnBGMNo = 0;
        if (bgm) bgm->Stop(0);
    }
    // Play and Stop are kept opposite: exactly one of them can be pressed, here and in both
    // handlers that switch the music.
    if (CDIBBaseCtrl* c = GetCtrl(OMAKE_BGMPLAY)) c->SetEnable(!mbBGMPlay);
    if (CDIBBaseCtrl* c = GetCtrl(OMAKE_BGMSTOP)) c->SetEnable(mbBGMPlay);
    SetTitleVertex();

    if (!ChangeMode(OMAKE_MODE_CG)) return false;
    UpdateBaseImage();
    CDIBBaseScreen::CopyImage(mpDrawImage);
    services.ResetLossTime();
    return true;
}

void CDIBOmakeScreen::UpdateBaseImage()
{
    TRACE("CDIBOmakeScreen::UpdateBaseImage");
    CDIBGameScreen::UpdateBaseImage(true);
}

// Gives 0 for a character outside the range, which leads to no pages and hidden thumbnails.
int32_t CDIBOmakeScreen::EntryCount() const
{
    if (mnChar < 0 || mnChar >= kOmakeChars) return 0;
    return mnMode == OMAKE_MODE_CG ? CSaveData::snCGCount[mnChar] : CSaveData::snSceneCount[mnChar];
}

// A picture entry counts as seen by the flag of its first picture alone; the flags of its other
// pictures matter only in FillViewSlots. Without save data nothing is seen.
bool CDIBOmakeScreen::IsSeen(int32_t entry) const
{
    const CSaveData* save = GetServices().GetSaveData();
    if (!save || mnChar < 0 || mnChar >= kOmakeChars || entry < 0) return false;
    if (mnMode == OMAKE_MODE_CG) return entry < kCGEntries && save->mCGFlag[mnChar][entry][0] != 0;
    return entry < kSceneEntries && save->mSceneFlag[mnChar][entry] != 0;
}

// Takes place, cells and hit map from the layout of mnMode, so the mode must be set before the
// call. The parameter block is deleted as soon as the control is made.
bool CDIBOmakeScreen::MakeModeCtrl(int32_t id, const char* parts, bool show, bool enable)
{
    const OmakeModeLayout& ml = sLayout.mode[mnMode];
    auto* param = new (std::nothrow) CtrlParam;
    if (!param) return false;
    FillCtrlParam(*param, CTRL_BUTTON, id, parts, ml.szHitMap, ml.ctrl[id]);
    param->bShow = show ? 1 : 0;
    param->bEnable = enable ? 1 : 0;
    const bool ok = MakeControl(CTRL_BUTTON, param) != nullptr;
    delete param;
    return ok;
}

// Remakes everything that differs between modes, where ChangeChar and ChangePage only adjust
// existing controls. The mode and page are set before anything is loaded, because the helpers
// called from here read them from the members.
bool CDIBOmakeScreen::ChangeMode(int32_t mode)
{
    TRACE("CDIBOmakeScreen::ChangeMode");
    Services& services = GetServices();
    mnMode = mode != 0 ? OMAKE_MODE_SCENE : OMAKE_MODE_CG;
    mnPage = 0;
    // The character is kept across modes while the new mode has it: character 6 falls back to 0
    // when the new count is 5.
    if (mnChar >= CharCount(mnMode)) mnChar = 0;
    const OmakeModeLayout& ml = sLayout.mode[mnMode];

    FreeSprite(mpBaseSprite);
    FreeSprite(mpPartsSprite);
    mpBaseSprite = ReadSprite(ml.szBase);
    if (!mpBaseSprite) {
        services.ErrorRead(kClassName, ml.szBase);
        return false;
    }
    mpPartsSprite = ReadSprite(ml.szParts);
    if (!mpPartsSprite) {
        services.ErrorRead(kClassName, ml.szParts);
        return false;
    }
    // Must follow the character fallback above, since the count is that of mnChar in the new mode.
    mnSumMax = EntryCount();
    mnPageMax = PageCount(mnSumMax, SumCount(mnMode));

    // Runs over the whole id range, as the old mode may have made more character buttons or
    // thumbnails than the new one will.
    for (int32_t id = kFirstModeCtrl; id < kOmakeCtrls; ++id) DeleteControl(id);
    bool ok = MakeModeCtrl(OMAKE_MODE, ml.szParts, true, true);
    // All ten page buttons are made and the surplus only hidden, so UpdatePageCtrls can show them
    // when a character with more entries is chosen. The button of the current page is disabled, as
    // is that of the current character below.
    for (int32_t p = 0; ok && p < kOmakePages; ++p) ok = MakeModeCtrl(OMAKE_PAGE + p, ml.szParts, p < mnPageMax, p != mnPage);
    for (int32_t c = 0; ok && c < CharCount(mnMode); ++c) ok = MakeModeCtrl(OMAKE_CHAR + c, ml.szParts, true, c != mnChar);
    const int32_t per = SumCount(mnMode);
    const char* sum = ml.szSum[std::clamp(mnChar, 0, kOmakeChars - 1)][mnPage];
    for (int32_t k = 0; ok && k < per; ++k) {
        // The page is 0 here, so the entry equals k; the general form matches the one in
        // UpdatePageCtrls and OnCtrlSum. A thumbnail without an entry is made hidden and can
        // appear on a later page.
        const int32_t e = mnPage * per + k;
        ok = MakeModeCtrl(OMAKE_SUM + k, sum, e < mnSumMax, sLayout.bAllOpen || IsSeen(e));
    }
    if (!ok) {
        services.ErrorETC(kClassName, "MakeControl()");
        return false;
    }
    for (CDIBBaseCtrl* c = mpCtrlTop; c; c = c->GetNext()) c->UpdateVertex();
    // The title stands where the new mode puts it.
    SetTitleVertex();
    UpdateBaseImage();
    // The base class's CopyImage is named on purpose: this class's own would blend the track title
    // into the draw image, where it would remain after the title changes. Draw puts the title on
    // top instead.
    CDIBBaseScreen::CopyImage(mpDrawImage);
    // Background and controls have all changed, so the whole screen is redrawn and not just single
    // boxes.
    if (CDIBDirtyRgn* dirty = services.GetDirtyRgn()) dirty->AddAll();
    services.ResetLossTime();
    return true;
}

// Goes back to the first page, as the new character may have fewer pages than the one left. A
// number outside the mode's count is ignored.
void CDIBOmakeScreen::ChangeChar(int32_t character)
{
    TRACE("CDIBOmakeScreen::ChangeChar");
    if (character < 0 || character >= CharCount(mnMode)) return;
    mnChar = character;
    mnPage = 0;
    mnSumMax = EntryCount();
    mnPageMax = PageCount(mnSumMax, SumCount(mnMode));
    // Covers all 20 possible buttons; those the mode did not make come back null and are skipped.
    for (int32_t c = 0; c < kOmakeChars; ++c)
        if (CDIBBaseCtrl* ctrl = GetCtrl(OMAKE_CHAR + c)) ctrl->SetEnable(c != mnChar);
    UpdatePageCtrls();
}

// Checks against the fixed ten pages, not mnPageMax; hidden buttons keep the player from pages
// past the end, and such a page would show no thumbnails.
void CDIBOmakeScreen::ChangePage(int32_t page)
{
    TRACE("CDIBOmakeScreen::ChangePage");
    if (page < 0 || page >= kOmakePages) return;
    mnPage = page;
    UpdatePageCtrls();
}

// Relies on mnChar, mnPage, mnSumMax and mnPageMax being up to date; it computes none of them.
void CDIBOmakeScreen::UpdatePageCtrls()
{
    TRACE("CDIBOmakeScreen::UpdatePageCtrls");
    for (int32_t p = 0; p < kOmakePages; ++p) {
        if (CDIBBaseCtrl* c = GetCtrl(OMAKE_PAGE + p)) {
            c->SetShow(p < mnPageMax);
            c->SetEnable(p != mnPage);
        }
    }
    const int32_t per = SumCount(mnMode);
    const char* sum = sLayout.mode[mnMode].szSum[mnChar][mnPage];
    // Gathered over the loop so that a missing sprite is reported once and not for each thumbnail.
    bool missing = false;
    for (int32_t k = 0; k < per; ++k) {
        CDIBBaseCtrl* c = GetCtrl(OMAKE_SUM + k);
        // GetCtrl returns the base type, so the type is checked before the cast below.
        if (!c || c->GetType() != CTRL_BUTTON) continue;
        auto* button = static_cast<CDIBButtonCtrl*>(c);
        // The old look is erased wherever it was, whatever the new one covers.
        if (mpDrawImage && button->IsShow()) mpDrawImage->AddRGN(&button->GetVertex());
        // On page index 1 with 16 a page, thumbnail 3 stands for entry 1 * 16 + 3 = 19.
        const int32_t e = mnPage * per + k;
        const bool read = button->SetParts(sum);
        // Counts only when the thumbnail has an entry; a page without entries needs no sprite and
        // raises no error.
        missing = missing || (!read && e < mnSumMax);
        button->SetShow(read && e < mnSumMax);
        button->SetEnable(sLayout.bAllOpen || IsSeen(e));
        button->UpdateVertex();
    }
    // A page whose picture is missing shows no thumbnails.
    if (missing) GetServices().ErrorRead(kClassName, sum);
}

// The track number picks the element of the title sprite, so the sprite's elements must follow the
// order of the track list. Call it after any change of track or mode.
void CDIBOmakeScreen::SetTitleVertex()
{
    const OmakeModeLayout& ml = sLayout.mode[mnMode];
    if (mpTitleSprite) mpTitleSprite->SetVertex(&mTitleVertex, mnBGMNo, ml.nTitleX, ml.nTitleY, 0xFFFFFFFF);
}

void CDIBOmakeScreen::Move(int32_t ms)
{
    TRACE("CDIBOmakeScreen::Move");
    MoveDialog(ms);
    // The title is drawn over the picture every frame: its box is redrawn.
    if (CDIBDirtyRgn* dirty = GetServices().GetDirtyRgn()) dirty->AddVertex(&mTitleVertex);
}

// OnCtrlCancel is silent, so this path plays the sound itself; the return button has its own
// through bCancelSE.
void CDIBOmakeScreen::OnCancel()
{
    GetServices().PlaySysSE(0);
    OnCtrlCancel();
}

void CDIBOmakeScreen::OnDecide(int32_t id)
{
    TRACE("CDIBOmakeScreen::OnDecide");
    switch (id) {
    case OMAKE_RETURN: OnCtrlCancel(); return;
    case OMAKE_BGMPREV: OnCtrlBGMPrev(); return;
    case OMAKE_BGMPLAY: OnCtrlBGMPlay(); return;
    case OMAKE_BGMSTOP: OnCtrlBGMStop(); return;
    case OMAKE_BGMNEXT: OnCtrlBGMNext(); return;
    case OMAKE_MODE: OnCtrlMode(); return;
    default: break;
    }
    // The id ranges adjoin, so each range ends where the next one's first id begins: id 15 is the
    // last page button, 16 the first character.
    if (id >= OMAKE_PAGE && id < OMAKE_CHAR) OnCtrlPage(id);
    else if (id >= OMAKE_CHAR && id < OMAKE_SUM) OnCtrlChar(id);
    else if (id >= OMAKE_SUM && id < kOmakeCtrls) OnCtrlSum(id);
}

void CDIBOmakeScreen::Draw(CDIBImage* target)
{
    TRACE("CDIBOmakeScreen::Draw");
    CDIBBaseScreen::Draw(target);
    // Blended last, so the title lies over the picture and the controls.
    if (target && mpTitleSprite) mpTitleSprite->BltBlend(target, &mTitleVertex);
}

// Includes the title, so the viewer that OnCtrlSum opens starts over the gallery as the player
// sees it.
void CDIBOmakeScreen::CopyImage(CDIBImage* target)
{
    TRACE("CDIBOmakeScreen::CopyImage");
    CDIBBaseScreen::CopyImage(target);
    if (target && mpTitleSprite) mpTitleSprite->BltBlend(target, &mTitleVertex);
}

// ---- music room ----

void CDIBOmakeScreen::StepTrack(int32_t step)
{
    // An empty list would make the modulo below divide by zero.
    if (mnBGMMax <= 0) return;
    // Adding the count keeps the sum from going negative: with 8 tracks, 0 - 1 + 8 gives 7, and 7
    // + 1 + 8 = 16 wraps to 0. This holds for steps down to minus the count.
    mnBGMNo = (mnBGMNo + step + mnBGMMax) % mnBGMMax;
    if (CBGMBuffer* bgm = GetServices().GetBGMBuffer()) {
        bgm->Read(sLayout.szTrack[mnBGMNo]);
        if (mbBGMPlay) bgm->Play(0, true);
    }
    // The old box must be marked before SetTitleVertex overwrites it, or a remnant of the old
    // title could stay on the screen. Move marks the new box every frame.
    if (CDIBDirtyRgn* dirty = GetServices().GetDirtyRgn()) dirty->AddVertex(&mTitleVertex);
    SetTitleVertex();
}

void CDIBOmakeScreen::OnCtrlBGMPrev()
{
    TRACE("CDIBOmakeScreen::OnCtrlBGMPrev");
    StepTrack(-1);
}

void CDIBOmakeScreen::OnCtrlBGMNext()
{
    TRACE("CDIBOmakeScreen::OnCtrlBGMNext");
    StepTrack(1);
}

void CDIBOmakeScreen::OnCtrlBGMPlay()
{
    TRACE("CDIBOmakeScreen::OnCtrlBGMPlay");
    // Without a track there is nothing to play (and the music that plays goes on).
    if (mnBGMMax <= 0) return;
    mbBGMPlay = 1;
    if (CBGMBuffer* bgm = GetServices().GetBGMBuffer()) {
        // Read again each time, because a track chosen by Initialize has not been read yet.
        bgm->Read(sLayout.szTrack[mnBGMNo]);
        bgm->Play(0, true);
    }
    if (CDIBBaseCtrl* c = GetCtrl(OMAKE_BGMPLAY)) c->SetEnable(false);
    if (CDIBBaseCtrl* c = GetCtrl(OMAKE_BGMSTOP)) c->SetEnable(true);
}

void CDIBOmakeScreen::OnCtrlBGMStop()
{
    TRACE("CDIBOmakeScreen::OnCtrlBGMStop");
    // The track number is kept, so Play starts the same track again.
    mbBGMPlay = 0;
    if (CBGMBuffer* bgm = GetServices().GetBGMBuffer()) bgm->Stop(0);
    if (CDIBBaseCtrl* c = GetCtrl(OMAKE_BGMPLAY)) c->SetEnable(true);
    if (CDIBBaseCtrl* c = GetCtrl(OMAKE_BGMSTOP)) c->SetEnable(false);
}

void CDIBOmakeScreen::OnCtrlMode()
{
    TRACE("CDIBOmakeScreen::OnCtrlMode");
    // Relies on the two modes being 0 and 1.
    ChangeMode(1 - mnMode);
}

void CDIBOmakeScreen::OnCtrlPage(int32_t id)
{
    TRACE("CDIBOmakeScreen::OnCtrlPage");
    ChangePage(id - OMAKE_PAGE);
}

void CDIBOmakeScreen::OnCtrlChar(int32_t id)
{
    TRACE("CDIBOmakeScreen::OnCtrlChar");
    ChangeChar(id - OMAKE_CHAR);
}

void CDIBOmakeScreen::OnCtrlCancel()
{
    TRACE("CDIBOmakeScreen::OnCtrlCancel");
    Services& services = GetServices();
    const OVPARAM fade = FadeParam(sLayout.nReturnFade);
    CBGMBuffer* bgm = services.GetBGMBuffer();
    BGMCHANGE change = {};
    // When the caller's track is already sounding, no music change is sent and it plays on without
    // a restart.
    const bool keep = bgm && bgm->CheckPlaying(mszMusic);
    if (!keep) {
        CopyFixed(change.szName, sizeof change.szName, mszMusic);
        change.nFlag = BGM_STOP | BGM_PLAY;
        change.nDelay = 0;
        // Each half of the return fade: 150 ms out and 150 ms in with the default of 300.
        change.nFadeIn = sLayout.nReturnFade / 2;
        change.nFadeOut = sLayout.nReturnFade / 2;
    }
    services.ReturnScreen(&fade, nullptr, keep ? nullptr : &change, 1);
}

// ---- picture viewer and scene replay ----

CDIBSnrBaseScreen* CDIBOmakeScreen::MakeSnrScreen(const SnrScreenParam& param)
{
    return NewSnrScreen(this, param);
}

// Packs the pictures without gaps. If picture 1 of four is unseen and not everything is open,
// pictures 0, 2 and 3 go to slots 0, 1 and 2 and the result is 3. The viewer has to go by this
// count.
int32_t CDIBOmakeScreen::FillViewSlots(int32_t entry)
{
    TRACE("CDIBOmakeScreen::FillViewSlots");
    Services& services = GetServices();
    CSaveData* save = services.GetSaveData();
    CSpriteCache* cache = services.GetSpriteCache();
    if (!save || mnChar < 0 || mnChar >= kCGGroups || entry < 0 || entry >= kCGEntries) return 0;
    int32_t count = 0;
    for (int32_t n = 0; n < kCGNames; ++n) {
        const char* name = CSaveData::sCGList[mnChar][entry][n];
        if (!name[0]) break;
        // Slot n is emptied before anything is stored. As count never exceeds n, the slot written
        // below has always been freed by then and no sprite is overwritten while held.
        if (save->mpImage[n]) {
            if (cache) cache->Free(save->mpImage[n]);
            save->mpImage[n] = nullptr;
        }
        // With every thumbnail open the viewer shows every picture of the
        // entry, so an unseen entry never opens an empty viewer.
        if (!sLayout.bAllOpen && !save->mCGFlag[mnChar][entry][n]) continue;
        save->mpImage[count] = cache ? cache->Read(name) : nullptr;
        // A picture that cannot be read does not advance count, so the next one takes the same
        // slot.
        if (!save->mpImage[count]) {
            services.ErrorRead(kClassName, name);
            continue;
        }
        ++count;
    }
    return count;
}

void CDIBOmakeScreen::OnCtrlSum(int32_t id)
{
    TRACE("CDIBOmakeScreen::OnCtrlSum");
    Services& services = GetServices();
    CSaveData* save = services.GetSaveData();
    const int32_t per = SumCount(mnMode);
    const int32_t k = id - OMAKE_SUM;
    const int32_t e = mnPage * per + k;
    // Also stops a thumbnail past the last entry, so the list lookups below stay within the
    // character's entries.
    if (!save || k < 0 || k >= per || e >= mnSumMax) return;
    // Set for pictures as well as scenes, and before the scenario screen is made.
    save->mbSceneReplay = 1;

    SnrScreenParam param = {};
    param.bLoad = 0;
    param.nSlot = 0;
    // Hands the track on only while it plays; otherwise the name stays empty from the
    // initialisation above.
    if (mbBGMPlay) CopyFixed(param.szBGM, sizeof param.szBGM, sLayout.szTrack[mnBGMNo]);
    if (mnMode == OMAKE_MODE_CG) {
        CopyFixed(param.szScript, sizeof param.szScript, sLayout.view.szScript);
        CDIBSnrBaseScreen* viewer = MakeSnrScreen(param);
        if (!viewer) {
            services.PostQuit();
            return;
        }
        // The viewer starts over the gallery.
        if (CDIBSnrVVram* pages = viewer->GetVVram()) CopyImage(pages->GetFrontImage());
        const OVPARAM fade = FadeParam(sLayout.nViewFade);
        // One fade and no music change, so the music goes on under the viewer; a scene gets two
        // fades and a stop.
        services.ChangeScreen(&fade, nullptr, nullptr, viewer, true);
        // Slots and variables are filled after the viewer has been made and handed over, so
        // nothing done to them during its set-up can undo these values. Character and entry are
        // passed counting from 0.
        const int32_t count = FillViewSlots(e);
        SetVar(*save, sLayout.view.nCountVar, count);
        SetVar(*save, sLayout.view.nCharVar, mnChar);
        SetVar(*save, sLayout.view.nEntryVar, e);
        return;
    }
    CopyFixed(param.szScript, sizeof param.szScript, CSaveData::sSceneList[mnChar][e]);
    CDIBSnrBaseScreen* scene = MakeSnrScreen(param);
    if (!scene) {
        services.PostQuit();
        return;
    }
    const OVPARAM out = FadeParam(sLayout.nSceneFadeOut);
    const OVPARAM in = FadeParam(sLayout.nSceneFadeIn);
    // Carries no track name, only the stop, with the music fading out over the same time as the
    // picture (1000 ms by default).
    BGMCHANGE stop = {};
    stop.nFlag = BGM_STOP;
    stop.nDelay = 0;
    stop.nFadeIn = sLayout.nSceneFadeIn;
    stop.nFadeOut = sLayout.nSceneFadeOut;
    services.ChangeScreen(&out, &in, &stop, scene, true);
}
