// Fuzzes the movie player: arbitrary bytes opened from memory, the sound going
// into a manual device, played for a bounded number of pictures in simulated
// time, each picture converted at a small scaled size and once at its own.
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/Clock.h"
#include "platform/MoviePlayer.h"
#include "platform/SoundDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static platform::SoundDevice* device = platform::SoundDevice::CreateManual(44100, 2).release();
    if (size == 0 || size > (1u << 20)) return 0;
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size]);
    if (!bytes) return 0;
    std::memcpy(bytes.get(), data, size);

    platform::FakeClock clock;
    platform::MovieOptions options;
    options.sound = device;
    options.clock = &clock;
    options.openTimeoutMs = 2000;
    auto player = platform::MoviePlayer::Open(platform::MovieSource::FromMemory(std::move(bytes), size), options);
    if (!player) return 0;
    player->Play(0);
    std::vector<uint32_t> small(64 * 48);
    std::vector<int16_t> mixed(2 * 1764);
    for (int i = 0; i < 12; ++i) {
        clock.Advance(40);
        if (!player->WaitForSound(1764, 1000)) break;
        device->Mix(mixed.data(), 1764);  // 40 ms
        if (!player->WaitUntilCurrent(1000)) break;
        const platform::MoviePlayer::PollResult r = player->Poll();
        if (r.newFrame) player->ConvertFrame(small.data(), 64, 48, 64 * 4);
        if (r.ended) break;
    }
    if (player->FrameIndex() >= 0) {
        std::vector<uint32_t> whole(size_t(player->Width()) * size_t(player->Height()));
        player->ConvertFrame(whole.data(), player->Width(), player->Height(), ptrdiff_t(player->Width()) * 4);
    }
    player->SetRate(2.0);
    player->Stop();
    return 0;
}
