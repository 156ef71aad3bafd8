// Message window: layout rows, set-up, the output interface, the frame and drawing.
#include "game/CDIBMesWnd.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/GameConst.h"
#include "core/KeyCodes.h"
#include "core/Services.h"
#include "core/Trace.h"
#include "framework/CDIBBaseCtrl.h"
#include "framework/CInput.h"
#include "game/CDIBGameScreen.h"
#include "graphics/CDIBImage.h"
#include "graphics/CDIBSprite.h"
#include "graphics/CSpriteCache.h"
#include "media/CBGMBuffer.h"
#include "media/CVoiceBuffer.h"
#include "platform/ByteStream.h"
#include "scenario/CMesTextBuffer.h"
#include "scenario/CSaveData.h"

namespace {

// The faces of the font table, by the operations' font index.
constexpr const char* kFaceUtf8[kMesFontFaceCount] = {"ＭＳ ゴシック"};
constexpr const char* kIconSprite = "FONT.MGD";

// Indexed by button id, in step with kPos and kFirstCell below; ids 7 and 8 are the two check
// boxes.
constexpr int32_t kKinds[kMesWndButtons] = {CTRL_BUTTON, CTRL_BUTTON, CTRL_BUTTON, CTRL_BUTTON,
                                            CTRL_BUTTON, CTRL_BUTTON, CTRL_BUTTON, CTRL_CHECK,
                                            CTRL_CHECK,  CTRL_BUTTON, CTRL_BUTTON, CTRL_BUTTON};

MesWndLayout MakeDefaultLayout()
{
    MesWndLayout l;
    std::memset(static_cast<void*>(&l), 0, sizeof l);
    CopyFixed(l.szParts, sizeof l.szParts, "GAME_P.MGD");
    CopyFixed(l.szHitMap, sizeof l.szHitMap, "GAME_C.BMP");
    CopyFixed(l.szName, sizeof l.szName, "NAME_P.MGD");
    // The save and load buttons (5 and 6) overlap and share their cells: the
    // game ships its own MESWND file.
    constexpr int32_t kPos[kMesWndButtons][2] = {{180, 429}, {640, 441}, {666, 441}, {701, 451},
                                                 {749, 451}, {701, 472}, {701, 482}, {701, 493},
                                                 {701, 514}, {701, 535}, {701, 556}, {701, 577}};
    // The first cells advance by the size of each kind: button 0 takes 2-6 and button 1 starts at
    // 7, while check box 7 takes ten cells, 32-41, so check box 8 starts at 42.
    constexpr int32_t kFirstCell[kMesWndButtons] = {2, 7, 12, 17, 22, 27, 27, 32, 42, 52, 57, 62};
    for (int i = 0; i < kMesWndButtons; ++i) {
        int32_t cells[kCtrlCellMax];
        // The whole array is filled whatever the kind; CtrlCellCount then tells SetCtrlLayout how
        // many of the numbers count.
        for (int c = 0; c < kCtrlCellMax; ++c) cells[c] = kFirstCell[i] + c;
        SetCtrlLayout(l.ctrl[i], i, kPos[i][0], kPos[i][1], cells, CtrlCellCount(kKinds[i]));
    }
    l.nOpenCloseTime = 500;
    l.nScrollTime = 1000;
    l.nAutoPerOp = 100;
    l.nAutoMin = 2000;
    l.nAutoMax = 8000;
    l.nSaveFade = l.nLoadFade = l.nOptionFade = l.nConfFade = 300;
    l.nTitleFade[0] = 1000;
    l.nTitleFade[1] = 1000;
    l.nTitleFade[2] = 300;
    l.nExitFade[0] = 1000;
    l.nExitFade[1] = 300;
    l.nTextLeft = 8;
    l.nTextTop = 8;
    l.nTextRight = 645;
    l.nTextBottom = 116;
    l.nLineGap = 4;
    l.nCharGap = 1;
    l.nTextSize = 24;
    l.nWndX = 15;
    l.nWndY = 469;
    l.nSlide = 200;
    l.nNameX = 15;
    l.nNameY = 427;
    l.nWaitCell = 67;
    l.nWaitX = 663;
    l.nWaitY = 563;
    return l;
}

const MesWndLayout kDefaultLayout = MakeDefaultLayout();

#define MESWND_ROW(id, letters, field) {id, letters, &CDIBMesWnd::sLayout.field, sizeof CDIBMesWnd::sLayout.field}
// A row with several N writes consecutive int32 values from one address. Row 92 fills nAutoPerOp,
// nAutoMin and nAutoMax, so these must stay adjacent and in this order in MesWndLayout; the same
// holds for rows 110, 114, 116 and 117.
const ScreenRow kRows[] = {
    {0, "S", CDIBMesWnd::sLayout.szParts, sizeof CDIBMesWnd::sLayout.szParts},
    {1, "S", CDIBMesWnd::sLayout.szHitMap, sizeof CDIBMesWnd::sLayout.szHitMap},
    {2, "S", CDIBMesWnd::sLayout.szName, sizeof CDIBMesWnd::sLayout.szName},
    MESWND_ROW(90, "N", nOpenCloseTime),
    MESWND_ROW(91, "N", nScrollTime),
    {92, "NNN", &CDIBMesWnd::sLayout.nAutoPerOp, 3 * sizeof(int32_t)},
    MESWND_ROW(93, "N", nSaveFade),
    MESWND_ROW(94, "N", nLoadFade),
    MESWND_ROW(95, "N", nOptionFade),
    MESWND_ROW(96, "N", nConfFade),
    MESWND_ROW(97, "NNN", nTitleFade),
    MESWND_ROW(98, "NN", nExitFade),
    {110, "NNNN", &CDIBMesWnd::sLayout.nTextLeft, 4 * sizeof(int32_t)},
    MESWND_ROW(111, "N", nLineGap),
    MESWND_ROW(112, "N", nCharGap),
    MESWND_ROW(113, "N", nTextSize),
    {114, "NN", &CDIBMesWnd::sLayout.nWndX, 2 * sizeof(int32_t)},
    MESWND_ROW(115, "N", nSlide),
    {116, "NN", &CDIBMesWnd::sLayout.nNameX, 2 * sizeof(int32_t)},
    {117, "NNN", &CDIBMesWnd::sLayout.nWaitCell, 3 * sizeof(int32_t)},
};
#undef MESWND_ROW

// The four row groups start 20 apart, which leaves room for the twelve buttons: the first group is
// rows 10-21, the second 30-41.
const ScreenCtrlRows kCtrlRows = {kMesWndButtons, 10, 30, 50, 70, CDIBMesWnd::sLayout.ctrl, kKinds};
const ScreenRowTable kRowTable = {kGroupMesWnd, "MESWND", kRows, std::size(kRows), &kCtrlRows};

}  // namespace

