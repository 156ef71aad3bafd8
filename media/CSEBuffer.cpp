/*
 * Plays sound effects decoded whole into memory, through a fixed set of channels that share the
 * decoded samples. Read finds or decodes a sample, duplicates its buffer into a free channel and
 * returns a handle, which Play, Stop and Free then take. Each sample counts the channels using it;
 * Free only lowers that count, and Move later drops samples nobody uses. Move must be called
 * regularly, since it also runs the fades, notices sounds that have ended and frees the auto-free
 * channels. While paused it does nothing, so fades and collection stand still.
 */
#include "media/CSEBuffer.h"

#include <algorithm>
#include <cstring>

#include "media/CDSound.h"
#include "media/OggMemory.h"
#include "media/PlayerSteps.h"
#include "media/VolumeTable.h"
#include "resources/CFileJoin.h"
#include "core/SjisText.h"
#include "core/Trace.h"

namespace {

using platform::SoundBuffer;

// Same length and equal ignoring the case of single-byte letters.
bool SameNameNoCase(const char* a, const char* b)
{
    return sjis::CompareNameNoCase(a, b) == 0;
}

}  // namespace

CSEBuffer::CSEBuffer() = default;

CSEBuffer::~CSEBuffer()
{
    Release();
}

bool CSEBuffer::Initialize(CDSound* device, CFileJoin* source)
{
    TRACE("CSEBuffer::Initialize");
    // Release must run first, while the old buffers are still held; the loops below then clear the
    // names, counts and fades it leaves behind.
    Release();
    mpDSound = device;
    mpFileJoin = source;
    for (auto& s : mSample) s = Sample{};
    for (auto& c : mChannel) c = Channel{};
    mbMute = 0;
    mnVolume = 255;
    mnCollectTime = 0;
    mbPause = 0;
    mnPauseCount = 0;
    return true;
}

// Handles are the channel index plus one, so 0 can mean failure: handle 1 is mChannel[0]. A slot
// without a buffer counts as free and gives null, which is how the public calls ignore a handle
// that was freed.
CSEBuffer::Channel* CSEBuffer::GetChannel(int32_t handle)
{
    if (handle <= 0 || handle > kSlots || !mChannel[handle - 1].pBuffer) return nullptr;
    return &mChannel[handle - 1];
}

const CSEBuffer::Channel* CSEBuffer::GetChannel(int32_t handle) const
{
    if (handle <= 0 || handle > kSlots || !mChannel[handle - 1].pBuffer) return nullptr;
    return &mChannel[handle - 1];
}

// Scales the channel's volume by the master volume, both 0 to 255, before the table lookup: master
// 128 and channel 63 give 128 * 63 / 255 = 31. The channel must hold a buffer.
void CSEBuffer::ApplyVolume(Channel& c)
{
    const int64_t index = int64_t(mbMute ? 0 : mnVolume) * c.nVolume / 255;
    c.pBuffer->SetVolume(VolumeToAttenuation(index));
}

void CSEBuffer::UpdateVolume()
{
    TRACE("CSEBuffer::UpdateVolume");
    for (auto& c : mChannel) {
        if (c.pBuffer) ApplyVolume(c);
    }
}

void CSEBuffer::SetMute(bool mute)
{
    TRACE("CSEBuffer::SetMute");
    mbMute = mute ? 1 : 0;
    UpdateVolume();
}

void CSEBuffer::SetVolume(int32_t volume)
{
    TRACE("CSEBuffer::SetVolume");
    mnVolume = std::clamp(volume, 0, 255);
    UpdateVolume();
}

// Fills the whole buffer from the decoder's current position. A stream that ends early leaves the
// rest silent and still counts as success; a negative result also silences the rest but returns
// false. The buffer is unlocked either way.
bool CSEBuffer::DecodeInto(OggDecoder& decoder, SoundBuffer* buffer)
{
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0;
    uint32_t n2 = 0;
    if (!buffer->Lock(0, 0, &p1, &n1, &p2, &n2, true)) return false;
    auto* out = static_cast<uint8_t*>(p1);
    uint32_t left = n1;
    bool ok = true;
    while (left > 0) {
        const long got = decoder.Read(out, left);
        if (got <= 0) {
            std::memset(out, 0, left);
            ok = got == 0;
            break;
        }
        out += got;
        left -= uint32_t(got);
    }
    buffer->Unlock();
    return ok;
}

std::unique_ptr<SoundBuffer> CSEBuffer::OggDecode(const uint8_t* data, uint32_t size)
{
    TRACE("CSEBuffer::OggDecode");
    if (!oggmem::HasOggMagic(data, size) || !mpDSound) return nullptr;
    OggDecoder dec;
    if (!dec.Open(data, size)) return nullptr;
    const int channels = dec.Channels();
    if (channels < 1 || channels > 2) return nullptr;
    const platform::SoundFormat format{uint16_t(channels), dec.Rate(), 16};
    // The buffer is sized from this length before anything is decoded: one second of 44.1 kHz
    // stereo is 44100 frames of 4 bytes, 176400 bytes.
    const int64_t frames = dec.PcmFrames();
    // A length claimed by damaged data must not reserve gigabytes: an effect of
    // more than kMaxSampleBytes (six minutes of 44.1 kHz stereo) is refused.
    if (frames <= 0 || uint64_t(frames) * format.BlockAlign() > kMaxSampleBytes) return nullptr;
    std::unique_ptr<SoundBuffer> buffer;
    if (!mpDSound->MakeSoundBuffer(buffer, format, uint32_t(frames) * format.BlockAlign())) return nullptr;
    if (!DecodeInto(dec, buffer.get())) return nullptr;
    return buffer;
}

