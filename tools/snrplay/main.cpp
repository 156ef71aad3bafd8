// snrplay: runs one compiled scenario with the base interpreter.
//
//   snrplay [options] SCRIPT
//     --game DIR         game folder with the data sources (default: current folder)
//     --headless N       run N frames without a window
//     --png F:FILE       (headless) write frame F (1-based) as a PNG; repeatable
//     --png-every K:DIR  (headless) write every K-th frame as DIR/frameNNNNN.png
//     --frame-ms MS      frame time handed to the interpreter (default 30)
//     --none-effect      every skip test counts as met (transitions end at once)
//     --click F          (headless) a left click in frame F; repeatable
//
// SCRIPT is a scenario name in the game's MSD source ("START" finds START.MSD).
// In a window the program runs until the script ends, fails or the window is
// closed. Exit status: 0 when the script ended (END or the frame count), 1 when
// it could not start, 3 when a script error stopped it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "graphics/CDIBDirtyRgn.h"
#include "graphics/CDIBImage.h"
#include "graphics/CSpriteCache.h"
#include "graphics/MGDFile.h"
#include "platform/Clock.h"
#include "platform/FileIo.h"
#include "platform/MessageQueue.h"
#include "platform/Presenter.h"
#include "platform/Window.h"
#include "platform/ByteStream.h"
#include "resources/CFileJoin.h"
#include "scenario/CDIBSnrBaseScreen.h"
#include "scenario/CSaveData.h"
#include "scenario/CSnrBuffer.h"
#include "scenario/SnrCommands.h"
#include "framework/CInput.h"
#include "shell/CMainWindow.h"
#include "core/DebugCompanion.h"
#include "core/GameConst.h"
#include "core/InstallPath.h"
#include "core/Random.h"
#include "core/Trace.h"

namespace {

struct Options {
    std::string game = ".";
    std::string script;
    int headless = -1;  // frames; -1: window
    std::vector<std::pair<int, std::string>> pngs;
    int everyK = 0;
    std::string everyDir;
    int frameMs = 30;
    bool noneEffect = false;
    std::set<int> clicks;
};

int Usage()
{
    std::fprintf(stderr,
                 "usage: snrplay [--game DIR] [--headless N] [--png FRAME:FILE]... [--png-every K:DIR]\n"
                 "               [--frame-ms MS] [--none-effect] [--click FRAME]... SCRIPT\n");
    return 2;
}

bool ParseOptions(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (a == "--game") o.game = value();
        else if (a == "--headless") o.headless = std::atoi(value().c_str());
        else if (a == "--png" || a == "--png-every") {
            std::string v = value();
            size_t colon = v.find(':');
            if (colon == std::string::npos) return false;
            int n = std::atoi(v.substr(0, colon).c_str());
            if (n <= 0) return false;
            if (a == "--png") o.pngs.emplace_back(n, v.substr(colon + 1));
            else {
                o.everyK = n;
                o.everyDir = v.substr(colon + 1);
            }
        } else if (a == "--frame-ms") o.frameMs = std::atoi(value().c_str());
        else if (a == "--none-effect") o.noneEffect = true;
        else if (a == "--click") o.clicks.insert(std::atoi(value().c_str()));
        else if (!a.empty() && a[0] == '-') return false;
        else if (o.script.empty()) o.script = a;
        else return false;
    }
    return !o.script.empty() && o.frameMs > 0;
}

bool WritePng(CDIBImage& image, const std::string& path)
{
    std::vector<uint8_t> png;
    if (!mgd::EncodePng(image.GetBits(), image.GetWidth(), image.GetHeight(), false, 8, png)) return false;
    return platform::WriteFileAtomic(path, png.data(), png.size());
}

bool g_closeRequested = false;

intptr_t PlayWindowProc(platform::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (message == platform::WM_CLOSE) {
        g_closeRequested = true;
        return 0;
    }
    return platform::DefaultWindowProcedure(window, message, wParam, lParam);
}

