// The save and load screen: layout rows, pages, slot captions, save and load.
#include "game/CDIBSaveLoadScreen.h"

#include "game/CDIBSnrScreen.h"
#include "game/ScreenOpeners.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>

#include "core/Services.h"
#include "core/Trace.h"
#include "framework/CDIBButtonCtrl.h"
#include "game/CDIBConfScreen.h"
#include "graphics/CDIBImage.h"
#include "media/BGMCHANGE.h"
#include "platform/ByteStream.h"
#include "scenario/CSaveData.h"
#include "scenario/SaveFolder.h"

namespace {

// Shows the save slots page by page and saves to or loads from the one chosen, after a question.
// Initialize fixes the mode in mbSave and the counts in mnPages and mnSlots, then draws the first
// page. A page button changes mnPage and redraws the captions; a slot button stores the slot
// number in mnSlot and opens the question through the links. The answer arrives later in Reaction,
// which relies on mnSlot still holding that slot and uses the tag to tell a save from a load.
constexpr const char* kClassName = "CDIBSaveLoadScreen";
// "ＭＳ ゴシック" in Shift-JIS.
constexpr const char* kFaceSjis = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";

// The shadow offset is always one pixel right and down. The struct is cleared first, so the bytes
// of the face name after its end are zero.
SaveLoadFont MakeFont(int32_t x, int32_t y, int32_t height, int32_t weight)
{
    SaveLoadFont f;
    std::memset(static_cast<void*>(&f), 0, sizeof f);
    f.nX = x;
    f.nY = y;
    f.nShadowX = f.nShadowY = 1;
    CopyFixed(f.szFace, sizeof f.szFace, kFaceSjis);
    f.nHeight = height;
    f.nWeight = weight;
    return f;
}

SaveLoadLayout MakeDefaultLayout()
{
    SaveLoadLayout l;
    std::memset(static_cast<void*>(&l), 0, sizeof l);
    // Index 0 is the base image for saving and 1 the one for loading; by default both name the
    // same file, and rows 0 and 1 can set them apart.
    CopyFixed(l.szBase[0], sizeof l.szBase[0], "SL_B.MGD");
    CopyFixed(l.szBase[1], sizeof l.szBase[1], "SL_B.MGD");
    CopyFixed(l.szParts, sizeof l.szParts, "SL_P");
    CopyFixed(l.szHitMap, sizeof l.szHitMap, "SL_C.BMP");
    constexpr int32_t kPagePos[kSaveLoadPageMax][2] = {{313, 54}, {348, 54}, {383, 54}, {416, 54}, {449, 54}};
    for (int32_t i = 0; i < kSaveLoadCtrls; ++i) {
        // The place of Cancel, kept when neither branch below applies.
        int32_t x = 319, y = 5;
        if (i >= SLBTN_PAGE && i < SLBTN_SLOT) {
            x = kPagePos[i - SLBTN_PAGE][0];
            y = kPagePos[i - SLBTN_PAGE][1];
        } else if (i >= SLBTN_SLOT) {
            // Slot 13 gives x = 414 and y = 99 + 46 * 3 = 237, the fourth place of the second
            // column.
            const int32_t k = i - SLBTN_SLOT;  // two columns of ten
            x = k < 10 ? 18 : 414;
            y = 99 + 46 * (k % 10);
        }
        // Cancel 10-14, the page buttons 15-39 in fives, every slot 40-44.
        const int32_t first = i < SLBTN_SLOT ? 10 + 5 * i : 40;
        const int32_t cells[5] = {first, first + 1, first + 2, first + 3, first + 4};
        SetCtrlLayout(l.ctrl[i], i, x, y, cells, 5);
    }
    l.nCancelFade = l.nNoFade = l.nSaveFade = 300;
    l.nLoadFade[0] = l.nLoadFade[1] = 1000;
    l.nPages = 5;
    // With 14 slots a page fills the first column and four places of the second, and five pages
    // give 70 saves. The remaining slot places are laid out all the same, so a definition file can
    // raise the count.
    l.nSlots = 14;
    const SaveLoadColor text[kSaveLoadStates] = {
        {255, 0, 0, 0}, {255, 255, 0, 0}, {255, 255, 255, 255}, {128, 0, 0, 0}, {128, 0, 255, 0}};
    const SaveLoadColor thumb[kSaveLoadStates] = {
        {255, 128, 128, 128}, {255, 255, 128, 128}, {255, 255, 255, 255}, {128, 128, 128, 128}, {128, 128, 0, 0}};
    // A state is drawn without a shadow only when all four of its values are 0, because
    // DrawCaptionText tests the packed colour. Black with an alpha of 255 is not 0 and is drawn.
    const SaveLoadColor shadow[kSaveLoadStates] = {
        {255, 0, 0, 0}, {255, 0, 0, 0}, {255, 0, 0, 0}, {128, 0, 0, 0}, {128, 0, 0, 0}};
    std::copy(std::begin(text), std::end(text), l.text);
    std::copy(std::begin(thumb), std::end(thumb), l.thumb);
    std::copy(std::begin(shadow), std::end(shadow), l.shadow);
    l.number = MakeFont(5, 12, 20, 20);
    l.subTitle = MakeFont(60, 12, 20, 20);
    l.nThumbX = 300;
    l.nThumbY = 2;
    l.nThumbW = 80;
    l.nThumbH = 60;
    l.date = MakeFont(0, 0, 14, 500);
    return l;
}

// Kept apart from sLayout, which the rows overwrite, so that ResetStatic has the compiled values
// to copy back.
const SaveLoadLayout kDefaultLayout = MakeDefaultLayout();

#define SL_ROW(id, letters, field) {id, letters, &CDIBSaveLoadScreen::sLayout.field, sizeof CDIBSaveLoadScreen::sLayout.field}
#define SL_FONT_ROW(id, field) {id, "NNNNSNN", &CDIBSaveLoadScreen::sLayout.field, sizeof(SaveLoadFont), kSaveLoadFaceBytes}
// Some rows fill several neighbouring fields from one address: row 210 starts at nPages and runs
// on into nSlots, row 242 starts at nThumbX and covers four int32_t. Those fields must stay next
// to each other and in this order in the struct. A font row likewise follows the order of
// SaveLoadFont, with kSaveLoadFaceBytes as the size of its one string.
const ScreenRow kRows[] = {
    SL_ROW(0, "S", szBase[0]),
    SL_ROW(1, "S", szBase[1]),
    SL_ROW(2, "S", szParts),
    SL_ROW(3, "S", szHitMap),
    SL_ROW(200, "N", nCancelFade),
    SL_ROW(201, "N", nNoFade),
    SL_ROW(202, "N", nSaveFade),
    SL_ROW(203, "NN", nLoadFade),
    {210, "NN", &CDIBSaveLoadScreen::sLayout.nPages, 2 * sizeof(int32_t)},
    SL_ROW(220, "NNNN", text[0]),
    SL_ROW(221, "NNNN", text[1]),
    SL_ROW(222, "NNNN", text[2]),
    SL_ROW(223, "NNNN", text[3]),
    SL_ROW(224, "NNNN", text[4]),
    SL_ROW(225, "NNNN", thumb[0]),
    SL_ROW(226, "NNNN", thumb[1]),
    SL_ROW(227, "NNNN", thumb[2]),
    SL_ROW(228, "NNNN", thumb[3]),
    SL_ROW(229, "NNNN", thumb[4]),
    SL_ROW(230, "NNNN", shadow[0]),
    SL_ROW(231, "NNNN", shadow[1]),
    SL_ROW(232, "NNNN", shadow[2]),
    SL_ROW(233, "NNNN", shadow[3]),
    SL_ROW(234, "NNNN", shadow[4]),
    SL_FONT_ROW(240, number),
    SL_FONT_ROW(241, subTitle),
    {242, "NNNN", &CDIBSaveLoadScreen::sLayout.nThumbX, 4 * sizeof(int32_t)},
    SL_FONT_ROW(243, date),
};
#undef SL_FONT_ROW
#undef SL_ROW

// One entry per control, all of them buttons, which is the type GetButton checks for before its
// cast.
constexpr int32_t kKinds[kSaveLoadCtrls] = {CTRL_BUTTON, CTRL_BUTTON, CTRL_BUTTON, CTRL_BUTTON, CTRL_BUTTON,
                                            CTRL_BUTTON, CTRL_BUTTON, CTRL_BUTTON, CTRL_BUTTON, CTRL_BUTTON,
                                            CTRL_BUTTON, CTRL_BUTTON, CTRL_BUTTON, CTRL_BUTTON, CTRL_BUTTON,
                                            CTRL_BUTTON, CTRL_BUTTON, CTRL_BUTTON, CTRL_BUTTON, CTRL_BUTTON,
                                            CTRL_BUTTON, CTRL_BUTTON, CTRL_BUTTON, CTRL_BUTTON, CTRL_BUTTON,
                                            CTRL_BUTTON};
// A control's rows are the four bases plus its id; the last one, 25, has rows 35, 75, 125 and 175.
// This table counts every possible slot, while Initialize works on a copy with a smaller count.
const ScreenCtrlRows kCtrlRows = {kSaveLoadCtrls, 10, 50, 100, 150, CDIBSaveLoadScreen::sLayout.ctrl, kKinds};
const ScreenRowTable kRowTable = {kGroupSaveLoad, "SAVELOAD", kRows, std::size(kRows), &kCtrlRows};

CtrlFontParam FontOf(const SaveLoadFont& f)
{
    CtrlFontParam p;
    // Parameters that SaveLoadFont has no field for stay 0. The position is not carried over
    // either; DrawCaptionText passes it on its own.
    std::memset(static_cast<void*>(&p), 0, sizeof p);
    CopyFixed(p.szFace, sizeof p.szFace, f.szFace);
    p.nHeight = f.nHeight;
    p.nWeight = f.nWeight;
    return p;
}

// One caption text of a state: its shadow first (when the state has one), then
// the text.
void DrawCaptionText(CDIBButtonCtrl& button, int32_t state, const SaveLoadFont& f, uint32_t color,
                     uint32_t shadow, const char* text)
{
    const CtrlFontParam font = FontOf(f);
    // The offset is added in 64 bits because both numbers can come from the definition file and an
    // int32_t sum could overflow. With the default number font the shadow lands at (6, 13) and the
    // text at (5, 12).
    if (shadow != 0)
        button.SetCaption(&font, state, int32_t(int64_t(f.nX) + f.nShadowX), int32_t(int64_t(f.nY) + f.nShadowY),
                          shadow, text, false);
    button.SetCaption(&font, state, f.nX, f.nY, color, text, false);
}

}  // namespace