MesWndLayout CDIBMesWnd::sLayout = MakeDefaultLayout();

const MesWndLayout& CDIBMesWnd::DefaultLayout() { return kDefaultLayout; }
const ScreenRowTable& CDIBMesWnd::RowTable() { return kRowTable; }

bool CDIBMesWnd::SetupStatic()
{
    TRACE("CDIBMesWnd::SetupStatic");
    ReadScreenRows(kRowTable);
    return true;
}

void CDIBMesWnd::ResetStatic()
{
    TRACE("CDIBMesWnd::ResetStatic");
    sLayout = kDefaultLayout;
}

CDIBMesWnd::CDIBMesWnd(CBaseGame* parent) : CDIBBaseWnd(parent) {}

CDIBMesWnd::~CDIBMesWnd()
{
    TRACE("CDIBMesWnd::~CDIBMesWnd");
    CDIBMesWnd::Release();
}

CDIBImage* CDIBMesWnd::NewTextImage() { return new (std::nothrow) CDIBImage(); }

bool CDIBMesWnd::Initialize()
{
    TRACE("CDIBMesWnd::Initialize");
    if (!CDIBBaseWnd::Initialize()) return false;
    Services& services = GetServices();
    const MesWndLayout& l = sLayout;

    // The voice button plays no enter sound: the voice itself answers.
    if (!MakeLayoutControls(*this, "CDIBMesWnd", kCtrlRows, l.szParts, l.szHitMap, [](CtrlParam& p) {
            if (p.nID == MESBTN_VOICE) p.bEnterSE = 0;
        }))
        return false;
    // Keeps the places as the layout gave them, before anything moves a control, so that later
    // positions can be worked out from them. An id without a control is skipped.
    for (int32_t id = 0; id < kMesWndCtrls; ++id)
        if (CDIBBaseCtrl* c = GetCtrl(id)) mBasePos[id] = *c->GetPos();

    mpWndImage = new (std::nothrow) CDIBImage();
    if (!mpWndImage || !mpWndImage->Create(game::kClientWidth, game::kClientHeight)) {
        services.ErrorMemory("CDIBMesWnd", "mpWndImage");
        return false;
    }
    // Both edges belong to the area, hence the + 1: 8 to 645 is 638 pixels wide and 8 to 116 is
    // 109 high. The 64-bit sum keeps extreme values from the file from overflowing.
    const int64_t textW = int64_t(l.nTextRight) - l.nTextLeft + 1;
    const int64_t textH = int64_t(l.nTextBottom) - l.nTextTop + 1;
    for (CDIBImage*& image : mpTextImage) {
        image = NewTextImage();
        // An empty or oversized text area is caught before the casts to int32_t and reported in
        // the same way as a failed allocation. Images already made stay in mpTextImage for Release
        // to free.
        if (!image || textW <= 0 || textH <= 0 || textW > INT32_MAX || textH > INT32_MAX ||
            !image->Create(int32_t(textW), int32_t(textH)) || !image->CreateRGN()) {
            services.ErrorMemory("CDIBMesWnd", "mpTextImage");
            return false;
        }
    }

    CSpriteCache* cache = services.GetSpriteCache();
    mpPartsSprite = cache ? cache->Read(l.szParts) : nullptr;
    if (!mpPartsSprite) {
        services.ErrorRead("CDIBMesWnd", l.szParts);
        return false;
    }
    // An empty name in the layout means a window without name plates: mpNameSprite stays null and
    // SetOutNameNo then accepts just negative numbers.
    if (l.szName[0]) {
        mpNameSprite = cache ? cache->Read(l.szName) : nullptr;
        if (!mpNameSprite) {
            services.ErrorRead("CDIBMesWnd", l.szName);
            return false;
        }
    }
    // Without the icon sprite icons are simply not drawn.
    mpIconSprite = cache ? cache->Read(kIconSprite) : nullptr;

    mpTextBuffer = new (std::nothrow) CMesTextBuffer();
    if (!mpTextBuffer) {
        services.ErrorMemory("CDIBMesWnd", "mpTextBuffer");
        return false;
    }
    mpTextBuffer->Initialize();
    MESTEXTLAYOUT layout;
    std::memset(static_cast<void*>(&layout), 0, sizeof layout);
    layout.nLeft = l.nTextLeft;
    layout.nTop = l.nTextTop;
    layout.nRight = l.nTextRight;
    layout.nBottom = l.nTextBottom;
    layout.nLineGap = l.nLineGap;
    layout.nCharGap = l.nCharGap;
    layout.nFontSize = l.nTextSize;
    layout.nColor = 0xFFFFFFFF;
    layout.nShadowColor = 0xFF010101;
    mpTextBuffer->SetLayout(layout);
    mpTextBuffer->ChangePage(nullptr);
    for (int f = 0; f < kMesFontFaceCount; ++f) CopyFixed(mszFace[f], kMesFaceBytes, Sj(kFaceUtf8[f]));

    // A time below 0 from the file counts as 0: the window then opens at once.
    mnAnimeTime = std::max(l.nOpenCloseTime, 0);
    mnTextImage = 0;
    mnWndX = l.nWndX;
    mnWndY = l.nWndY;
    mbVisible = 1;
    // -1 stands for no name, because 0 is a valid element of the name sprite.
    mnName = mnShowName = -1;
    mnOutName = -1;
    mbSkip = mbAuto = 0;
    mnBLView = mnBLOldest = mnBLNext = 0;
    mnBLCurCount = 0;
    mnTypeTarget = mnTypeCount = 0;
    mnPC = 0;
    // A default operation in slot 0 gives the play position something defined to point at before
    // the first OutStart.
    mOps[0] = MESTEXTOP{};

    CSaveData* save = services.GetSaveData();
    // A scene replay has the save and load buttons disabled. This has to follow
    // MakeLayoutControls, which creates them.
    if (save && save->mbSceneReplay)
        for (int32_t id : {MESBTN_QSAVE, MESBTN_QLOAD, MESBTN_SAVE, MESBTN_LOAD})
            if (CDIBBaseCtrl* c = GetCtrl(id)) c->SetEnable(false);

    UpdateWndImage(true);
    UpdateEnableBLUpDownBtn();
    UpdateEnableQLoadBtn();
    services.ResetLossTime();
    return true;
}

