#include "media/CBGMBuffer.h"

#include <algorithm>
#include <cstring>

#include "media/CDSound.h"
#include "media/PlayerSteps.h"
#include "resources/CFileJoin.h"
#include "core/SjisText.h"
#include "core/Trace.h"

// Set by the main window from the settings file.
bool gbBGMSmallVolume = false;

namespace {

// Copies a name into a field of kNameSize bytes, cut at its last '.'.
void StoreNameWithoutExtension(char* field, const char* name)
{
    playersteps::StoreName(field, CBGMBuffer::kNameSize, name);
    if (char* dot = std::strrchr(field, '.')) *dot = '\0';
}

}  // namespace

CBGMBuffer::CBGMBuffer() = default;

CBGMBuffer::~CBGMBuffer()
{
    Release();
}

bool CBGMBuffer::CmpFName(const char* a, const char* b)
{
    TRACE("CBGMBuffer::CmpFName");
    char wa[kNameSize];
    char wb[kNameSize];
    StoreNameWithoutExtension(wa, a);
    StoreNameWithoutExtension(wb, b);
    return sjis::CompareNameNoCase(wa, wb) == 0;
}

bool CBGMBuffer::Initialize(CDSound* device, CFileJoin* source)
{
    TRACE("CBGMBuffer::Initialize");
    Release();  // also closes the decoder and frees the track
    mnSmallVolume = 255;
    return StartStream(device, source, [this] { StreamThread(this); });
}

bool CBGMBuffer::Cache(const char* name)
{
    TRACE("CBGMBuffer::Cache");
    mpCache.reset();
    mnCacheSize = 0;
    mszCacheName[0] = '\0';
    uint32_t size = 0;
    if (!oggmem::ReadWholeEntry(mpFileJoin, name, mpCache, size)) return false;
    mnCacheSize = int32_t(size);
    playersteps::StoreName(mszCacheName, sizeof mszCacheName, name);
    return true;
}

bool CBGMBuffer::Read(const char* name)
{
    TRACE("CBGMBuffer::Read");
    if (!mpDSound || !mpDSound->mpDevice || !name) return false;
    // The mixer stops a buffer at once, so no settling time is needed after Stop.
    Stop(0);
    StreamClose();

    std::unique_ptr<uint8_t[]> block;
    uint32_t size = 0;
    if (mpCache && CmpFName(name, mszCacheName)) {
        block = std::move(mpCache);
        size = uint32_t(mnCacheSize);
        mnCacheSize = 0;
        mszCacheName[0] = '\0';
    } else if (!oggmem::ReadWholeEntry(mpFileJoin, name, block, size)) {
        return false;
    }

    auto guard = LockDecoder();
    if (!OpenStream(std::move(block), size, kBufferMs)) return false;
    CDSound::SoundBufferFillZero(mpBuffer.get());
    StoreNameWithoutExtension(mszName, name);
    mpCache.reset();
    mnCacheSize = 0;
    mszCacheName[0] = '\0';
    return true;
}

// A looping track that gives no sample between two rewinds holds none: it
// ends as a one-shot track would, instead of rewinding for ever.
bool CBGMBuffer::OggDecode(uint8_t* destination, uint32_t bytes)
{
    bool rewound = false;  // no sample since the last rewind
    while (bytes > 0) {
        const long got = mSource.mDecoder.Read(destination, bytes);
        if (got > 0) {
            destination += got;
            bytes -= uint32_t(got);
            rewound = false;
        } else if (got == 0 && mbLoop && !rewound) {
            if (!mSource.mDecoder.Rewind()) {
                std::memset(destination, 0, bytes);
                mbEnd = 1;
                return false;
            }
            rewound = true;
        } else {
            std::memset(destination, 0, bytes);
            if (got < 0) mSource.CloseDecoder();
            mbEnd = 1;
            return false;
        }
    }
    return true;
}

// Both regions are decoded whatever the first one answered: after the end or an
// error the second one comes out silent.
void CBGMBuffer::FillRange(uint32_t offset, uint32_t bytes)
{
    FillRegions(offset, bytes, [this](uint8_t* p1, uint32_t n1, uint8_t* p2, uint32_t n2) {
        OggDecode(p1, n1);
        if (p2) OggDecode(p2, n2);
    });
}

