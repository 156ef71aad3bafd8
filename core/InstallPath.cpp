/*
 * Keeps the install folder and the settings-file path in step: setting the folder rebuilds the
 * path by plain concatenation, without adding a delimiter.
 */
#include "core/InstallPath.h"

#include "core/GameConst.h"

namespace {

std::string gInstallPath;
std::string gIniPath = game::kSettingsFile;

}  // namespace

const std::string& GetInstallPath() { return gInstallPath; }
const std::string& GetIniPath() { return gIniPath; }

void SetInstallPath(const std::string& path)
{
    gInstallPath = path;
    gIniPath = path + game::kSettingsFile;
}
