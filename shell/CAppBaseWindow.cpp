/*
 * Ties a platform window to a C++ object: the object's pointer sits in the window's user data, and
 * the static procedure CallWndProc reads it there to pass messages on to the object. A window
 * comes either from CreateWnd, which binds the object when WM_CREATE arrives, or from ClsAttach,
 * which takes over a window that exists already. WndProc picks the handler, and CallPrev sends on
 * what the object does not settle itself. ClsDetach or the destructor undoes the binding. The
 * class registration and a counted table of names are shared by all objects.
 */
#include "shell/CAppBaseWindow.h"

#include <cstring>
#include <map>

#include "platform/Sjis.h"
#include "core/Trace.h"

using namespace platform;

// 0 means that no class is registered yet. The first CreateWnd with a usable class name sets it
// for the whole process.
uint16_t CAppBaseWindow::smnClassAtom = 0;

namespace {

// The process's local atom table: one number per distinct text, counted.
struct AtomEntry {
    // Not 0, because mnAtom and smnClassAtom use 0 for "none".
    uint16_t atom;
    // Starts at 1; the entry leaves the table when DeleteAtom brings it down to 0.
    int refs;
};
// A static inside the function is built at first use, so the table exists whenever a caller needs
// it, even during static initialisation. No lock guards its contents, so the calls belong on one
// thread.
std::map<std::string, AtomEntry>& Atoms()
{
    static std::map<std::string, AtomEntry> atoms;
    return atoms;
}
uint16_t gNextAtom = 0xC000;

// The same text gives the same number again with one more reference, so each AddAtom needs its own
// DeleteAtom.
uint16_t AddAtom(const std::string& text)
{
    auto& atoms = Atoms();
    auto it = atoms.find(text);
    if (it != atoms.end()) {
        ++it->second.refs;
        return it->second.atom;
    }
    uint16_t atom = gNextAtom++;
    // Numbers run from 0xC000 to 0xFFFF. After 0xFFFF the 16-bit counter wraps to 0, which is
    // reserved, so it starts over at 0xC000.
    if (gNextAtom == 0) gNextAtom = 0xC000;
    atoms.emplace(text, AtomEntry{atom, 1});
    return atom;
}

// The map is keyed by text, so finding a number means walking the entries. An unknown number
// changes nothing.
void DeleteAtom(uint16_t atom)
{
    auto& atoms = Atoms();
    for (auto it = atoms.begin(); it != atoms.end(); ++it) {
        if (it->second.atom == atom) {
            // The erase invalidates the iterator, so the loop must be left at once, before its
            // ++it.
            if (--it->second.refs <= 0) atoms.erase(it);
            return;
        }
    }
}

// The class name kept by the first registration; empty while there is none.
std::string& RegisteredClass()
{
    static std::string name;
    return name;
}

}  // namespace

CAppBaseWindow::CAppBaseWindow()
{
    TRACE("CAppBaseWindow::CAppBaseWindow");
    mpPrevProc = DefaultWindowProcedure;
}

CAppBaseWindow::~CAppBaseWindow()
{
    TRACE("CAppBaseWindow::~CAppBaseWindow");
    // A window that outlives its object must not keep pointing at it: its later
    // messages go to the previous procedure.
    if (mhWnd && Window::IsWindow(mhWnd) && mhWnd->GetUserData() == this) {
        // The user data is compared first because another object may have attached itself to the
        // window since; its binding must then stay as it is.
        mhWnd->SetProcedure(mpPrevProc);
        mhWnd->SetUserData(nullptr);
    }
    mhWnd = nullptr;
    DeleteNameAtom();
}

const std::string& CAppBaseWindow::GetRegisteredClassName() { return RegisteredClass(); }

void CAppBaseWindow::ResetClassRegistration()
{
    smnClassAtom = 0;
    RegisteredClass().clear();
}

// Counts references, not distinct texts: two objects with the same class name plus the
// registration entry give 3.
int CAppBaseWindow::LiveAtomCount()
{
    int n = 0;
    for (const auto& [text, entry] : Atoms()) n += entry.refs;
    return n;
}

