#include "graphics/CDIBCamera.h"
#include "shell/CMainWindow.h"

// The frame's milliseconds come from the main window; kept apart so that code
// using the camera with its own clock (tests, tools) does not need the window.
void CDIBCamera::Move(bool skip)
{
    MoveBy(skip, gpMainWindow ? gpMainWindow->mnFrameTime : 0);
}
