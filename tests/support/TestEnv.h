#pragma once
#include <string>

namespace keva_test {

// Called once by the test main: headless drivers, fake boxes, a clean scratch folder.
void InstallTestEnvironment();

// A fresh, empty folder for one test (under the build tree), ending without a slash.
std::string MakeTempDir(const std::string& name);

// Reads and writes whole files (test-side convenience only).
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace keva_test
