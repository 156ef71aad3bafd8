// Frame routine and presentation of the main window.
#include "shell/CMainWindow.h"
#include "shell/Trace.h"

void CMainWindow::OnIdle() { TRACE("CMainWindow::OnIdle"); }

void CMainWindow::ResetLossTime()
{
    TRACE("CMainWindow::ResetLossTime");
    mnLossTime = 0;
}
