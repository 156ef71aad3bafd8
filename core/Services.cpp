#include "core/Services.h"

#include <cstdarg>
#include <cstdio>

#include "core/GameConst.h"
#include "core/Trace.h"

namespace {

constexpr int kMessageBytes = 1024;

// What the layers see while no main window (nor a test's stand-in) is in force.
class NoServices final : public Services {
public:
    CFileJoin* GetFileJoin(int) const override { return nullptr; }
    CSaveData* GetSaveData() const override { return nullptr; }
    CSpriteCache* GetSpriteCache() const override { return nullptr; }
    CDIBDirtyRgn* GetDirtyRgn() const override { return nullptr; }
    CInput* GetInput() const override { return nullptr; }
    CSEBuffer* GetSEBuffer() const override { return nullptr; }
    CBGMBuffer* GetBGMBuffer() const override { return nullptr; }
    CVoiceBuffer* GetVoiceBuffer() const override { return nullptr; }
    CVideoPlayer* GetVideoPlayer() const override { return nullptr; }
    void ChangeScreen(const OVPARAM*, const OVPARAM*, const BGMCHANGE*, CDIBBaseScreen*, bool) override {}
    void ReturnScreen(const OVPARAM*, const OVPARAM*, const BGMCHANGE*, int32_t) override {}
    bool IsScreenChanging() const override { return false; }
    bool IsFullScreen() const override { return false; }
    void SendScreenMode(int32_t) override {}
    void ChangeCursor(int) override {}
    // True even though nothing is stored, which keeps the interface's promise that this call
    // always succeeds.
    bool SetCursorList(int, const char*) override { return true; }
    bool SetCursorList(int, int) override { return true; }
    void ResetLossTime() override {}
    void PlaySysSE(int) override {}
    void PostQuit() override {}
    bool IsNoneEffect() const override { return false; }
    void* FindDebugExport(const char*) const override { return nullptr; }

protected:
    void ShowErrorBox(const std::string&) override {}
};

NoServices gNoServices;
Services* gpServices = &gNoServices;

// The three fixed error forms: a format with two texts.
std::string FormatPair(const char* utf8Format, const char* a, const char* b)
{
    char text[kMessageBytes];
    // A null name prints as empty text, since passing null to %s is undefined. The format is
    // converted to Shift-JIS here but the two names are inserted as they come, so callers must
    // pass them already in Shift-JIS.
    std::snprintf(text, sizeof(text), Sj(utf8Format).c_str(), a ? a : "", b ? b : "");
    return text;
}

}  // namespace

Services& GetServices() { return *gpServices; }

// Stores the pointer only and takes no ownership; a second install simply replaces the first, with
// no stack to go back to.
void InstallServices(Services* services) { gpServices = services ? services : &gNoServices; }

bool IsServicesInstalled(const Services* services) { return services && gpServices == services; }

// The boxes are the main window's; the trace names them so.
void Services::ErrorMsg(const char* format, ...)
{
    TRACE("CMainWindow::ErrorMsg");
    char text[kMessageBytes];
    va_list args;
    va_start(args, format);
    // Unlike the fixed forms, the format is used as given, without Sj(), so it must already be
    // Shift-JIS. A null format gives an empty box.
    std::vsnprintf(text, sizeof(text), format ? format : "", args);
    va_end(args);
    ShowErrorBox(text);
}

void Services::ErrorRead(const char* objectName, const char* fileName)
{
    TRACE("CMainWindow::ErrorRead");
    ShowErrorBox(FormatPair(msg::kErrorRead, objectName, fileName));
}

void Services::ErrorWrite(const char* objectName, const char* fileName)
{
    TRACE("CMainWindow::ErrorWrite");
    ShowErrorBox(FormatPair(msg::kErrorWrite, objectName, fileName));
}

void Services::ErrorMemory(const char* objectName, const char* memberName)
{
    TRACE("CMainWindow::ErrorMemory");
    ShowErrorBox(FormatPair(msg::kErrorMemory, objectName, memberName));
}

void Services::ErrorETC(const char* objectName, const char* detail)
{
    TRACE("CMainWindow::ErrorETC");
    ShowErrorBox(FormatPair(msg::kErrorETC, objectName, detail));
}