void CAppBaseWindow::AddNameAtom()
{
    // The check for 0 keeps the object to one reference, however often this is called.
    if (mnAtom == 0) mnAtom = AddAtom(GetClsName());
}

void CAppBaseWindow::DeleteNameAtom()
{
    // Works from the stored number, so the destructor can release the name without asking
    // GetClsName for it. Resetting to 0 makes a second call harmless.
    if (mnAtom != 0) {
        DeleteAtom(mnAtom);
        mnAtom = 0;
    }
}

// Takes the message number explicitly, since handlers receive only parameters. A null previous
// procedure falls back to the default one.
intptr_t CAppBaseWindow::CallPrev(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    WindowProcedure prev = mpPrevProc ? mpPrevProc : DefaultWindowProcedure;
    return prev(mhWnd, message, wParam, lParam);
}

bool CAppBaseWindow::CreateWnd(const char* title, const char* className, uint32_t style, int32_t x, int32_t y,
                               int32_t width, int32_t height, CAppBaseWindow* parent, void* menu, int bigIcon,
                               int smallIcon)
{
    TRACE("CAppBaseWindow::CreateWnd");
    (void)parent;  // every window of the program is top-level
    (void)menu;    // the program has no menus
    (void)bigIcon;  // no icon resources are built into the program
    (void)smallIcon;
    // Only the first creation looks at className. Later calls keep the registered name and succeed
    // even with a null or different one.
    if (smnClassAtom == 0) {
        if (!className || !*className) return false;
        RegisteredClass() = className;
        // The prefix keeps the registration's entry apart from the entries AddNameAtom makes from
        // plain class names.
        smnClassAtom = AddAtom(std::string("class:") + className);
    }
    // Must be set before Create, because OnCreate already calls CallPrev.
    mpPrevProc = DefaultWindowProcedure;
    // The object travels as the creation parameter, and CallWndProc stores the window in mhWnd
    // when WM_CREATE arrives; the result here only tells success.
    Window* w = Window::Create(SjisToUtf8(title ? title : ""), x, y, width, height, style, CallWndProc, this);
    return w != nullptr;
}

intptr_t CAppBaseWindow::CallWndProc(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (message == WM_CREATE) {
        auto* params = reinterpret_cast<const CreateParams*>(lParam);
        auto* self = params ? static_cast<CAppBaseWindow*>(params->createParam) : nullptr;
        // Without an object there is nothing to bind, so the window gets default handling.
        if (!self) return DefaultWindowProcedure(window, message, wParam, lParam);
        window->SetUserData(self);
        // Set before OnCreate, whose CallPrev passes mhWnd on. WM_CREATE goes straight to OnCreate
        // and has no case in WndProc.
        self->mhWnd = window;
        return self->OnCreate(lParam);
    }
    // The user data is null before WM_CREATE and after a detach; those messages take the default
    // path below.
    auto* self = window ? static_cast<CAppBaseWindow*>(window->GetUserData()) : nullptr;
    if (self) return self->WndProc(message, wParam, lParam);
    return DefaultWindowProcedure(window, message, wParam, lParam);
}

intptr_t CAppBaseWindow::OnCreate(intptr_t lParam)
{
    TRACE("CAppBaseWindow::OnCreate");
    AddNameAtom();
    return CallPrev(WM_CREATE, 0, lParam);
}

// The window must not run CallWndProc already: mpPrevProc would then be CallWndProc itself, and
// CallPrev would come back to the same object without end.
void CAppBaseWindow::ClsAttach(Window* window)
{
    TRACE("CAppBaseWindow::ClsAttach");
    if (!window) return;
    // Stored before the procedure is switched, so that CallWndProc finds the object from its first
    // message.
    window->SetUserData(this);
    mpPrevProc = window->SetProcedure(CallWndProc);
    // An attached window is past its WM_CREATE, so OnCreate will not add the name.
    AddNameAtom();
    mhWnd = window;
}