bool CSEBuffer::OggDecodeForLost(const uint8_t* data, uint32_t size, SoundBuffer* buffer)
{
    TRACE("CSEBuffer::OggDecodeForLost");
    if (!oggmem::HasOggMagic(data, size) || !buffer) return false;
    OggDecoder dec;
    if (!dec.Open(data, size)) return false;
    return DecodeInto(dec, buffer);
}

int32_t CSEBuffer::Read(const char* name)
{
    TRACE("CSEBuffer::Read");
    if (!mpDSound || !mpDSound->mpDevice || !name) return 0;
    // The channel is looked for first, so that no file is read or decoded when all of them are
    // taken.
    int ch = -1;
    for (int i = 0; i < kSlots && ch < 0; ++i) {
        if (!mChannel[i].pBuffer) ch = i;
    }
    if (ch < 0) return 0;
    // A name longer than the field is kept cut; it never matches its own cut form
    // (the lengths differ), so such a name is decoded again instead of sharing.
    int s = -1;
    for (int i = 0; i < kSlots && s < 0; ++i) {
        if (mSample[i].pBuffer && SameNameNoCase(mSample[i].szName, name)) s = i;
    }
    if (s < 0) {
        for (int i = 0; i < kSlots && s < 0; ++i) {
            if (!mSample[i].pBuffer) s = i;
        }
        if (s < 0) return 0;
        std::unique_ptr<uint8_t[]> block;
        uint32_t size = 0;
        if (!oggmem::ReadWholeEntry(mpFileJoin, name, block, size)) return 0;
        auto buffer = OggDecode(block.get(), size);
        if (!buffer) return 0;
        Sample& sample = mSample[s];
        sample.pBuffer = std::move(buffer);
        // The count starts at 0 and rises only once a channel really has its duplicate. If the
        // duplication below fails, the sample stays cached with no user until Move collects it or
        // another Read shares it.
        sample.nRef = 0;
        playersteps::StoreName(sample.szName, kNameSize, name);
    }
    Channel& c = mChannel[ch];
    c = Channel{};
    c.pBuffer = mpDSound->mpDevice->DuplicateBuffer(*mSample[s].pBuffer);
    if (!c.pBuffer) return 0;
    mSample[s].nRef += 1;
    c.nSample = s;
    return ch + 1;
}

bool CSEBuffer::Play(int32_t handle, uint32_t fadeIn, bool loop)
{
    TRACE("CSEBuffer::Play");
    Channel* c = GetChannel(handle);
    if (!c) return false;
    // Stopped first so that a playing channel starts again from the beginning. The volume is
    // applied before the start, so a fade-in begins silent instead of with a burst at the old
    // level.
    c->pBuffer->Stop();
    if (fadeIn > 0) {
        c->nFadeMode = 1;
        c->nFadeTime = fadeIn;
        c->nVolume = 0;
    } else {
        c->nFadeMode = 0;
        c->nFadeTime = 0;
        c->nVolume = 255;
    }
    c->nFadeElapsed = 0;
    c->bPlay = 1;
    c->bAutoFree = 0;
    c->bLoop = loop ? 1 : 0;
    ApplyVolume(*c);
    c->pBuffer->SetCurrentPosition(0);
    if (mbPause) {
        // Dropped: the resume will not start it either.
        c->nSaveStatus = c->pBuffer->GetStatus();
        return true;
    }
    c->pBuffer->Play(loop);
    return true;
}

int32_t CSEBuffer::PlayAutoFree(const char* name, uint32_t fadeIn)
{
    TRACE("CSEBuffer::PlayAutoFree");
    const int32_t h = Read(name);
    if (h == 0) return 0;
    Play(h, fadeIn, false);
    // Set after Play, which clears the flag. When the player is paused the sound is dropped, and
    // the first Move after the resume finds it not playing and frees the channel.
    mChannel[h - 1].bAutoFree = 1;
    return h;
}

void CSEBuffer::Stop(int32_t handle, uint32_t fadeOut)
{
    TRACE("CSEBuffer::Stop");
    Channel* c = GetChannel(handle);
    if (!c) return;
    // A fade-out is only noted here; Move lowers the volume and calls Stop again with 0 when the
    // time is up. The channel and its handle stay valid after a stop, until Free.
    if (fadeOut > 0) {
        c->nFadeMode = 2;
        c->nFadeTime = fadeOut;
        c->nFadeElapsed = 0;
        return;
    }
    c->nFadeMode = 0;
    c->nFadeTime = 0;
    c->nFadeElapsed = 0;
    c->pBuffer->Stop();
}