bool CBGMBuffer::Play(uint32_t fadeIn, bool loop)
{
    TRACE("CBGMBuffer::Play");
    if (!mpBuffer) return false;
    {
        auto guard = LockDecoder();
        Rewind();
        // The first half is decoded with the loop flag of the last Play.
        FillRange(0, 2 * mnQuarter);
        BeginFade(fadeIn > 0 ? 1 : 0, fadeIn);
        mbPlay = 1;
        mbLoop = loop ? 1 : 0;
        mbEnd = 0;
        mbPause = 0;
        mnPauseCount = 0;
        // Notifications left from the last track must not refill this one.
        ClearNotifications();
    }
    UpdateVolume();
    mpBuffer->Play(true);
    return true;
}

void CBGMBuffer::StreamThread(CBGMBuffer* player)
{
    player->Feed([player](uint32_t r) {
        // The end was met: the refill of quarter 0 turns the buffer one-shot, so it
        // stops at the end of quarter 3.
        if (r == 0 && player->mbEnd && (player->mpBuffer->GetStatus() & platform::SoundBuffer::kStatusLooping)) {
            player->mpBuffer->Play(false);
        }
        player->FillRange(r * player->mnQuarter, player->mnQuarter);
    });
}

void CBGMBuffer::Move(uint32_t ms)
{
    TRACE("CBGMBuffer::Move");
    if (!mbPlay) {
        mnFadeMode = 0;
        return;
    }
    if (mbPause) return;
    if (!(mpBuffer->GetStatus() & platform::SoundBuffer::kStatusPlaying)) mbPlay = 0;
    if (gbBGMSmallVolume) {
        // In 64 bits: a frame's milliseconds may pass what an int32_t holds.
        if (mbSmallVolume) mnSmallLevel = int32_t(std::min<int64_t>(int64_t(mnSmallLevel) + ms, 100));
        else mnSmallLevel = int32_t(std::max<int64_t>(int64_t(mnSmallLevel) - ms, 0));
        const int32_t ducked = mnVolume - ((mnVolume / 2) * mnSmallLevel) / 100;
        if (ducked != mnSmallVolume) {
            mnSmallVolume = ducked;
            UpdateVolume();
        }
    }
    playersteps::SkipFade(mbFadeSkip, mnFadeElapsed, mnFadeTime);
    if (mnFadeMode == 1 || mnFadeMode == 2) {
        UpdateVolume();
        if (playersteps::AdvanceFade(mnFadeMode, mnFadeElapsed, mnFadeTime, ms)) Stop(0);
    }
}

int32_t CBGMBuffer::GetPureVolume() const
{
    TRACE("CBGMBuffer::GetPureVolume");
    return FadedAttenuation(uint32_t(gbBGMSmallVolume ? mnSmallVolume : mnVolume));
}

void CBGMBuffer::UpdateVolume()
{
    TRACE("CBGMBuffer::UpdateVolume");
    if (mpBuffer && mbPlay) mpBuffer->SetVolume(GetPureVolume());
}

void CBGMBuffer::SetMute(bool mute)
{
    TRACE("CBGMBuffer::SetMute");
    mbMute = mute ? 1 : 0;
    UpdateVolume();
}

void CBGMBuffer::SetVolume(int32_t volume)
{
    TRACE("CBGMBuffer::SetVolume");
    mnVolume = std::clamp(volume, 0, 255);
    UpdateVolume();
}

bool CBGMBuffer::CheckPlaying(const char* name)
{
    TRACE("CBGMBuffer::CheckPlaying");
    return mbPlay && CmpFName(mszName, name);
}

void CBGMBuffer::Stop(uint32_t fadeOut)
{
    TRACE("CBGMBuffer::Stop");
    if (!mpBuffer || !mbPlay) return;
    if (!mbPause && fadeOut > 0) {
        BeginFade(2, fadeOut);
        return;
    }
    HaltAndCloseDecoder();
}

void CBGMBuffer::SetPause(bool pause)
{
    TRACE("CBGMBuffer::SetPause");
    const bool wasPlaying = PauseStream(pause, [this] { FillRange(0, 2 * mnQuarter); });
    if (wasPlaying && mbPlay) mpBuffer->Play(true);
}

void CBGMBuffer::StreamClose()
{
    TRACE("CBGMBuffer::StreamClose");
    // A track that ended by itself still has its decoder open.
    CloseStream();
    mszName[0] = '\0';
}

void CBGMBuffer::Release()
{
    TRACE("CBGMBuffer::Release");
    Stop(0);
    StreamClose();
    EndStream();
    mpCache.reset();
    mnCacheSize = 0;
    mszCacheName[0] = '\0';
}