// Returns the window that was bound, or null if there was none; the window itself is not
// destroyed.
Window* CAppBaseWindow::ClsDetach()
{
    TRACE("CAppBaseWindow::ClsDetach");
    Window* former = mhWnd;
    if (mhWnd && Window::IsWindow(mhWnd)) {
        mhWnd->SetProcedure(mpPrevProc);
        mhWnd->SetUserData(nullptr);
    }
    mhWnd = nullptr;
    DeleteNameAtom();
    return former;
}

void CAppBaseWindow::DestroyWnd()
{
    TRACE("CAppBaseWindow::DestroyWnd");
    // No member is used after this call, since handling WM_NCDESTROY can delete the object.
    // Callers need the same care.
    if (mhWnd) Window::Destroy(mhWnd);
}

intptr_t CAppBaseWindow::OnNCDestroy()
{
    TRACE("CAppBaseWindow::OnNCDestroy");
    // Forwarded first, while mhWnd and mpPrevProc are still in place; ClsDetach clears the handle.
    intptr_t result = CallPrev(WM_NCDESTROY, 0, 0);
    ClsDetach();
    const char* name = GetClsName();
    // An object with any other class name deletes itself here, so it must come from new and must
    // not be deleted again by an owner. The result is held in a local because no member may be
    // touched afterwards.
    if (std::strcmp(name, "CBaseDialog") != 0 && std::strcmp(name, "CAppBaseWindow") != 0) delete this;
    return result;
}

intptr_t CAppBaseWindow::OnSysKeyDown(uintptr_t wParam, intptr_t lParam)
{
    TRACE("CAppBaseWindow::OnSysKeyDown");
    // Alt alone would enter the system menu and stop the game.
    if (wParam == 18) return 0;
    // A key pressed together with Alt arrives under its own code, not 18, and so goes on as usual.
    return CallPrev(WM_SYSKEYDOWN, wParam, lParam);
}

// A new message needs a case here and a handler that forwards the same message number. OnNCDestroy
// may delete the object, so its case returns directly with nothing after it.
intptr_t CAppBaseWindow::WndProc(uint32_t message, uintptr_t w, intptr_t l)
{
    TRACE("CAppBaseWindow::WndProc");
    switch (message) {
    case WM_DESTROY: return OnDestroy();
    case WM_MOVE: return OnMove(w, l);
    case WM_SIZE: return OnSize(w, l);
    case WM_ACTIVATE: return OnActivate(w, l);
    case WM_SETFOCUS: return OnSetFocus(w);
    case WM_SETTEXT: return OnSetText(l);
    case WM_PAINT: return OnPaint(w);
    case WM_CLOSE: return OnClose();
    case WM_ERASEBKGND: return OnEraseBkGnd(w);
    case WM_SETTINGCHANGE: return OnSettingChange(w, l);
    case WM_ACTIVATEAPP: return OnActivateApp(w, l);
    case WM_SETCURSOR: return OnSetCursor(w, l);
    case WM_DRAWITEM: return OnDrawItem(w, l);
    case WM_MEASUREITEM: return OnMeasureItem(w, l);
    case WM_WINDOWPOSCHANGED: return OnWindowPosChanged(l);
    case WM_NOTIFY: return OnNotify(w, l);
    case WM_CONTEXTMENU: return OnContextMenu(w, l);
    case WM_NCDESTROY: return OnNCDestroy();
    case WM_NCCALCSIZE: return OnNCCalcSize(w, l);
    case WM_NCHITTEST: return OnNCHitTest(l);
    case WM_NCPAINT: return OnNCPaint(w);
    case WM_NCACTIVATE: return OnNCActivate(w);
    case WM_NCMOUSEMOVE: return OnNCMouseMove(w, l);
    case WM_NCLBUTTONDOWN: return OnNCLButtonDown(w, l);
    case WM_NCLBUTTONDBLCLK: return OnNCLButtonDblClk(w, l);
    case WM_NCRBUTTONDOWN: return OnNCRButtonDown(w, l);
    case WM_KEYDOWN: return OnKeyDown(w, l);
    case WM_KEYUP: return OnKeyUp(w, l);
    case WM_CHAR: return OnChar(w, l);
    case WM_SYSKEYDOWN: return OnSysKeyDown(w, l);
    case WM_SYSCHAR: return OnSysChar(w, l);
    case WM_COMMAND: return OnCommand(w, l);
    case WM_SYSCOMMAND: return OnSysCommand(w, l);
    case WM_TIMER: return OnTimer(w, l);
    case WM_HSCROLL: return OnHScroll(w, l);
    case WM_VSCROLL: return OnVScroll(w, l);
    case WM_INITMENUPOPUP: return OnInitMenuPopup(w, l);
    case WM_MENUSELECT: return OnMenuSelect(w, l);
    case WM_MENUCHAR: return OnMenuChar(w, l);
    case WM_CTLCOLOREDIT: return OnCtlColorEdit(w, l);
    case WM_CTLCOLORLISTBOX: return OnCtlColorListBox(w, l);
    case WM_CTLCOLORBTN: return OnCtlColorBtn(w, l);
    case WM_CTLCOLORSTATIC: return OnCtlColorStatic(w, l);
    case WM_MOUSEMOVE: return OnMouseMove(w, l);
    case WM_LBUTTONDOWN: return OnLButtonDown(w, l);
    case WM_LBUTTONUP: return OnLButtonUp(w, l);
    case WM_LBUTTONDBLCLK: return OnLButtonDblClk(w, l);
    case WM_RBUTTONDOWN: return OnRButtonDown(w, l);
    case WM_RBUTTONUP: return OnRButtonUp(w, l);
    case WM_RBUTTONDBLCLK: return OnRButtonDblClk(w, l);
    case WM_MOUSEWHEEL: return OnMouseWheel(w, l);
    case WM_ENTERSIZEMOVE: return OnEnterSizeMove();
    case WM_EXITSIZEMOVE: return OnExitSizeMove();
    case WM_DROPFILES: return OnDropFiles(w);
    case WM_PRINT: return OnPrint(w, l);
    default: return CallPrev(message, w, l);
    }
}