void CSEBuffer::Free(int32_t handle)
{
    TRACE("CSEBuffer::Free");
    Channel* c = GetChannel(handle);
    if (!c) return;
    // Must come before the channel is cleared, which would lose nSample. The decoded sample stays
    // for a later Read of the same name. Callers must forget the handle, because Read gives the
    // slot's number out again.
    mSample[c->nSample].nRef -= 1;
    *c = Channel{};
}

bool CSEBuffer::IsPlay(int32_t handle) const
{
    const Channel* c = GetChannel(handle);
    return c && mpDSound && c->bPlay;
}

int32_t CSEBuffer::GetFadeMode(int32_t handle) const
{
    const Channel* c = GetChannel(handle);
    return c ? c->nFadeMode : 0;
}

void CSEBuffer::Move(uint32_t ms)
{
    TRACE("CSEBuffer::Move");
    if (!mpDSound || mbPause) return;
    bool fading = false;
    for (int i = 0; i < kSlots; ++i) {
        Channel& c = mChannel[i];
        if (!c.pBuffer) continue;
        // This is where the end of a sound is noticed, whether it ran out or was stopped. A
        // channel without bAutoFree keeps its buffer and can be played again; one with it loses
        // the buffer here, so the rest of the loop body must be skipped.
        if (!(c.pBuffer->GetStatus() & SoundBuffer::kStatusPlaying)) {
            c.bPlay = 0;
            if (c.bAutoFree) Free(i + 1);
            continue;
        }
        playersteps::SkipFade(c.bFadeSkip, c.nFadeElapsed, c.nFadeTime);
        if (c.nFadeMode == 1 || c.nFadeMode == 2) {
            fading = true;
            // In 64 bits: elapsed × 255 passes 32 bits once a fade has run 4.7 hours.
            const int32_t faded = c.nFadeTime ? int32_t(uint64_t(c.nFadeElapsed) * 255 / c.nFadeTime) : 255;
            // With a fade of 1000 ms and 250 ms elapsed, faded is 250 * 255 / 1000 = 63: a fade-in
            // is at 63, a fade-out at 192. A fade time of 0 counts as complete.
            c.nVolume = c.nFadeMode == 1 ? faded : 255 - faded;
            if (playersteps::AdvanceFade(c.nFadeMode, c.nFadeElapsed, c.nFadeTime, ms)) Stop(i + 1, 0);
        }
    }
    // Fades only changed nVolume above; one pass here hands the new levels to the buffers.
    if (fading) UpdateVolume();
    // Collection waits for kCollectMs to pass, so an effect used again soon after Free need not be
    // decoded again.
    if (mnCollectTime > kCollectMs) {
        for (auto& s : mSample) {
            if (s.pBuffer && s.nRef <= 0) s = Sample{};
        }
        mnCollectTime = 0;
    } else {
        mnCollectTime += ms;
    }
}

void CSEBuffer::SetPause(bool pause)
{
    TRACE("CSEBuffer::SetPause");
    if (!playersteps::CountPause(mnPauseCount, mbPause, pause)) return;
    if (pause) {
        for (auto& c : mChannel) {
            if (!c.pBuffer) continue;
            // Read before Stop, since afterwards every channel would look stopped and none would
            // resume.
            c.nSaveStatus = c.pBuffer->GetStatus();
            c.pBuffer->Stop();
        }
        return;
    }
    // Lost samples are restored and decoded again from their files before any channel starts. One
    // whose file cannot be read is skipped, and the others still resume.
    for (auto& s : mSample) {
        if (!s.pBuffer || !(s.pBuffer->GetStatus() & SoundBuffer::kStatusBufferLost)) continue;
        s.pBuffer->Restore();
        std::unique_ptr<uint8_t[]> block;
        uint32_t size = 0;
        if (!oggmem::ReadWholeEntry(mpFileJoin, s.szName, block, size)) continue;
        OggDecodeForLost(block.get(), size, s.pBuffer.get());
    }
    for (auto& c : mChannel) {
        if (!c.pBuffer) continue;
        if (c.pBuffer->GetStatus() & SoundBuffer::kStatusBufferLost) c.pBuffer->Restore();
        // Only channels that were sounding when the pause began start again, from where they
        // stopped, as the position is not reset.
        if ((c.nSaveStatus & SoundBuffer::kStatusPlaying) && c.bPlay) {
            ApplyVolume(c);
            c.pBuffer->Play(c.bLoop != 0);
        }
    }
}

// Channels go first, then the samples they were duplicated from. The reference counts are left as
// they are: a slot without a buffer is free, and Read sets the count to 0 when it fills one.
void CSEBuffer::Release()
{
    TRACE("CSEBuffer::Release");
    for (auto& c : mChannel) {
        if (!c.pBuffer) continue;
        c.nFadeMode = 0;
        c.pBuffer->Stop();
        c.pBuffer.reset();
    }
    for (auto& s : mSample) s.pBuffer.reset();
}
