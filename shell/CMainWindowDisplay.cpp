// Display modes, cursors and the private window messages of the main window.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "graphics/CDIBDirtyRgn.h"
#include "platform/Cursor.h"
#include "platform/Display.h"
#include "platform/MessageQueue.h"
#include "platform/Presenter.h"
#include "platform/ByteStream.h"
#include "platform/Sjis.h"
#include "resources/CFileJoin.h"
#include "framework/CInput.h"
#include "shell/CMainWindow.h"
#include "core/Trace.h"

namespace {

// The system cursors that screens pick by index.
constexpr uint32_t kSystemCursorTable[] = {
    platform::IDC_ARROW,   platform::IDC_WAIT,     platform::IDC_APPSTARTING, platform::IDC_HELP,
    platform::IDC_CROSS,   platform::IDC_HAND,     platform::IDC_IBEAM,       platform::IDC_ICON,
    platform::IDC_NO,      platform::IDC_SIZE,     platform::IDC_SIZEALL,     platform::IDC_SIZENESW,
    platform::IDC_SIZENS,  platform::IDC_SIZENWSE, platform::IDC_SIZEWE,      platform::IDC_UPARROW,
};
constexpr int kSystemCursorCount = int(sizeof kSystemCursorTable / sizeof kSystemCursorTable[0]);

// A cursor file bigger than this is no cursor.
constexpr uint32_t kMaxCursorFileBytes = 4u << 20;

}  // namespace

void CMainWindow::SendSelf(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (mhWnd && platform::Window::IsWindow(mhWnd)) mhWnd->Send(message, wParam, lParam);
    else WndProc(message, wParam, lParam);
}

intptr_t CMainWindow::WndProc(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    TRACE("CMainWindow::WndProc");
    switch (message) {
    case platform::WM_CHANGESCREENMODE:
        ChangeScreenMode(wParam == 1 ? 1 : 0);
        return 0;
    case platform::WM_CHANGECURSOR:
        // wParam is the cursor to show (null hides it).
        platform::Cursor::Set(reinterpret_cast<platform::Cursor*>(wParam));
        return 0;
    default:
        return CAppBaseWindow::WndProc(message, wParam, lParam);
    }
}

intptr_t CMainWindow::OnSetCursor(uintptr_t, intptr_t)
{
    TRACE("CMainWindow::OnSetCursor");
    // WM_SETCURSOR carries a window, no cursor: the cursor stays, and answering 0
    // keeps the default handling from setting an arrow. Only 0x601 changes it.
    return 0;
}

// ---- display modes ----

bool CMainWindow::FindFullScreenMode()
{
    TRACE("CMainWindow::FindFullScreenMode");
    platform::Display& display = platform::GetDisplay();
    platform::DisplayMode current;
    mbHaveFullScreenMode = 0;
    if (!display.GetCurrentMode(current)) return false;
    if (!platform::FindFullScreenMode(display.GetModes(), current, mFullScreenMode)) return false;
    mbHaveFullScreenMode = 1;
    return true;
}

intptr_t CMainWindow::ChangeScreenMode(int32_t mode)
{
    TRACE("CMainWindow::ChangeScreenMode");
    if (mbD3D) {
        // A switch that failed leaves the window as it was: so does the flag.
        if (ResetDevice(mode != 1)) mbFullScreen = mode == 1 ? 1 : 0;
    } else if (mode == 1) {
        if (mnDisplayMode != 1 && mhWnd) {
            // Other programs' windows are left to the window manager: no
            // placements to save. Without an 800 x 600 mode the desktop is
            // covered and the picture scaled into it.
            if (!mbHaveFullScreenMode) FindFullScreenMode();
            const bool changed =
                platform::GetDisplay().EnterFullScreen(mhWnd, mbHaveFullScreenMode ? &mFullScreenMode : nullptr);
            if (changed) ShowTaskWindow(false);
            mnDisplayMode = 1;
        }
        mbFullScreen = 1;
    } else {
        SetDisplayMode(0, false);
        mbFullScreen = 0;
        if (mhWnd && platform::Window::IsWindow(mhWnd) && !platform::GetDisplay().IsFullScreen(mhWnd)) {
            mhWnd->SetClientSize(800, 600);
            mhWnd->MoveOuterTo(mWindowRect[0], mWindowRect[1]);
        }
    }
    // Paint at once: the whole picture goes to the changed window.
    if (mpPresenter) mpPresenter->WindowChanged();
    if (mpDirtyRgn) mpDirtyRgn->AddAll();
    mbRepaintAll = 1;
    if (mhWnd && platform::Window::IsWindow(mhWnd)) mhWnd->Invalidate();
    return 0;
}