// The default handlers: the same message to the previous procedure, with 0 for
// the parameters the switch does not hand over.
#define KEVA_HANDLER0(name, msg)                 \
    intptr_t CAppBaseWindow::name()              \
    {                                            \
        TRACE("CAppBaseWindow::" #name);         \
        return CallPrev(msg, 0, 0);              \
    }
// For handlers that take wParam only: OnPaint(w) forwards WM_PAINT, w, 0.
#define KEVA_HANDLERW(name, msg)                 \
    intptr_t CAppBaseWindow::name(uintptr_t w)   \
    {                                            \
        TRACE("CAppBaseWindow::" #name);         \
        return CallPrev(msg, w, 0);              \
    }
// For handlers that take lParam only: OnNCHitTest(l) forwards WM_NCHITTEST, 0, l.
#define KEVA_HANDLERL(name, msg)                 \
    intptr_t CAppBaseWindow::name(intptr_t l)    \
    {                                            \
        TRACE("CAppBaseWindow::" #name);         \
        return CallPrev(msg, 0, l);              \
    }
// Hands both parameters on unchanged. #name joins the trace text, so OnMove is traced as
// "CAppBaseWindow::OnMove".
#define KEVA_HANDLERWL(name, msg)                            \
    intptr_t CAppBaseWindow::name(uintptr_t w, intptr_t l)   \
    {                                                        \
        TRACE("CAppBaseWindow::" #name);                     \
        return CallPrev(msg, w, l);                          \
    }

// The message in each row must match the handler's case in WndProc, because the handler is not
// told which message it serves, and the macro must fit the parameters passed there. OnCreate,
// OnNCDestroy and OnSysKeyDown have bodies of their own above and take no row.
KEVA_HANDLER0(OnDestroy, WM_DESTROY)
KEVA_HANDLERWL(OnMove, WM_MOVE)
KEVA_HANDLERWL(OnSize, WM_SIZE)
KEVA_HANDLERWL(OnActivate, WM_ACTIVATE)
KEVA_HANDLERW(OnSetFocus, WM_SETFOCUS)
KEVA_HANDLERL(OnSetText, WM_SETTEXT)
KEVA_HANDLERW(OnPaint, WM_PAINT)
KEVA_HANDLER0(OnClose, WM_CLOSE)
KEVA_HANDLERW(OnEraseBkGnd, WM_ERASEBKGND)
KEVA_HANDLERWL(OnSettingChange, WM_SETTINGCHANGE)
KEVA_HANDLERWL(OnActivateApp, WM_ACTIVATEAPP)
KEVA_HANDLERWL(OnSetCursor, WM_SETCURSOR)
KEVA_HANDLERWL(OnDrawItem, WM_DRAWITEM)
KEVA_HANDLERWL(OnMeasureItem, WM_MEASUREITEM)
KEVA_HANDLERL(OnWindowPosChanged, WM_WINDOWPOSCHANGED)
KEVA_HANDLERWL(OnNotify, WM_NOTIFY)
KEVA_HANDLERWL(OnContextMenu, WM_CONTEXTMENU)
KEVA_HANDLERWL(OnNCCalcSize, WM_NCCALCSIZE)
KEVA_HANDLERL(OnNCHitTest, WM_NCHITTEST)
KEVA_HANDLERW(OnNCPaint, WM_NCPAINT)
KEVA_HANDLERW(OnNCActivate, WM_NCACTIVATE)
KEVA_HANDLERWL(OnNCMouseMove, WM_NCMOUSEMOVE)
KEVA_HANDLERWL(OnNCLButtonDown, WM_NCLBUTTONDOWN)
KEVA_HANDLERWL(OnNCLButtonDblClk, WM_NCLBUTTONDBLCLK)
KEVA_HANDLERWL(OnNCRButtonDown, WM_NCRBUTTONDOWN)
KEVA_HANDLERWL(OnKeyDown, WM_KEYDOWN)
KEVA_HANDLERWL(OnKeyUp, WM_KEYUP)
KEVA_HANDLERWL(OnChar, WM_CHAR)
KEVA_HANDLERWL(OnSysChar, WM_SYSCHAR)
KEVA_HANDLERWL(OnCommand, WM_COMMAND)
KEVA_HANDLERWL(OnSysCommand, WM_SYSCOMMAND)
KEVA_HANDLERWL(OnTimer, WM_TIMER)
KEVA_HANDLERWL(OnHScroll, WM_HSCROLL)
KEVA_HANDLERWL(OnVScroll, WM_VSCROLL)
KEVA_HANDLERWL(OnInitMenuPopup, WM_INITMENUPOPUP)
KEVA_HANDLERWL(OnMenuSelect, WM_MENUSELECT)
KEVA_HANDLERWL(OnMenuChar, WM_MENUCHAR)
KEVA_HANDLERWL(OnCtlColorEdit, WM_CTLCOLOREDIT)
KEVA_HANDLERWL(OnCtlColorListBox, WM_CTLCOLORLISTBOX)
KEVA_HANDLERWL(OnCtlColorBtn, WM_CTLCOLORBTN)
KEVA_HANDLERWL(OnCtlColorStatic, WM_CTLCOLORSTATIC)
KEVA_HANDLERWL(OnMouseMove, WM_MOUSEMOVE)
KEVA_HANDLERWL(OnLButtonDown, WM_LBUTTONDOWN)
KEVA_HANDLERWL(OnLButtonUp, WM_LBUTTONUP)
KEVA_HANDLERWL(OnLButtonDblClk, WM_LBUTTONDBLCLK)
KEVA_HANDLERWL(OnRButtonDown, WM_RBUTTONDOWN)
KEVA_HANDLERWL(OnRButtonUp, WM_RBUTTONUP)
KEVA_HANDLERWL(OnRButtonDblClk, WM_RBUTTONDBLCLK)
KEVA_HANDLERWL(OnMouseWheel, WM_MOUSEWHEEL)
KEVA_HANDLER0(OnEnterSizeMove, WM_ENTERSIZEMOVE)
KEVA_HANDLER0(OnExitSizeMove, WM_EXITSIZEMOVE)
KEVA_HANDLERW(OnDropFiles, WM_DROPFILES)
KEVA_HANDLERWL(OnPrint, WM_PRINT)
