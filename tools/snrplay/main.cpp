// snrplay: plays one compiled scenario on the game's scenario screen.
//
//   snrplay [options] SCRIPT        (options and exit status: kUsage, or --help)
//
// SCRIPT is a scenario name in the game's MSD source ("START" finds START.MSD).
// The game's "Novel.ini" settings apply, and the music, voice and effect
// players are made as the main window makes them. Headless, they play into a
// mixer pulled once a frame by the frame time (simulated time, no audio
// hardware), and --wav keeps what it mixed.
// The scenario screen runs in the screen flow with its message window, the
// choice screen, the confirmation dialog and the options; screens the game
// does not have yet do nothing for their buttons, and the scenario's way back
// to the title ends the run.
// In a window the program runs until the script ends, fails or the window is
// closed. Headless, END must come within the frames given: a script still
// running after them is a failure (a stuck script must not pass for a good one).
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
#include "media/CDSound.h"
#include "platform/Backends.h"
#include "platform/Clock.h"
#include "platform/FileIo.h"
#include "platform/MessageQueue.h"
#include "platform/Presenter.h"
#include "platform/SoundDevice.h"
#include "platform/Window.h"
#include "platform/ByteStream.h"
#include "resources/CFileJoin.h"
#include "framework/CDIBBaseScreen.h"
#include "framework/CInput.h"
#include "game/CDIBSnrScreen.h"
#include "game/ScreenOpeners.h"
#include "scenario/CSaveData.h"
#include "shell/AppMain.h"
#include "shell/CMainWindow.h"
#include "shell/CRootFlow.h"
#include "core/DebugCompanion.h"
#include "core/GameConst.h"
#include "core/InstallPath.h"
#include "core/Random.h"
#include "core/Trace.h"
#include "tools/lib/OggMake.h"

