/*
 * Gives each test process its own scratch tree, named by process id, and hands out numbered
 * folders inside it. InstallTestEnvironment empties that tree, so it has to run before the first
 * MakeTempDir.
 */
#include "tests/support/TestEnv.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace keva_test {

namespace fs = std::filesystem;

static std::string ScratchRoot()
{
    const char* env = std::getenv("KEVA_TEST_TMP");
    std::string root = env && *env ? env : (fs::temp_directory_path() / "keva10-tests").string();
    return root + "/" + std::to_string(::getpid());
}

// The last argument 0 of setenv keeps a driver that the caller has already chosen.
void InstallTestEnvironment()
{
    ::setenv("SDL_VIDEODRIVER", "dummy", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::error_code ec;
    fs::remove_all(ScratchRoot(), ec);
    fs::create_directories(ScratchRoot(), ec);
}

std::string MakeTempDir(const std::string& name)
{
    // Keeps two requests for the same name apart within one process.
    static std::atomic<int> counter{0};
    std::string dir = ScratchRoot() + "/" + name + "-" + std::to_string(counter++);
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    return dir;
}

std::string ReadFileBytes(const std::string& path)
{
    // A file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace keva_test
