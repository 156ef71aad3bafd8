// Confirmation dialog: layout rows, set-up over the asking screen, the answers.
#include "game/CDIBConfScreen.h"

#include <cstring>
#include <iterator>

#include "core/Services.h"
#include "core/Trace.h"
#include "platform/ByteStream.h"

namespace {

constexpr const char* kClassName = "CDIBConfScreen";
constexpr int32_t kKinds[kConfButtons] = {CTRL_BUTTON, CTRL_BUTTON};

// Called twice, for the constant kDefaultLayout and for the writable sLayout, so reading the file
// can change one while ResetStatic restores from the other.
ConfLayout MakeDefaultLayout()
{
    ConfLayout l;
    std::memset(static_cast<void*>(&l), 0, sizeof l);
    constexpr const char* kBase[kConfModes] = {"CONF01_B", "CONF02_B", "CONF03_B", "CONF04_B", "CONF05_B"};
    for (int m = 0; m < kConfModes; ++m) CopyFixed(l.szBase[m], sizeof l.szBase[m], kBase[m]);
    CopyFixed(l.szParts, sizeof l.szParts, "CONF_P");
    CopyFixed(l.szHitMap, sizeof l.szHitMap, "CONF_C.BMP");
    constexpr int32_t kPos[kConfButtons][2] = {{240, 280}, {420, 280}};
    for (int i = 0; i < kConfButtons; ++i) {
        // Five consecutive cells a button, counted from 1: button 0 gets 1-5, button 1 gets 6-10.
        const int32_t cells[5] = {1 + 5 * i, 2 + 5 * i, 3 + 5 * i, 4 + 5 * i, 5 + 5 * i};
        SetCtrlLayout(l.ctrl[i], i, kPos[i][0], kPos[i][1], cells, 5);
    }
    return l;
}

const ConfLayout kDefaultLayout = MakeDefaultLayout();

// A row holds the address and the full array size of a field in sLayout, so what is read lands
// straight in the layout the next dialog uses.
#define CONF_TEXT_ROW(id, field) {id, "S", CDIBConfScreen::sLayout.field, sizeof CDIBConfScreen::sLayout.field}
const ScreenRow kRows[] = {
    CONF_TEXT_ROW(0, szBase[0]), CONF_TEXT_ROW(1, szBase[1]), CONF_TEXT_ROW(2, szBase[2]),
    CONF_TEXT_ROW(3, szBase[3]), CONF_TEXT_ROW(4, szBase[4]), CONF_TEXT_ROW(5, szParts),
    CONF_TEXT_ROW(6, szHitMap),
};
#undef CONF_TEXT_ROW

// The first rows of the hit numbers, places, cells and jump rows; button i uses first row + i, so
// button 1 has its place in row 21.
const ScreenCtrlRows kCtrlRows = {kConfButtons, 10, 20, 30, 40, CDIBConfScreen::sLayout.ctrl, kKinds};
const ScreenRowTable kRowTable = {kGroupConf, "CONF", kRows, std::size(kRows), &kCtrlRows};

}  // namespace

ConfLayout CDIBConfScreen::sLayout = MakeDefaultLayout();

const ConfLayout& CDIBConfScreen::DefaultLayout() { return kDefaultLayout; }
const ScreenRowTable& CDIBConfScreen::RowTable() { return kRowTable; }

bool CDIBConfScreen::SetupStatic()
{
    TRACE("CDIBConfScreen::SetupStatic");
    ReadScreenRows(kRowTable);
    return true;
}

void CDIBConfScreen::ResetStatic()
{
    TRACE("CDIBConfScreen::ResetStatic");
    sLayout = kDefaultLayout;
}

bool AskConfirm(CBaseGame* owner, int32_t mode, int32_t tag, int32_t fadeMs, CBaseGame* caller)
{
    TRACE("AskConfirm");
    // The fallback to the owner is settled here, so the answer methods need no second choice. The
    // record lives on this stack frame; the answers use the copy Initialize keeps in mParam.
    const ConfParam param{mode, caller ? caller : owner, tag};
    const OVPARAM fade = FadeParam(fadeMs);
    return OpenScreen<CDIBConfScreen>(owner, &param, &fade, nullptr, nullptr, true);
}

CDIBConfScreen::CDIBConfScreen(CBaseGame* parent) : CDIBGameScreen(parent) {}

CDIBConfScreen::~CDIBConfScreen() { TRACE("CDIBConfScreen::~CDIBConfScreen"); }

bool CDIBConfScreen::Initialize(const ConfParam* param)
{
    TRACE("CDIBConfScreen::Initialize");
    // The mode picks the question's picture: one outside the five has none.
    if (!param || param->nMode < 0 || param->nMode >= kConfModes) {
        // Refused before anything is built, because nMode indexes szBase below: a mode of 5 would
        // read past the fifth name.
        GetServices().ErrorETC(kClassName, "ConfParam");
        return false;
    }
    const ConfLayout& l = sLayout;
    Setup s;
    s.className = kClassName;
    s.ctrls = &kCtrlRows;
    s.parts = l.szParts;
    s.hitMap = l.szHitMap;
    // "No" answers with the cancel sound.
    s.adjust = [](CtrlParam& p) {
        if (p.nID == CONFBTN_NO) p.bCancelSE = 1;
    };
    // With the compiled layout, mode 2 (overwrite) shows "CONF03_B": the names count from 1, the
    // modes from 0.
    s.baseSprite = l.szBase[param->nMode];
    s.overOwner = true;
    // The copy runs inside InitializeScreen, after the base set-up and before the controls are
    // made. Capturing by reference is enough, since the lambda is called before this returns.
    return InitializeScreen(s, [&] { mParam = *param; });
}

void CDIBConfScreen::Move(int32_t ms)
{
    TRACE("CDIBConfScreen::Move");
    MoveDialog(ms);
}

// The caller may change screens inside its Reaction (and so delete the
// dialog's owner, or itself): answering is the dialog's last act in a frame.
void CDIBConfScreen::OnCtrlOK()
{
    TRACE("CDIBConfScreen::OnCtrlOK");
    if (mParam.pCaller) mParam.pCaller->Reaction(mParam.nTag, 1);
}

void CDIBConfScreen::OnCtrlCancel()
{
    TRACE("CDIBConfScreen::OnCtrlCancel");
    if (mParam.pCaller) mParam.pCaller->Reaction(mParam.nTag, 0);
}

void CDIBConfScreen::OnCancel()
{
    TRACE("CDIBConfScreen::OnCancel");
    // A key press passes through no control, so the sound is asked for here, and before the
    // answer, because the Reaction may delete this dialog.
    GetServices().PlaySysSE(0);
    OnCtrlCancel();
}

void CDIBConfScreen::OnDecide(int32_t id)
{
    TRACE("CDIBConfScreen::OnDecide");
    // Any other id is ignored and the dialog stays open.
    if (id == CONFBTN_YES)
        OnCtrlOK();
    else if (id == CONFBTN_NO)
        OnCtrlCancel();
}