int32_t CMainWindow::SetDisplayMode(int32_t mode, bool skip)
{
    TRACE("CMainWindow::SetDisplayMode");
    if (skip || mnDisplayMode == mode || !mhWnd || !platform::Window::IsWindow(mhWnd)) return 0;
    if (mode == 1) {
        if (!mbHaveFullScreenMode) FindFullScreenMode();
        const bool changed =
            platform::GetDisplay().EnterFullScreen(mhWnd, mbHaveFullScreenMode ? &mFullScreenMode : nullptr);
        if (changed) ShowTaskWindow(false);
        mnDisplayMode = 1;
        return changed ? 0 : -1;
    }
    const bool restored = platform::GetDisplay().LeaveFullScreen(mhWnd);
    if (!restored) {
        mnDisplayMode = 0;  // the task bar stays as it is
        return -1;
    }
    ShowTaskWindow(true);
    mnDisplayMode = 0;
    return 0;
}

bool CMainWindow::ResetDevice(bool windowed)
{
    TRACE("CMainWindow::ResetDevice");
    if (!mhWnd || !platform::Window::IsWindow(mhWnd)) return false;
    platform::Display& display = platform::GetDisplay();
    bool ok;
    if (windowed) {
        ok = display.LeaveFullScreen(mhWnd);
        if (ok) {
            mhWnd->SetClientSize(800, 600);
            mhWnd->MoveOuterTo(mWindowRect[0], mWindowRect[1]);
        }
    } else {
        if (!mbHaveFullScreenMode) FindFullScreenMode();
        display.EnterFullScreen(mhWnd, mbHaveFullScreenMode ? &mFullScreenMode : nullptr);
        ok = display.IsFullScreen(mhWnd);
    }
    if (mpPresenter) mpPresenter->WindowChanged();
    return ok;
}

void CMainWindow::ShowTaskWindow(bool show)
{
    TRACE("CMainWindow::ShowTaskWindow");
    // The window manager keeps panels below a full-screen window itself.
    ShowBaseBar(show);
}

void CMainWindow::ShowBaseBar(bool)
{
    TRACE("CMainWindow::ShowBaseBar");
    // Desktop tool bars are the window manager's; nothing to move.
}

// ---- cursors ----

void CMainWindow::InitCursorList()
{
    TRACE("CMainWindow::InitCursorList");
    mnCursorIndex = 0;
    platform::Cursor* arrow = ReadCursor(nullptr, platform::IDC_ARROW);
    for (CursorSlot& s : mCursorSlot) {
        s = CursorSlot{};
        s.hCursor = arrow;
        s.bSystem = 1;
        s.nId = platform::IDC_ARROW;
    }
    DropUnusedCursors();
    ChangeCursor(0);
}

platform::Cursor* CMainWindow::ReadCursor(const char* name, uint32_t systemId)
{
    TRACE("CMainWindow::ReadCursor");
    if (systemId != 0) return platform::Cursor::System(systemId);
    CFileJoin* data = GetFileJoin(game::DATA);
    if (!name || !*name || !data || !data->Open(name)) return nullptr;
    const uint32_t size = data->GetSize();
    std::vector<uint8_t> bytes;
    bool ok = size <= kMaxCursorFileBytes;
    if (ok) {
        bytes.resize(size);
        ok = data->Read(bytes.data(), size) == size;
    }
    data->Close();
    if (!ok) return nullptr;
    std::shared_ptr<platform::Cursor> cursor = platform::Cursor::FromFile(bytes.data(), bytes.size());
    if (!cursor) return nullptr;
    mCursorStore.push_back(cursor);
    return cursor.get();
}