// Also clears up after an Initialize that stopped halfway: each pointer may still be null, and is
// set to null once freed, so a repeated call does no harm.
void CDIBMesWnd::Release()
{
    TRACE("CDIBMesWnd::Release");
    delete mpWndImage;
    mpWndImage = nullptr;
    for (CDIBImage*& image : mpTextImage) {
        delete image;
        image = nullptr;
    }
    // The remembered font selections go with the text images, so that none counts as still in
    // force for images made later.
    for (FontSel& f : mFontSel) f.valid = false;
    delete mpTextBuffer;
    mpTextBuffer = nullptr;
    CSpriteCache* cache = GetServices().GetSpriteCache();
    // The list holds the addresses of the members, so the loop can null the members themselves.
    // Sprites belong to the cache and are given back, not deleted.
    for (CDIBSprite** sprite : {&mpPartsSprite, &mpNameSprite, &mpIconSprite}) {
        if (*sprite && cache) cache->Free(*sprite);
        *sprite = nullptr;
    }
    CDIBBaseWnd::Release();
}

bool CDIBMesWnd::IsForcusInAll()
{
    TRACE("CDIBMesWnd::IsForcusInAll");
    // A hidden window takes no focus, even with the cursor over its place.
    if (!mbVisible) return false;
    return CDIBBaseWnd::IsForcusInAll();
}

