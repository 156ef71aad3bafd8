/*
 * Reads one text value from the current user's registry area, leaving the output empty when the
 * request is refused.
 */
#include "shell/CRegCtrl.h"

#include "platform/Registry.h"
#include "core/Trace.h"

bool CRegCtrl::GetString(const char* subKey, const char* valueName, std::string& out)
{
    TRACE("CRegCtrl::GetString");
    out.clear();
    if (!subKey || !valueName || mnRoot != kCurrentUser) return false;
    return platform::Registry(mFolder).GetString(platform::Registry::kCurrentUser, subKey, valueName, out, 256);
}