// The services the interpreter reaches through the main window.
class PlayServices {
public:
    bool Open(const std::string& gameDir)
    {
        std::string base = gameDir;
        if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
        SetInstallPath(base);
        gpMainWindow = &mWindow;
        for (int s = 0; s < game::kDataSourceCount; ++s) {
            auto join = std::make_unique<CFileJoin>();
            if (join->Initialize(base.c_str(), game::kDataSources[s].name, game::kDataSources[s].extension))
                mWindow.mpFileJoin[s] = join.release();
        }
        if (!mWindow.mpFileJoin[game::MSD]) {
            std::fprintf(stderr, "snrplay: no MSD data source in %s\n", gameDir.c_str());
            return false;
        }
        mWindow.mpSaveData = new CSaveData();
        mWindow.mpSaveData->Initialize();
        mWindow.mpSpriteCache = new CSpriteCache();
        mWindow.mpSpriteCache->Initialize(mWindow.mpFileJoin[game::MGD]);
        mWindow.mpDirtyRgn = new CDIBDirtyRgn();
        if (!mWindow.mpDirtyRgn->Initialize()) return false;
        mWindow.mpInput = &mInput;
        return true;
    }
    ~PlayServices()
    {
        delete mWindow.mpDirtyRgn;
        mWindow.mpDirtyRgn = nullptr;
        mWindow.mpInput = nullptr;
        // The cache and sources go with the main window's own tear-down.
    }
    CMainWindow mWindow;
    CInput mInput;
};

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!ParseOptions(argc, argv, o)) return Usage();
    TraceInit();
    keva::SeedRandom(1);

    auto services = std::make_unique<PlayServices>();
    if (!services->Open(o.game)) return 1;
    CMainWindow& w = services->mWindow;
    w.mbNoneEffect = o.noneEffect ? 1 : 0;

    platform::Window* window = nullptr;
    std::unique_ptr<platform::Presenter> presenter;
    if (o.headless < 0) {
        window = platform::Window::Create(game::kTitleUtf8 + std::string(" - snrplay"), 100, 100, game::kClientWidth,
                                          game::kClientHeight, platform::WS_CAPTION | platform::WS_SYSMENU,
                                          PlayWindowProc, nullptr);
        if (!window) {
            std::fprintf(stderr, "snrplay: no window (try --headless N)\n");
            return 1;
        }
        window->Show();
        presenter = platform::Presenter::CreateRectPresenter(window);
        if (!presenter) {
            std::fprintf(stderr, "snrplay: cannot present into the window\n");
            platform::Window::Destroy(window);
            return 1;
        }
        services->mInput.Initialize(window, w.mpFileJoin[game::DATA]);
    }
    w.LoadDebugLib();

    auto screen = std::make_unique<CDIBSnrBaseScreen>(nullptr);
    SnrScreenParam param{};
    CopyFixed(param.szScript, sizeof(param.szScript), o.script);
    if (!screen->Initialize(&param)) return 1;
    if (!screen->mpBuffer->Read(o.script.c_str())) {
        std::fprintf(stderr, "snrplay: cannot read scenario %s\n", o.script.c_str());
        return 1;
    }
    w.mpSaveData->SetSnrFileName(o.script.c_str());
    debugcompanion::OnSnrFileChange(o.script.c_str());

    CDIBImage frame;
    frame.Create(game::kClientWidth, game::kClientHeight);
    int status = 0;
    for (int n = 1;; ++n) {
        if (o.headless >= 0 && n > o.headless) break;
        uint32_t start = platform::NowMs();
        if (window) {
            platform::Message m;
            while (platform::MessageQueue::Instance().PeekOne(m)) platform::MessageQueue::Instance().Dispatch(m);
            if (g_closeRequested) break;
            services->mInput.Poll();
        } else {
            for (auto& k : services->mInput.mKey) k = CInput::KeyData{};
            if (o.clicks.count(n)) services->mInput.mKey[VK_LBUTTON].bPush = services->mInput.mKey[VK_LBUTTON].bDown = 1;
        }
        w.mpDirtyRgn->Flip();
        screen->Move(o.frameMs);
        w.mpDirtyRgn->MakeRgnData();
        if (window) {
            screen->Draw(w.mpDirtyRgn->mpImage);
            w.mpDirtyRgn->BltDC(presenter.get());
        } else {
            bool want = o.everyK > 0 && n % o.everyK == 0;
            for (auto& p : o.pngs)
                if (p.first == n) want = true;
            if (want) {
                screen->CopyImage(&frame);
                for (auto& p : o.pngs)
                    if (p.first == n && !WritePng(frame, p.second))
                        std::fprintf(stderr, "snrplay: cannot write %s\n", p.second.c_str());
                if (o.everyK > 0 && n % o.everyK == 0) {
                    char name[32];
                    std::snprintf(name, sizeof(name), "/frame%05d.png", n);
                    if (!WritePng(frame, o.everyDir + name))
                        std::fprintf(stderr, "snrplay: cannot write %s%s\n", o.everyDir.c_str(), name);
                }
            }
        }
        if (screen->IsHalted() || w.mbForceClose) {
            const bool ended = screen->mpBuffer && screen->mpBuffer->HasFile() && !screen->mpBuffer->IsFinish() &&
                               screen->mpBuffer->GetCmdID() == snr::kCmdEND;
            status = ended ? 0 : 3;
            if (o.headless >= 0) std::printf("snrplay: stopped in frame %d (%s)\n", n, ended ? "END" : "script error");
            break;
        }
        if (window) {
            uint32_t spent = platform::NowMs() - start;
            if (spent < uint32_t(o.frameMs)) platform::SleepMs(uint32_t(o.frameMs) - spent);
        }
    }
    screen.reset();
    w.ReleaseDebugLib();
    presenter.reset();
    if (window) platform::Window::Destroy(window);
    services.reset();
    return status;
}