// ---- output ----

bool CDIBMesWnd::SetOutNameNo(int32_t n)
{
    TRACE("CDIBMesWnd::SetOutNameNo");
    // The valid numbers are 0 to count - 1; without a name sprite the count is 0. A refused number
    // leaves the earlier choice as it was.
    const int32_t count = mpNameSprite ? mpNameSprite->GetSprtCount() : 0;
    if (n >= count) return false;
    // Every negative number is folded to -1, the one value for no name.
    mnOutName = n < 0 ? -1 : n;
    return true;
}

void CDIBMesWnd::SetOutVFName(const char* name)
{
    TRACE("CDIBMesWnd::SetOutVFName");
    // Null clears the name. OutStart copies this name without clearing it, so a following message
    // without a voice needs its own call here.
    CopyFixed(mszOutVoice, sizeof mszOutVoice, name ? name : "");
}

bool CDIBMesWnd::AddOutString(const char* text)
{
    TRACE("CDIBMesWnd::AddOutString");
    // Texts and function codes share one list and one limit, which keeps them in the order they
    // were added. A full list refuses the item and keeps what it has.
    if (mnOutCount >= kMesOutItems) return false;
    mOutItems[mnOutCount++].SetText(text ? text : "");
    return true;
}

bool CDIBMesWnd::AddOutFunc(int32_t code)
{
    TRACE("CDIBMesWnd::AddOutFunc");
    if (mnOutCount >= kMesOutItems) return false;
    mOutItems[mnOutCount++].SetCode(code);
    return true;
}

// Turns the items collected by AddOutString and AddOutFunc into operations, takes over the pending
// name and voice, and starts playing them. Move then carries the run forward frame by frame.
bool CDIBMesWnd::OutStart(int32_t id)
{
    TRACE("CDIBMesWnd::OutStart");
    mnMesID = id;
    // The pending values become the current message's here; a later SetOutNameNo or SetOutVFName
    // affects the next message alone.
    mnName = mnShowName = mnOutName;
    CopyFixed(mszVoice, sizeof mszVoice, mszOutVoice);
    // An idle window has played every operation up to its end one: the new
    // message takes the slots from the first, so that messages written without
    // a clear never run out of room (not even for the clear that would free it).
    if (!mbRun || mnPC < 0 || mnPC >= kMesTextOpSlots) mnPC = 0;
    if (mpTextBuffer) {
        // A running window keeps its operations: the new ones are written from mnPC on, into the
        // slots that remain. At mnPC 10 that is kMesTextOpSlots - 10. A message that does not fit
        // is traced and still played as far as it goes.
        if (!mpTextBuffer->Convert(mOutItems, mnOutCount, &mOps[mnPC], kMesTextOpSlots - mnPC))
            TRACE("CDIBMesWnd::OutStart: the message was cut at the last operation slot");
    } else {
        // Without a converter a default operation replaces whatever the slot held, so no old
        // message is played again.
        mOps[mnPC] = MESTEXTOP{};
    }
    // The items are used up, so the next AddOutString or AddOutFunc begins a new list.
    mnOutCount = 0;
    // The new operations start afresh where the last message ended.
    mnTypeCount = 0;
    mnDrawCount = 0;
    mnPagePhase = 0;
    mnScrollOffset = 0;
    if (CDIBBaseCtrl* c = GetCtrl(MESBTN_VOICE)) c->SetEnable(mszVoice[0] != '\0');
    // Has to follow the conversion, since it works from the operations at mnPC.
    mnAutoWait = CalcAutoTime(mnPC);
    mbClicked = 0;
    // Comes last, when the counters and flags of the new message are set.
    StartRun(0);
    return true;
}

