// Display modes, cursors and the private window messages of the main window.
#include "shell/CMainWindow.h"
#include "shell/Trace.h"

void CMainWindow::ChangeCursor(int slot)
{
    TRACE("CMainWindow::ChangeCursor");
    mnCursorIndex = slot;
}

bool CMainWindow::SetCursorList(int, const char*)
{
    TRACE("CMainWindow::SetCursorList");
    return false;
}
