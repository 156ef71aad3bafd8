#pragma once
// The install folder and the settings-file path, set once at start-up.
#include <string>

// Install folder (Shift-JIS, ends with '\\' unless empty) and the settings-file path.
const std::string& GetInstallPath();
const std::string& GetIniPath();
void SetInstallPath(const std::string& path);  // also sets the settings path