// ---- the frame ----

void CDIBMesWnd::Move(int32_t ms)
{
    TRACE("CDIBMesWnd::Move");
    // A negative step counts as no time, so the handlers below cannot run backwards.
    ms = std::max(ms, 0);
    // Both flags hold for one frame and must be cleared before the first handler of the frame can
    // set them.
    mbClickUsed = 0;
    mbActed = 0;
    Services& services = GetServices();

    // Runs before the visibility and animation tests, so the right button is handled in a hidden
    // window too.
    MoveRightButton();
    // Once no voice is playing the music's small-volume flag is dropped; during a voice it is left
    // alone.
    CVoiceBuffer* voice = services.GetVoiceBuffer();
    if (!voice || !voice->mbPlay)
        if (CBGMBuffer* bgm = services.GetBGMBuffer()) bgm->mbSmallVolume = 0;
    // A one-shot request: the button is brought up to date in the next frame and the flag cleared.
    if (mbQLoadRefresh) {
        UpdateEnableQLoadBtn();
        mbQLoadRefresh = 0;
    }
    // Buttons answer just in a visible, fully open window at rest. mbActed then holds back the
    // text below, so that one click cannot both press a button and advance the message.
    if (mbBtnLive && mbVisible && mbOpen && !mbAnime) mbActed = MoveButtons() ? 1 : 0;

    // Opening or closing takes the frame for itself: the elapsed time goes to the animation and
    // the text stands still.
    if (mbAnime) {
        MoveOpenClose(ms);
    } else if (mbRun && mbVisible) {
        // The back log comes before the run mode, so while it is shown neither the text nor a
        // selection moves on.
        if (!mbActed) {
            if (mbBLView)
                MoveBackLog();
            else if (mnRunMode == 0)
                MoveText(ms);
            else
                MoveSelect(ms);
        }
        // The wait mark keeps its pace even in a frame where a button acted.
        MoveWaitAnime(ms);
    }
    // Tested again at the end because a handler above may have hidden or shown the window in this
    // frame.
    if (mbVisible) AddDirtyRects();
}

void CDIBMesWnd::Draw(CDIBImage* target)
{
    TRACE("CDIBMesWnd::Draw");
    // Until mbReady is set there is nothing to show, whatever mbVisible says.
    if (!target || !mbVisible || !mbReady) return;
    // Drawn from back to front: window, name plate, wait mark, then the controls, which therefore
    // cover the rest where they overlap.
    if (mpWndImage) mpWndImage->StretchBltBlend(target, &mWndVertex, false);
    if (mnShowName >= 0 && mpNameSprite) mpNameSprite->StretchBltBlend(target, &mNameVertex, false);
    if (mbWaitShow && mpPartsSprite) mpPartsSprite->StretchBltBlend(target, &mWaitVertex, false);
    for (int32_t id = 0; id < kMesWndCtrls; ++id)
        if (CDIBBaseCtrl* c = GetCtrl(id)) c->Blt(target);
}

void CDIBMesWnd::Blt(CDIBImage* target)
{
    TRACE("CDIBMesWnd::Blt");
    // Both drawing entries lead to the same picture, so a change to Draw holds for either.
    Draw(target);
}

// ---- input of the frame ----

bool CDIBMesWnd::KeyPush(uint8_t vk) const
{
    const CInput* input = GetServices().GetInput();
    // State 1 matches the poll in which the key went down, so a key kept down does not answer
    // again and again as it does in KeyHeld. Without an input object the answer is false.
    const KEYTBL entry = {vk, 1};
    return input && input->CheckKey(&entry);
}

bool CDIBMesWnd::KeyHeld(uint8_t vk) const
{
    const CInput* input = GetServices().GetInput();
    // State 2 matches for as long as the key is down.
    const KEYTBL entry = {vk, 2};
    return input && input->CheckKey(&entry);
}

bool CDIBMesWnd::WheelUp() const
{
    const CInput* input = GetServices().GetInput();
    // mWheel belongs to the current poll, so a turn of the wheel is seen in one frame and gone in
    // the next. Positive is away from the user.
    return input && input->mWheel.delta > 0;
}

bool CDIBMesWnd::WheelDown() const
{
    const CInput* input = GetServices().GetInput();
    return input && input->mWheel.delta < 0;
}

// Turning the wheel towards the user counts as a click, so it can advance the text like Enter or
// the left button; turning it away does not.
bool CDIBMesWnd::ClickPressed() const { return KeyPush(VK_RETURN) || KeyPush(VK_LBUTTON) || WheelDown(); }
