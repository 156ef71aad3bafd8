#pragma once
// Window base class: one platform window in one object.
//
// The object registers the window class once per process, creates a window (or
// takes over an existing one), finds itself again from the window on every
// message and turns each message of its table into a virtual On... handler.
// A handler that a class does not override hands the message on to the
// procedure that was in place before the object took the window.
#include <cstdint>
#include <string>

#include "platform/MessageQueue.h"
#include "platform/Window.h"

class CAppBaseWindow {
public:
    CAppBaseWindow();
    virtual ~CAppBaseWindow();
    CAppBaseWindow(const CAppBaseWindow&) = delete;
    CAppBaseWindow& operator=(const CAppBaseWindow&) = delete;

    virtual const char* GetClsName() const { return "CAppBaseWindow"; }
    virtual void ClsAttach(platform::Window* window);
    virtual platform::Window* ClsDetach();
    virtual void DestroyWnd();
    virtual intptr_t WndProc(uint32_t message, uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnCreate(intptr_t lParam);

    virtual intptr_t OnDestroy();
    virtual intptr_t OnMove(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnSize(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnActivate(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnSetFocus(uintptr_t wParam);
    virtual intptr_t OnSetText(intptr_t lParam);
    virtual intptr_t OnPaint(uintptr_t wParam);
    virtual intptr_t OnClose();
    virtual intptr_t OnEraseBkGnd(uintptr_t wParam);
    virtual intptr_t OnSettingChange(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnActivateApp(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnSetCursor(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnDrawItem(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnMeasureItem(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnWindowPosChanged(intptr_t lParam);
    virtual intptr_t OnNotify(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnContextMenu(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnNCDestroy();
    virtual intptr_t OnNCCalcSize(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnNCHitTest(intptr_t lParam);
    virtual intptr_t OnNCPaint(uintptr_t wParam);
    virtual intptr_t OnNCActivate(uintptr_t wParam);
    virtual intptr_t OnNCMouseMove(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnNCLButtonDown(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnNCLButtonDblClk(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnNCRButtonDown(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnKeyDown(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnKeyUp(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnChar(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnSysKeyDown(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnSysChar(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnCommand(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnSysCommand(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnTimer(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnHScroll(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnVScroll(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnInitMenuPopup(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnMenuSelect(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnMenuChar(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnCtlColorEdit(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnCtlColorListBox(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnCtlColorBtn(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnCtlColorStatic(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnMouseMove(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnLButtonDown(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnLButtonUp(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnLButtonDblClk(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnRButtonDown(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnRButtonUp(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnRButtonDblClk(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnMouseWheel(uintptr_t wParam, intptr_t lParam);
    virtual intptr_t OnEnterSizeMove();
    virtual intptr_t OnExitSizeMove();
    virtual intptr_t OnDropFiles(uintptr_t wParam);
    virtual intptr_t OnPrint(uintptr_t wParam, intptr_t lParam);

    // Registers the class (first call in the process only), creates the window
    // with this object as its creation parameter and sets the icons. The title
    // is Shift-JIS. x, y, width, height give the client area.
    bool CreateWnd(const char* title, const char* className, uint32_t style, int32_t x, int32_t y, int32_t width,
                   int32_t height, CAppBaseWindow* parent, void* menu, int bigIcon, int smallIcon);

    // The procedure of the registered class and of every subclassed window.
    static intptr_t CallWndProc(platform::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

    platform::Window* GetHwnd() const { return mhWnd; }
    platform::WindowProcedure GetPrevProc() const { return mpPrevProc; }
    uint16_t GetAtom() const { return mnAtom; }

    // Process-wide values.
    static uint16_t GetClassAtom() { return smnClassAtom; }
    static const std::string& GetRegisteredClassName();
    // Forgets the registered class (tests start each case from a fresh process
    // state).
    static void ResetClassRegistration();

    // Local atom table of the process: count of live name atoms (tests).
    static int LiveAtomCount();

protected:
    // Calls the previous procedure.
    intptr_t CallPrev(uint32_t message, uintptr_t wParam, intptr_t lParam);

    platform::Window* mhWnd = nullptr;
    platform::WindowProcedure mpPrevProc = nullptr;
    uint16_t mnAtom = 0;

private:
    void AddNameAtom();
    void DeleteNameAtom();

    static uint16_t smnClassAtom;
};