void CMainWindow::DropUnusedCursors()
{
    TRACE("CMainWindow::DropUnusedCursors");
    // Cursors read from files live while a slot holds them or they are shown.
    platform::Cursor* shown = platform::Cursor::Current();
    mCursorStore.erase(std::remove_if(mCursorStore.begin(), mCursorStore.end(),
                                      [&](const std::shared_ptr<platform::Cursor>& c) {
                                          if (c.get() == shown) return false;
                                          for (const CursorSlot& s : mCursorSlot)
                                              if (s.hCursor == c.get()) return false;
                                          return true;
                                      }),
                       mCursorStore.end());
}

bool CMainWindow::SetCursorList(int slot, const char* fileName)
{
    TRACE("CMainWindow::SetCursorList");
    if (slot >= kCursorSlots) return true;  // beyond the slots: nothing to set
    if (slot >= 0) {
        CursorSlot& s = mCursorSlot[slot];
        if (platform::Cursor* cursor = ReadCursor(fileName, 0)) {
            s.hCursor = cursor;
            s.bSystem = 0;
            s.nId = 0;
            CopyFixed(s.szName, sizeof s.szName, fileName ? fileName : "");
        } else {
            // A missing or damaged file leaves the slot's cursor in force (an
            // empty slot would hide the pointer for good).
            std::fprintf(stderr, "keva10: cursor %s is missing or damaged; slot %d keeps its cursor\n",
                         platform::SjisToUtf8(fileName ? fileName : "").c_str(), slot);
            if (s.hCursor) return true;
            s = CursorSlot{};
            s.hCursor = ReadCursor(nullptr, platform::IDC_ARROW);
            s.bSystem = 1;
            s.nId = platform::IDC_ARROW;
        }
        if (slot == mnCursorIndex && s.hCursor)
            SendSelf(platform::WM_CHANGECURSOR, reinterpret_cast<uintptr_t>(s.hCursor), 0);
        DropUnusedCursors();
    }
    return true;
}

bool CMainWindow::SetCursorList(int slot, int tableIndex)
{
    TRACE("CMainWindow::SetCursorList");
    // An index beyond the table names no cursor: the slot is left alone.
    if (tableIndex < 0 || tableIndex >= kSystemCursorCount || slot >= kCursorSlots) return true;
    if (slot >= 0) {
        CursorSlot& s = mCursorSlot[slot];
        s.hCursor = ReadCursor(nullptr, kSystemCursorTable[tableIndex]);
        s.bSystem = 1;
        s.nId = kSystemCursorTable[tableIndex];
        std::memset(s.szName, 0, sizeof s.szName);
        if (slot == mnCursorIndex && s.hCursor)
            SendSelf(platform::WM_CHANGECURSOR, reinterpret_cast<uintptr_t>(s.hCursor), 0);
        DropUnusedCursors();
    }
    return true;
}

void CMainWindow::ChangeCursor(int slot)
{
    TRACE("CMainWindow::ChangeCursor");
    if (slot < 0 || slot >= kCursorSlots) return;
    // With the mouse outside the client nothing changes, not even the slot
    // (800 and 600 themselves count as inside).
    if (mpInput && (mpInput->mnMouseX < 0 || mpInput->mnMouseY < 0 || mpInput->mnMouseX > 800 ||
                    mpInput->mnMouseY > 600))
        return;
    if (mnCursorIndex >= 0 && mnCursorIndex < kCursorSlots && mCursorSlot[mnCursorIndex].hCursor) {
        platform::Cursor* next = mCursorSlot[slot].hCursor;
        if (next != platform::Cursor::Current())
            SendSelf(platform::WM_CHANGECURSOR, reinterpret_cast<uintptr_t>(next), 0);
    }
    mnCursorIndex = slot;
}
