// Fuzzes the scenario interpreter: the input is a compiled scenario file, run
// headless for at most kFrames frames with a clock that moves 1 ms a reading
// (so a frame runs at most about 30 commands) and key presses that follow a
// fixed pattern, over pictures and sounds made at start-up. The pages are drawn
// now and then. The run ends early when the interpreter halts (END or a
// script error).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/GameConst.h"
#include "core/KeyCodes.h"
#include "framework/CInput.h"
#include "graphics/CDIBImage.h"
#include "graphics/CSpriteCache.h"
#include "media/CBGMBuffer.h"
#include "media/CDSound.h"
#include "media/CSEBuffer.h"
#include "media/CVoiceBuffer.h"
#include "platform/Backends.h"
#include "platform/Clock.h"
#include "platform/FileIo.h"
#include "platform/MessageBox.h"
#include "resources/CFileJoin.h"
#include "scenario/CDIBSnrBaseScreen.h"
#include "scenario/CSaveData.h"
#include "scenario/CSnrBuffer.h"
#include "tests/fuzz/FuzzScratch.h"
#include "tests/fuzz/VorbisFuzz.h"
#include "tests/support/TestServices.h"
#include "tools/lib/Mgd.h"
#include "tools/lib/OggMake.h"

namespace {

constexpr int kFrames = 300;
// The sound device runs at 8000 Hz mono: a 30 ms frame is 240 frames of output.
constexpr uint32_t kDeviceRate = 8000;
constexpr uint32_t kFrameSamples = 240;

class StepClock : public platform::ClockSource {
public:
    uint32_t NowMs() override { return mNow++; }
    void SleepMs(uint32_t ms) override { mNow += ms; }
    void Reset() { mNow = 1000; }

private:
    uint32_t mNow = 1000;
};

// What lives for the whole process: the folders with the pictures and sounds the
// seeds name, the sound device and the players' sources, the drawing target.
struct World {
    std::string root;
    CDSound sound;
    CFileJoin bgmSource, seSource, voiceSource;
    CDIBImage target;

    World()
    {
        root = fuzz_scratch::Folder("interp");
        for (const char* folder : {"/MSD", "/MGD", "/BGM", "/SE", "/VOICE"}) platform::MakeDirectory(root + folder);
        Picture("BG_SKY", 80, 60, [](int x, int y) { return 0xFF000000u | uint32_t(x * 3) << 16 | uint32_t(y * 4); });
        Picture("BG_ROOM", 64, 48, [](int x, int y) { return 0xFF604020u + uint32_t((x ^ y) & 15); });
        Picture("BG_NIGHT", 40, 30, [](int, int) { return 0xFF101030u; });
        Picture("CHARA_A", 24, 40, [](int x, int y) { return uint32_t((x * 10) & 0xFF) << 24 | uint32_t(y * 6) << 8; });
        Picture("FLAKE", 6, 6, [](int x, int y) { return (x + y) % 3 ? 0xE0FFFFFFu : 0u; });
        for (const char* rule : {"RULE_DIAG", "RULE_RIPPLE", "SHAPE_STAR"})
            Picture(rule, 80, 60, [](int x, int y) { return 0xFF000000u | uint32_t((x * 3 + y) & 0xFF) * 0x010101u; });
        Tone("BGM/BGM01.OGG", 0.5);
        Tone("SE/SE01.OGG", 0.1);
        Tone("VOICE/VOICE01.OGG", 0.3);
        sound.InitializeWithDevice(nullptr, platform::SoundDevice::CreateManual(kDeviceRate, 1), 44100, 2, 16);
        const std::string folder = root + "/";
        bgmSource.Initialize(folder.c_str(), "BGM", ".OGG");
        seSource.Initialize(folder.c_str(), "SE", ".OGG");
        voiceSource.Initialize(folder.c_str(), "VOICE", ".OGG");
        target.Create(800, 600);
    }

    template <class Pixel>
    void Picture(const char* name, int w, int h, Pixel pixel)
    {
        keva_tools::MgdSource src;
        src.width = w;
        src.height = h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) src.pixels.push_back(pixel(x, y));
        std::vector<uint8_t> out;
        if (keva_tools::EncodeMgd(src, mgd::kCodecRaw, {}, 4, out))
            platform::WriteFileAtomic(root + "/MGD/" + name + ".MGD", out.data(), out.size());
    }

