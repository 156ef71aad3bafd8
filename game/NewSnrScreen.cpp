// The scenario screens of the extras screen.
#include "game/NewSnrScreen.h"

#include <new>

#include "core/DebugCompanion.h"
#include "core/Services.h"
#include "core/Trace.h"
#include "platform/ByteStream.h"
#include "scenario/CSaveData.h"
#include "scenario/CSnrBuffer.h"

// Until the game's scenario screen is in, the interpreter itself runs the
// script (it has no message window and ends the program at END).
CDIBSnrBaseScreen* NewSnrScreen(CBaseGame* owner, const SnrScreenParam& param)
{
    TRACE("NewSnrScreen");
    auto* screen = new (std::nothrow) CDIBSnrBaseScreen(owner);
    if (!screen) return nullptr;
    const std::string script(param.szScript, FixedLength(param.szScript, sizeof param.szScript));
    if (!screen->Initialize(&param)) {
        delete screen;
        return nullptr;
    }
    if (!screen->GetBuffer() || !screen->GetBuffer()->Read(script.c_str())) {
        GetServices().ErrorRead("CDIBSnrBaseScreen", script.c_str());
        delete screen;
        return nullptr;
    }
    if (CSaveData* save = GetServices().GetSaveData()) save->SetSnrFileName(script.c_str());
    debugcompanion::OnSnrFileChange(script.c_str());
    return screen;
}