uint32_t SaveLoadColor::Argb() const
{
    // Each part is widened before the shift, since a value of 128 or more shifted by 24 does not
    // fit a signed int. With a 128, r 0, g 255 and b 0 the result is 0x8000FF00.
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

SaveLoadLinks DefaultSaveLoadLinks()
{
    SaveLoadLinks links;
    links.ask = AskConfirm;
    // TitleMusic is called when a game is loaded, not when the links are built.
    links.makeLoadGame = [](int32_t slot) -> CDIBBaseScreen* { return CDIBSnrScreen::MakeLoadGame(slot, TitleMusic()); };
    return links;
}

SaveLoadLinks& GetSaveLoadLinks()
{
    // Built on the first call, so it does not depend on the order in which static objects are
    // initialised. The reference lets a caller replace a link, and the users below test for an
    // empty one.
    static SaveLoadLinks links = DefaultSaveLoadLinks();
    return links;
}

SaveLoadLayout CDIBSaveLoadScreen::sLayout = MakeDefaultLayout();

const SaveLoadLayout& CDIBSaveLoadScreen::DefaultLayout() { return kDefaultLayout; }
const ScreenRowTable& CDIBSaveLoadScreen::RowTable() { return kRowTable; }

bool CDIBSaveLoadScreen::SetupStatic()
{
    TRACE("CDIBSaveLoadScreen::SetupStatic");
    // The page and slot counts are stored here as read; Initialize brings them into range when a
    // screen is made.
    ReadScreenRows(kRowTable);
    return true;
}

void CDIBSaveLoadScreen::ResetStatic()
{
    TRACE("CDIBSaveLoadScreen::ResetStatic");
    sLayout = kDefaultLayout;
}

CDIBSaveLoadScreen* CDIBSaveLoadScreen::Make(CBaseGame* owner, bool save)
{
    TRACE("CDIBSaveLoadScreen::Make");
    // Initialize reads the flag during the call and keeps the mode in mbSave, so the address of a
    // local is enough.
    const uint8_t flag = save ? 1 : 0;
    auto* screen = new (std::nothrow) CDIBSaveLoadScreen(owner);
    if (!screen) {
        GetServices().ErrorMemory(kClassName, "CDIBSaveLoadScreen");
        return nullptr;
    }
    // A screen whose set-up failed is deleted here, so the caller gets either a ready screen or
    // null.
    if (!screen->Initialize(&flag)) {
        delete screen;
        return nullptr;
    }
    return screen;
}

CDIBSaveLoadScreen::CDIBSaveLoadScreen(CBaseGame* parent) : CDIBGameScreen(parent) {}

CDIBSaveLoadScreen::~CDIBSaveLoadScreen() { TRACE("CDIBSaveLoadScreen::~CDIBSaveLoadScreen"); }

CDIBButtonCtrl* CDIBSaveLoadScreen::GetButton(int32_t id)
{
    CDIBBaseCtrl* c = GetCtrl(id);
    return (c && c->GetType() == CTRL_BUTTON) ? static_cast<CDIBButtonCtrl*>(c) : nullptr;
}

bool CDIBSaveLoadScreen::Initialize(const uint8_t* save)
{
    TRACE("CDIBSaveLoadScreen::Initialize");
    const SaveLoadLayout& l = sLayout;
    // Counts from the definition file: the page buttons and slot buttons there are.
    mnPages = std::clamp(l.nPages, 1, kSaveLoadPageMax);
    // At least one slot and at most the number the layout arrays have room for: a count of 0 in
    // the file becomes 1. The member and not l.nSlots is used from here on, for the control count
    // and for the slot numbers.
    mnSlots = std::clamp(l.nSlots, 1, kSaveLoadSlotMax);
    // A null pointer counts as loading.
    const bool saveMode = save && *save;
    ScreenCtrlRows rows = kCtrlRows;
    // Slots have the highest ids, so cutting the count leaves out just the unused ones: 14 slots
    // give 6 + 14 = 20 controls. Page buttons come before them and are all counted;
    // UpdatePageButtons hides the spare ones. The copy leaves the shared table unchanged and has
    // to live until InitializeScreen is done.
    rows.count = SLBTN_SLOT + mnSlots;

    Setup s;
    s.className = kClassName;
    s.ctrls = &rows;
    s.parts = l.szParts;
    s.hitMap = l.szHitMap;
    s.adjust = [](CtrlParam& p) {
        if (p.nID == SLBTN_CANCEL) p.bCancelSE = 1;
    };
    s.baseSprite = saveMode ? l.szBase[0] : l.szBase[1];
    s.overOwner = true;
    // The screen opens on the first page each time. The vertices are updated last, after the
    // buttons have been enabled, hidden and given their captions.
    s.prepare = [this] {
        mnPage = 0;
        mnSlot = 0;
        UpdatePageButtons();
        // A caption that cannot be made has shown its box; its button keeps its cells.
        UpdateSlotCaption();
        for (CDIBBaseCtrl* c = mpCtrlTop; c; c = c->GetNext()) c->UpdateVertex();
        return true;
    };
    // UpdateSlotCaption reads mbSave during the prepare step, so the flag has to be in place
    // before that step runs.
    return InitializeScreen(s, [&] { mbSave = saveMode ? 1 : 0; });
}

void CDIBSaveLoadScreen::UpdatePageButtons()
{
    // Runs to the maximum and not to mnPages, because the buttons past the last page must be
    // hidden. With three pages, 0-2 are enabled except the current one, and 3 and 4 disappear.
    for (int32_t p = 0; p < kSaveLoadPageMax; ++p) {
        CDIBBaseCtrl* c = GetCtrl(SLBTN_PAGE + p);
        if (!c) continue;
        if (p < mnPages) {
            c->SetEnable(p != mnPage);
        } else {
            c->SetShow(false);
        }
    }
}

bool CDIBSaveLoadScreen::UpdateSlotCaption()
{
    TRACE("CDIBSaveLoadScreen::UpdateSlotCaption");
    const SaveLoadLayout& l = sLayout;
    for (int32_t k = 0; k < mnSlots; ++k) {
        CDIBButtonCtrl* button = GetButton(SLBTN_SLOT + k);
        if (!button) continue;
        // Made once; drawn again on every page change.
        if (!button->GetCaptionSprite() && !button->InitCaption()) {
            // Ends the whole pass, so the slots after this one are not redrawn.
            GetServices().ErrorETC(kClassName, "InitCaption()");
            return false;
        }
        // Saves are numbered through all pages: on page 2 with 14 slots, k = 3 is slot 31 and
        // shows as "No.32". A different slot count in the definition file moves saves to other
        // pages but does not renumber them.
        const int32_t slot = mnPage * mnSlots + k;
        char sub[kSaveNameSize];
        std::unique_ptr<CDIBImage> thumb;
        SaveFileTime time;
        const bool exists = CSaveData::GetSubTitle(slot, sub, &thumb, &time);
        // Closes the string at the end of the buffer whatever the call left there. The text is
        // used only when the save exists.
        sub[kSaveNameSize - 1] = '\0';
        // When saving, an empty slot can be chosen as well; when loading, only one that holds a
        // save.
        button->SetEnable(mbSave || exists);
        button->ResCaption();

        char number[16];
        // The buffer is large enough for any int: three characters, at most eleven for the number,
        // and the terminator make 15.
        std::snprintf(number, sizeof number, "No.%d", slot + 1);
        const std::string date = exists ? CSaveData::FormatSaveDate(time) : std::string();
        // An empty picture is left out, and so is any picture when the width or height in row 242
        // is 0 or less, which is a way to turn the thumbnails off.
        const bool thumbShown = exists && thumb && thumb->GetWidth() > 0 && thumb->GetHeight() > 0 &&
                                l.nThumbW > 0 && l.nThumbH > 0;
        // The caption is drawn once for each button state, as each has its own colours. An empty
        // slot gets its number only.
        for (int32_t s = 0; s < kSaveLoadStates; ++s) {
            const uint32_t color = l.text[s].Argb(), shadow = l.shadow[s].Argb();
            DrawCaptionText(*button, s, l.number, color, shadow, number);
            if (!exists) continue;
            DrawCaptionText(*button, s, l.subTitle, color, shadow, sub);
            DrawCaptionText(*button, s, l.date, color, shadow, date.c_str());
            if (thumbShown) {
                DIBVERTEX quad;
                // The quad is set up again for each state because the state's colour is part of
                // it.
                thumb->SetStretchVertex(&quad, l.nThumbX, l.nThumbY, l.nThumbW, l.nThumbH, l.thumb[s].Argb());
                button->SetCaption(s, thumb.get(), &quad);
            }
        }
        button->SetUpdate();
    }
    return true;
}

void CDIBSaveLoadScreen::Move(int32_t ms)
{
    TRACE("CDIBSaveLoadScreen::Move");
    MoveDialog(ms);
}

void CDIBSaveLoadScreen::OnCancel()
{
    // OnCtrlCancel is silent, so this path, which does not come from the Cancel button, plays the
    // sound itself.
    GetServices().PlaySysSE(0);
    OnCtrlCancel();
}

void CDIBSaveLoadScreen::OnDecide(int32_t id)
{
    // The ids run in the order Cancel, pages, slots, so two comparisons are enough. An id out of
    // range ends up in OnCtrlPage or OnCtrlSlot, and their range checks drop it.
    if (id == SLBTN_CANCEL)
        OnCtrlCancel();
    else if (id < SLBTN_SLOT)
        OnCtrlPage(id - SLBTN_PAGE);
    else
        OnCtrlSlot(id - SLBTN_SLOT);
}

void CDIBSaveLoadScreen::OnCtrlCancel()
{
    TRACE("CDIBSaveLoadScreen::OnCtrlCancel");
    const OVPARAM fade = FadeParam(sLayout.nCancelFade);
    GetServices().ReturnScreen(&fade, nullptr, nullptr, 1);
}

void CDIBSaveLoadScreen::OnCtrlPage(int32_t page)
{
    TRACE("CDIBSaveLoadScreen::OnCtrlPage");
    if (page < 0 || page >= mnPages) return;
    // Has to be set before the two updates, which both read it: one to pick the disabled button,
    // the other to work out the slot numbers.
    mnPage = page;
    UpdatePageButtons();
    UpdateSlotCaption();
}

void CDIBSaveLoadScreen::OnCtrlSlot(int32_t index)
{
    TRACE("CDIBSaveLoadScreen::OnCtrlSlot");
    if (index < 0 || index >= mnSlots) return;
    // Kept in a member because the answer comes only after this call has returned. Page 4 and
    // index 13 with 14 slots give 69, the last save of the default layout.
    mnSlot = mnPage * mnSlots + index;
    // A save that vanished since the page was drawn: the slot goes dark instead.
    if (!mbSave && !CSaveData::GetSubTitle(mnSlot, nullptr, nullptr, nullptr)) {
        UpdateSlotCaption();
        return;
    }
    const SaveLoadLinks& links = GetSaveLoadLinks();
    // Without a question nothing is saved or loaded; the press has no further effect.
    if (!links.ask) {
        TRACE("CDIBSaveLoadScreen::OnCtrlSlot no question");
        return;
    }
    // The tag comes back as the first argument of Reaction. When saving, the overwrite question is
    // asked for an empty slot too, since nothing here looks at whether the slot is in use.
    links.ask(this, mbSave ? CONF_MODE_OVERWRITE : CONF_MODE_LOAD, mbSave ? kSaveLoadTagSave : kSaveLoadTagLoad,
              kSaveLoadAskFade, this);
}

int32_t CDIBSaveLoadScreen::Reaction(int32_t tag, int32_t result)
{
    TRACE("CDIBSaveLoadScreen::Reaction");
    Services& services = GetServices();
    // A result of 0 is the refusal. It closes the question and leaves the page and the saves as
    // they are.
    if (!result) {
        const OVPARAM fade = FadeParam(sLayout.nNoFade);
        services.ReturnScreen(&fade, nullptr, nullptr, 1);
        return 0;
    }
    if (tag == kSaveLoadTagSave) {
        CSaveData* data = services.GetSaveData();
        // No game state is treated like a failed write. The error is shown, and the captions are
        // still redrawn and the question closed as after a save that worked.
        if (!data || !data->SaveGame(mnSlot))
            services.ErrorWrite(kClassName,
                                (savefolder::EnginePath() + "\\" + CSaveData::SaveFileName(mnSlot)).c_str());
        // The return captures this screen: its captions show the slot as it is now.
        UpdateSlotCaption();
        const OVPARAM fade = FadeParam(sLayout.nSaveFade);
        services.ReturnScreen(&fade, nullptr, nullptr, 1);
        return 0;
    }
    // Any other tag is ignored, and no screen is closed or changed.
    if (tag != kSaveLoadTagLoad) return 0;
    // Cleared before the scenario screen is made, so that screen finds 0 from its first step.
    if (CSaveData* data = services.GetSaveData()) data->mbSceneReplay = 0;
    const SaveLoadLinks& links = GetSaveLoadLinks();
    // Handled like a refusal: the question closes and this screen stays.
    if (!links.makeLoadGame) {
        TRACE("CDIBSaveLoadScreen::Reaction no scenario screen");
        const OVPARAM fade = FadeParam(sLayout.nNoFade);
        services.ReturnScreen(&fade, nullptr, nullptr, 1);
        return 0;
    }
    CDIBBaseScreen* next = links.makeLoadGame(mnSlot);
    // There is no screen to change to, so the game is asked to end and this screen is left as it
    // is.
    if (!next) {
        services.PostQuit();
        return 0;
    }
    const OVPARAM first = FadeParam(sLayout.nLoadFade[0]), second = FadeParam(sLayout.nLoadFade[1]);
    BGMCHANGE bgm;
    // Fields of the music change that are not set below are 0.
    std::memset(&bgm, 0, sizeof bgm);
    bgm.nFlag = BGM_STOP;
    bgm.nDelay = 0;
    // The music takes its two times from the same pair as the screen fades, so row 203 changes
    // both together; by default each is 1000.
    bgm.nFadeIn = sLayout.nLoadFade[0];
    bgm.nFadeOut = sLayout.nLoadFade[1];
    // Every stacked screen goes, the old scenario screen with them.
    services.ChangeScreen(&first, &second, &bgm, next, false);
    return 0;
}
