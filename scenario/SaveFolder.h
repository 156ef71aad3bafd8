#pragma once
// The folder "SAVE" in the install folder, shared by the settings save and the
// slots' save files.
#include <string>

#include "core/InstallPath.h"
#include "platform/FileIo.h"

namespace savefolder {

constexpr char kName[] = "SAVE";

// The folder as an engine path (Shift-JIS, '\\' delimiters).
inline std::string EnginePath() { return GetInstallPath() + kName; }
inline std::string HostPath() { return platform::EnginePathToHost(EnginePath()); }

// A file of the folder: the one that exists in some letter case, else the name as given.
inline std::string FileHostPath(const std::string& folderHost, const char* name)
{
    std::string path = platform::FindFileNoCase(folderHost, name);
    return path.empty() ? folderHost + "/" + name : path;
}

}  // namespace savefolder