namespace {

struct Options {
    std::string game = ".";
    std::string script;
    int headless = -1;  // frames; -1: window
    std::vector<std::pair<int, std::string>> pngs;
    int everyK = 0;
    std::string everyDir;
    std::string pngEnd;
    std::string wav;
    int frameMs = 30;
    bool noneEffect = false;
    std::set<int> clicks;
    int clickEvery = 0;
    std::vector<std::pair<int, int>> clickPoints;
    std::vector<std::pair<int, uint8_t>> keys;
};

constexpr const char* kUsage =
    "usage: snrplay [--game DIR] [--headless N] [--png FRAME:FILE]... [--png-every K:DIR]\n"
    "               [--png-end FILE] [--wav FILE] [--frame-ms MS] [--none-effect] [--click F]...\n"
    "               [--click-every K[:X,Y[;X,Y]...]] [--key F:NAME]... SCRIPT\n"
    "Plays one compiled scenario of a game folder (\"START\" finds MSD/START.MSD).\n"
    "  --game DIR         the game folder (default: the current folder)\n"
    "  --headless N       no window; at most N frames, and END must come within them\n"
    "  --png F:FILE       (headless) write frame F (from 1) as a PNG; repeatable\n"
    "  --png-every K:DIR  (headless) write every K-th frame as DIR/frameNNNNN.png\n"
    "  --png-end FILE     (headless) write the last frame as a PNG\n"
    "  --wav FILE         (headless) write the sound of the run as a WAV file\n"
    "  --frame-ms MS      frame time in ms (default 30)\n"
    "  --none-effect      transitions and waits end at once\n"
    "  --click F          (headless) a left click in frame F (let go in F + 1); repeatable\n"
    "  --click-every K    (headless) a left click in every K-th frame\n"
    "  --click-every K:X,Y;X,Y...\n"
    "                     (headless) every K-th frame (K >= 3) the mouse moves to the next\n"
    "                     point of the list, in turn, and clicks there in the two frames after\n"
    "  --key F:NAME       (headless) a key pressed in frame F: RETURN, ESCAPE, SPACE,\n"
    "                     RBUTTON, CONTROL (held that frame); repeatable\n"
    "Exit status: 0 END reached (or the window closed), 1 cannot start, 2 bad options,\n"
    "3 script error, 4 no END within the headless frames.\n";

int Usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

bool ParseOptions(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (a == "--game") o.game = value();
        else if (a == "--wav") o.wav = value();
        else if (a == "--png-end") o.pngEnd = value();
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
        else if (a == "--click-every") {
            // K, or K:X,Y;X,Y...
            const std::string v = value();
            const size_t colon = v.find(':');
            o.clickEvery = std::atoi(v.substr(0, colon).c_str());
            if (o.clickEvery <= 0) return false;
            if (colon != std::string::npos) {
                if (o.clickEvery < 3) return false;
                std::string rest = v.substr(colon + 1);
                while (!rest.empty()) {
                    const size_t semi = rest.find(';');
                    const std::string point = rest.substr(0, semi);
                    const size_t comma = point.find(',');
                    if (comma == std::string::npos) return false;
                    o.clickPoints.emplace_back(std::atoi(point.substr(0, comma).c_str()),
                                               std::atoi(point.substr(comma + 1).c_str()));
                    rest = semi == std::string::npos ? std::string() : rest.substr(semi + 1);
                }
            }
        } else if (a == "--key") {
            const std::string v = value();
            const size_t colon = v.find(':');
            if (colon == std::string::npos) return false;
            const std::string name = v.substr(colon + 1);
            uint8_t key = 0;
            if (name == "RETURN") key = VK_RETURN;
            else if (name == "ESCAPE") key = VK_ESCAPE;
            else if (name == "SPACE") key = VK_SPACE;
            else if (name == "RBUTTON") key = VK_RBUTTON;
            else if (name == "CONTROL") key = VK_CONTROL;
            else return false;
            o.keys.emplace_back(std::atoi(v.substr(0, colon).c_str()), key);
        }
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

// Set by PlayWindowProc during message dispatch and tested by the main loop right after the queue
// is drained.
bool g_closeRequested = false;

// WM_CLOSE is only recorded and not passed on, so the window stays alive until main has released
// the screen and the presenter that use it.
intptr_t PlayWindowProc(platform::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (message == platform::WM_CLOSE) {
        g_closeRequested = true;
        return 0;
    }
    return platform::DefaultWindowProcedure(window, message, wParam, lParam);
}

// The main window as the interpreter sees it; the frame's player step is the
// main window's own.
class PlayWindow : public CMainWindow {
public:
    using CMainWindow::MovePlayers;
};

// The services the interpreter reaches through the main window, made as the
// main window makes them.
class PlayServices {
public:
    bool Open(const std::string& gameDir, bool headless)
    {
        std::string base = gameDir;
        if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
        SetInstallPath(base);
        gpMainWindow = &mWindow;
        mWindow.ReadSystemIni();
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
        mWindow.mpSpriteCache->Initialize(mWindow.mpFileJoin[game::MGD], mWindow.mpMovieMaker.get());
        mWindow.mpDirtyRgn = new CDIBDirtyRgn();
        if (!mWindow.mpDirtyRgn->Initialize()) return false;
        mWindow.mpInput = &mInput;
        // Headless, the mixer is pulled once a frame instead of by the system's audio.
        auto device = headless ? platform::SoundDevice::CreateManual(kRate, kChannels) : nullptr;
        if (!mWindow.CreateSoundPlayers(std::move(device))) {
            std::fprintf(stderr, "snrplay: cannot make the sound players\n");
            return false;
        }
        return true;
    }
    // Headless: mixes one frame's sound (kept when a WAV is asked for).
    void MixFrame(int frameMs, bool keep)
    {
        CDSound* sound = mWindow.mpDSound;
        if (!sound || !sound->mpDevice || !sound->mpDevice->IsManual()) return;
        mCarry += uint64_t(frameMs) * kRate;
        const uint32_t frames = uint32_t(mCarry / 1000);
        mCarry %= 1000;
        mChunk.resize(size_t(frames) * kChannels);
        sound->mpDevice->Mix(mChunk.data(), frames);
        if (keep) mPcm.samples.insert(mPcm.samples.end(), mChunk.begin(), mChunk.end());
    }
    bool WriteWav(const std::string& path) const
    {
        const std::vector<uint8_t> bytes = oggmake::WavBytes(mPcm);
        return platform::WriteFileAtomic(path, bytes.data(), bytes.size());
    }
    ~PlayServices()
    {
        delete mWindow.mpDirtyRgn;
        mWindow.mpDirtyRgn = nullptr;
        mWindow.mpInput = nullptr;
        // The players, the cache and the sources go with the main window's own tear-down.
    }

    static constexpr uint32_t kRate = 44100;
    static constexpr uint16_t kChannels = 2;
    PlayWindow mWindow;
    CInput mInput;
    uint64_t mCarry = 0;
    std::vector<int16_t> mChunk;
    oggmake::Pcm mPcm{kChannels, kRate, {}};
};

bool WantsHelp(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    return false;
}

}  // namespace

namespace {

// Headless runs keep time by the frames alone, so a run is the same on every
// machine and under every build: the clock moves 1 ms every 64 reads, which
// still ends a frame's command run whose script never waits.
class HeadlessClock : public platform::ClockSource {
public:
    uint32_t NowMs() override { return uint32_t(++mReads / 64); }
    void SleepMs(uint32_t ms) override { mReads += uint64_t(ms) * 64; }

private:
    uint64_t mReads = 0;
};

// The flow of the run: the script named on the command line is the one that
// must be readable, not the game's first scene.
class PlayFlow : public CRootFlow {
protected:
    bool CheckStartScenario() override { return true; }
};

// What stands for the title: the scenario has ended when it is current. Black.
class EndScreen : public CDIBBaseScreen {
public:
    EndScreen() : CDIBBaseScreen(nullptr) {}
};

// The headless input of frame n: the keys of the frame, the scripted clicks.
void ScriptInput(const Options& o, int n, CInput& input)
{
    for (auto& k : input.mKey) k = CInput::KeyData{};
    input.mbMouseActive = 0;
    auto press = [&input](uint8_t key) {
        CInput::KeyData& k = input.mKey[key];
        k.bPush = k.bDown = k.bTrigger = 1;
    };
    auto release = [&input](uint8_t key) { input.mKey[key].bRelease = 1; };
    for (const auto& [frame, key] : o.keys)
        if (frame == n) press(key);
    if (o.clicks.count(n)) press(VK_LBUTTON);
    if (o.clicks.count(n - 1)) release(VK_LBUTTON);
    if (o.clickEvery <= 0) return;
    const int phase = n % o.clickEvery;
    if (o.clickPoints.empty()) {
        if (phase == 0) press(VK_LBUTTON);
        if (phase == 1 && n > 1) release(VK_LBUTTON);
        return;
    }
    // Move, press, let go: a click that a button takes.
    const auto& point = o.clickPoints[size_t(n / o.clickEvery) % o.clickPoints.size()];
    if (phase == 0) {
        input.mnInputMode = 1;
        input.mnMouseX = point.first;
        input.mnMouseY = point.second;
        input.mbMouseActive = 1;
    } else if (phase == 1) {
        press(VK_LBUTTON);
    } else if (phase == 2) {
        release(VK_LBUTTON);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (WantsHelp(argc, argv)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    Options o;
    if (!ParseOptions(argc, argv, o)) return Usage();
    const bool headless = o.headless >= 0;
    if ((!o.wav.empty() || !o.pngEnd.empty()) && !headless) {
        std::fprintf(stderr, "snrplay: --wav and --png-end need --headless\n");
        return Usage();
    }
    TraceInit();
    keva::SeedRandom(1);
    HeadlessClock headlessClock;
    platform::FakeScope fakes;
    if (headless) fakes.Use(headlessClock);

    auto services = std::make_unique<PlayServices>();
    if (!services->Open(o.game, headless)) return 1;
    CMainWindow& w = services->mWindow;
    if (o.noneEffect) w.mbNoneEffect = 1;

    platform::Window* window = nullptr;
    std::unique_ptr<platform::Presenter> presenter;
    if (!headless) {
        if (!platform::RequireDisplay("snrplay")) return 1;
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

    // The screens' layouts from the game's definition files, as at its start.
    SetupGameScreens();
    // The screen flow with the scenario screen, as the main window starts its
    // first screen; leaving for the title brings the end screen in.
    EndScreen* end = nullptr;
    GetScreenMakers().title = [&end](int32_t) -> CDIBBaseScreen* {
        auto* screen = new EndScreen();
        if (!screen->Initialize()) {
            delete screen;
            return nullptr;
        }
        end = screen;
        return screen;
    };
    auto* flow = new PlayFlow();
    w.mpRootFlow = flow;
    if (!flow->Initialize()) return 1;
    CDIBSnrScreen* screen = CDIBSnrScreen::MakeNewGame(o.script, "");
    if (!screen) {
        std::fprintf(stderr, "snrplay: cannot start scenario %s\n", o.script.c_str());
        return 1;
    }
    OVPARAM first;
    first.Clear();
    first.nEffect = OV_BLT;
    first.time.nTime = 1;
    flow->ChangeScreen(&first, nullptr, nullptr, screen, false);

    CDIBImage* present = w.mpDirtyRgn->mpImage;
    int status = 0;
    for (int n = 1;; ++n) {
        if (headless && n > o.headless) {
            std::fprintf(stderr, "snrplay: no END within %d frames\n", o.headless);
            status = 4;
            break;
        }
        uint32_t start = platform::NowMs();
        if (window) {
            platform::Message m;
            while (platform::MessageQueue::Instance().PeekOne(m)) platform::MessageQueue::Instance().Dispatch(m);
            if (g_closeRequested) break;
            services->mInput.Poll();
        } else {
            ScriptInput(o, n, services->mInput);
        }
        w.mpDirtyRgn->Flip();
        services->mWindow.MovePlayers(o.frameMs);
        flow->Move(o.frameMs);
        w.mpDirtyRgn->MakeRgnData();
        flow->Draw(present);
        if (window) {
            w.mpDirtyRgn->BltDC(presenter.get());
        } else {
            services->MixFrame(o.frameMs, !o.wav.empty());
            for (auto& p : o.pngs)
                if (p.first == n && !WritePng(*present, p.second))
                    std::fprintf(stderr, "snrplay: cannot write %s\n", p.second.c_str());
            if (o.everyK > 0 && n % o.everyK == 0) {
                char name[32];
                std::snprintf(name, sizeof(name), "/frame%05d.png", n);
                if (!WritePng(*present, o.everyDir + name))
                    std::fprintf(stderr, "snrplay: cannot write %s%s\n", o.everyDir.c_str(), name);
            }
        }
        const bool ended = end && flow->GetCurrentScreen() == end && !flow->IsChanging();
        if (ended || w.mbForceClose) {
            status = ended ? 0 : 3;
            if (headless) std::printf("snrplay: stopped in frame %d (%s)\n", n, ended ? "END" : "script error");
            break;
        }
        if (window) {
            uint32_t spent = platform::NowMs() - start;
            if (spent < uint32_t(o.frameMs)) platform::SleepMs(uint32_t(o.frameMs) - spent);
        }
    }
    if (!o.pngEnd.empty() && !WritePng(*present, o.pngEnd)) {
        std::fprintf(stderr, "snrplay: cannot write %s\n", o.pngEnd.c_str());
        if (status == 0) status = 1;
    }
    if (!o.wav.empty() && !services->WriteWav(o.wav)) {
        std::fprintf(stderr, "snrplay: cannot write %s\n", o.wav.c_str());
        if (status == 0) status = 1;
    }
    // The screens go before the players they use.
    w.mpRootFlow = nullptr;
    delete flow;
    GetScreenMakers().title = nullptr;
    w.ReleaseDebugLib();
    presenter.reset();
    if (window) platform::Window::Destroy(window);
    services.reset();
    return status;
}
