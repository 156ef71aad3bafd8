// Fuzzes the Ogg Vorbis path of the players: the input is decoded whole by the
// effect player's decoder over our memory callbacks, and the sample is mixed;
// then the same with the page checksums made right.
#include <cstdint>
#include <memory>
#include <vector>

#include "media/CDSound.h"
#include "media/CSEBuffer.h"
#include "tests/fuzz/VorbisFuzz.h"

namespace {

void Decode(CDSound* sound, CSEBuffer* effects, const uint8_t* data, size_t size)
{
    std::unique_ptr<platform::SoundBuffer> sample = effects->OggDecode(data, uint32_t(size));
    if (sample) {
        sample->Play(false);
        int16_t out[2 * 2048];
        sound->mpDevice->Mix(out, 2048);
        // The same bytes decoded again into the buffer (the lost-buffer path).
        effects->OggDecodeForLost(data, uint32_t(size), sample.get());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CDSound* sound = [] {
        auto* ds = new CDSound;
        ds->InitializeWithDevice(nullptr, platform::SoundDevice::CreateManual(44100, 2), 44100, 2, 16);
        return ds;
    }();
    static CSEBuffer* effects = [] {
        auto* se = new CSEBuffer;
        se->Initialize(sound, nullptr);
        return se;
    }();
    if (size > (1u << 20)) return 0;
    Decode(sound, effects, data, size);
    std::vector<uint8_t> resummed;
    if (vorbis_fuzz::Resummed(data, size, resummed)) Decode(sound, effects, resummed.data(), resummed.size());
    return 0;
}