    void Tone(const char* file, double seconds)
    {
        const std::vector<uint8_t> ogg = oggmake::SineOgg(1, 8000, size_t(seconds * 8000), 440.0, 0.4);
        platform::WriteFileAtomic(root + "/" + file, ogg.data(), ogg.size());
    }
};

// One run's services, withdrawn again on the way out.
struct Run {
    World& world;
    StepClock clock;
    platform::FakeMessageBox boxes;
    platform::FakeScope fakes;
    keva_test::TestServices services;
    std::unique_ptr<CSaveData> save = std::make_unique<CSaveData>();
    CInput input;
    CFileJoin msd, mgd;
    CSpriteCache cache;
    CBGMBuffer bgm;
    CSEBuffer se;
    CVoiceBuffer voice;
    std::unique_ptr<CDIBSnrBaseScreen> screen;

    explicit Run(World& w, bool noneEffect) : world(w)
    {
        fakes.Use(clock).Use(boxes);
        const std::string folder = world.root + "/";
        msd.Initialize(folder.c_str(), "MSD", ".MSD");
        mgd.Initialize(folder.c_str(), "MGD", ".MGD");
        cache.Initialize(&mgd);
        bgm.Initialize(&world.sound, &world.bgmSource);
        se.Initialize(&world.sound, &world.seSource);
        voice.Initialize(&world.sound, &world.voiceSource);
        services.mpSaveData = save.get();
        services.mpInput = &input;
        services.mpSpriteCache = &cache;
        services.mpFileJoin[game::MSD] = &msd;
        services.mpFileJoin[game::MGD] = &mgd;
        services.mpBGMBuffer = &bgm;
        services.mpSEBuffer = &se;
        services.mpVoiceBuffer = &voice;
        services.mbNoneEffect = noneEffect ? 1 : 0;
    }
    ~Run()
    {
        screen.reset();
        bgm.Release();
        voice.Release();
        se.Release();
        cache.Release();
        // The members go before the services: nothing may reach them on the way.
        InstallServices(nullptr);
        fakes.Restore();
    }

    // The keys of frame `f`: a pattern that ends the waits now and then.
    void Keys(int f, uint32_t seed)
    {
        for (auto& k : input.mKey) k = CInput::KeyData{};
        auto press = [&](uint8_t key) { input.mKey[key].bPush = input.mKey[key].bDown = input.mKey[key].bTrigger = 1; };
        const uint32_t t = uint32_t(f) + seed;
        if (t % 7 == 0) press(VK_LBUTTON);
        if (t % 11 == 0) press(VK_RETURN);
        if (t % 13 == 0) press(VK_RBUTTON);
        if (t % 29 == 0) press(VK_ESCAPE);
        if (t % 17 == 0) press(VK_SPACE);
        if ((t / 40) % 4 == 1) input.mKey[VK_CONTROL].bDown = 1;
        input.mnMouseX = int32_t((t * 37) % 820) - 10;
        input.mnMouseY = int32_t((t * 53) % 620) - 10;
    }

    void Frame(int f, uint32_t seed)
    {
        int16_t out[kFrameSamples];
        world.sound.mpDevice->Mix(out, kFrameSamples);
        bgm.WaitStreamIdle(5000);
        voice.WaitStreamIdle(5000);
        se.Move(30);
        bgm.Move(30);
        voice.Move(30);
        Keys(f, seed);
        screen->Move(30);
        if (f % 64 == 0) screen->Draw(&world.target);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    if (size > (1u << 18)) return 0;
    if (!platform::WriteFileAtomic(world.root + "/MSD/TEST.MSD", data, size)) return 0;
    uint32_t seed = uint32_t(size);
    for (size_t i = 0; i < size && i < 16; ++i) seed = seed * 31u + data[i];

    Run run(world, (seed & 8) != 0);
    run.screen = std::make_unique<CDIBSnrBaseScreen>(nullptr);
    SnrScreenParam param{};
    if (!run.screen->Initialize(&param) || !run.screen->mpBuffer->Read("TEST")) return 0;
    for (int f = 0; f < kFrames && !run.screen->IsHalted(); ++f) run.Frame(f, seed);
    run.screen->Draw(&world.target);
    return 0;
}
