// A stand-in debug companion: records every call it receives.
//
// Each call appends one line to the file named by ZRDEBUG_FAKE_LOG (when set)
// and to an in-memory record that ZRDFakeCalls returns.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string& Calls()
{
    static std::string calls;
    return calls;
}

void Record(const std::string& line)
{
    Calls() += line + "\n";
    if (const char* path = std::getenv("ZRDEBUG_FAKE_LOG")) {
        if (FILE* f = std::fopen(path, "ab")) {
            std::fputs((line + "\n").c_str(), f);
            std::fclose(f);
        }
    }
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) const char* ZRDFakeCalls() { return Calls().c_str(); }
__attribute__((visibility("default"))) void ZRDFakeReset() { Calls().clear(); }

__attribute__((visibility("default"))) int ZRDInitialize(uint32_t window)
{
    Record("ZRDInitialize " + std::to_string(window));
    return 1;
}

__attribute__((visibility("default"))) int ZRDRelease()
{
    Record("ZRDRelease");
    return 1;
}

__attribute__((visibility("default"))) void ZRDOnSnrFileChange(const char* name)
{
    Record(std::string("ZRDOnSnrFileChange ") + (name ? name : "(null)"));
}

__attribute__((visibility("default"))) void ZRDOnSnrCmdChange(int32_t position)
{
    Record("ZRDOnSnrCmdChange " + std::to_string(position));
}

__attribute__((visibility("default"))) void ZRDOnUpdateValue(int32_t index, int32_t value)
{
    Record("ZRDOnUpdateValue " + std::to_string(index) + " " + std::to_string(value));
}

__attribute__((visibility("default"))) void ZRDOnUpdateLayCamXYRate(int32_t page, int32_t layer, float rate)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.2f", static_cast<double>(rate));
    Record("ZRDOnUpdateLayCamXYRate " + std::to_string(page) + " " + std::to_string(layer) + " " + text);
}

// ZRDOnLayOverlap and the other layer exports are left out on purpose: callers
// must skip what the library does not offer.

}  // extern "C"
