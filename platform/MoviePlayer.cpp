// The movie player on FFmpeg: one demux/decode thread per movie, the newest
// due picture handed to the main thread under the player's lock, the sound
// written into a looping voice of our mixer whose played frames are the clock.
//
// Times are microseconds of movie time from Play; passes add up. The voice is
// a ring of one second of device frames. Frame counts on it are absolute:
// `played` is what the mixer has consumed, `written` the end of the sound
// written so far, `zeroed` the end of the silence kept ahead of it. A frame at
// movie time t lives at ring frame origin + t * rate / 1e6.
#include "platform/MoviePlayer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "platform/MoviePlayerInternal.h"
#include "platform/SoundDevice.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kIoBufferBytes = 32 * 1024;
// Sound within this distance of where it belongs is written on without a jump.
constexpr int64_t kSoundSlackUs = 10000;
// While a voice plays, the decoder wakes at least this often to keep the
// silence ahead of the mixer.
constexpr auto kVoiceTick = std::chrono::milliseconds(10);
// How far sound may run on past a pass's last picture.
constexpr int64_t kSoundTailUs = 5000000;

// Converts a stream timestamp to microseconds: 45000 ticks of 1/90000 s become 500000. The rescale
// avoids the overflow that a plain 64-bit multiplication could hit.
int64_t ToUs(int64_t ts, AVRational tb)
{
    return av_rescale_q(ts, tb, AVRational{1, 1000000});
}

// One demuxing pass over the bytes, with its decoders (decoder thread only).
struct Pass {
    // The read position belongs to the pass and not to the source, so a new pass starts at byte 0
    // of the same source.
    struct Io {
        MovieSource* source = nullptr;
        uint64_t pos = 0;
    } io;
    AVIOContext* avio = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    SwrContext* swr = nullptr;
    // The input layout, format and rate that swr was built for; ConvertSound compares them with
    // each frame to see whether the resampler still fits.
    AVChannelLayout swrLayout{};
    int swrFormat = -1;
    int swrRate = 0;
    int videoIndex = -1;
    int audioIndex = -1;
    AVRational videoBase{1, 1};
    AVRational audioBase{1, 1};
    int64_t originUs = 0;  // the stream time of the first picture
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;

    // The demuxer is closed before the I/O context it reads through. The I/O buffer is freed
    // through avio because FFmpeg may have replaced the one allocated in OpenPass. Each call
    // accepts null, so a pass that was only half opened is cleaned up the same way.
    ~Pass()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&swr);
        av_channel_layout_uninit(&swrLayout);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        avformat_close_input(&format);
        if (avio) av_freep(&avio->buffer);
        avio_context_free(&avio);
    }

    // FFmpeg's read callback. It cuts the request to the bytes left, may return fewer than asked,
    // and reports the end as AVERROR_EOF, since a return of 0 is not a valid end marker.
    static int Read(void* opaque, uint8_t* buf, int size)
    {
        Io* io = static_cast<Io*>(opaque);
        const uint64_t total = io->source->Size();
        if (io->pos >= total || size <= 0) return AVERROR_EOF;
        const size_t want = size_t(std::min<uint64_t>(uint64_t(size), total - io->pos));
        const int64_t n = io->source->ReadAt(io->pos, buf, want);
        if (n < 0) return AVERROR(EIO);
        if (n == 0) return AVERROR_EOF;
        io->pos += uint64_t(n);
        return int(n);
    }

    // FFmpeg's seek callback, which also answers the size query (AVSEEK_SIZE) without moving. A
    // position past the end is accepted, and the next Read then reports the end; a negative one is
    // refused and leaves the position as it was.
    static int64_t Seek(void* opaque, int64_t offset, int whence)
    {
        Io* io = static_cast<Io*>(opaque);
        const int64_t total = int64_t(std::min<uint64_t>(io->source->Size(), uint64_t(INT64_MAX)));
        whence &= ~AVSEEK_FORCE;
        int64_t pos;
        switch (whence) {
        case AVSEEK_SIZE: return total;
        case SEEK_SET: pos = offset; break;
        case SEEK_CUR: pos = int64_t(io->pos) + offset; break;
        case SEEK_END: pos = total + offset; break;
        default: return AVERROR(EINVAL);
        }
        if (pos < 0) return AVERROR(EINVAL);
        io->pos = uint64_t(pos);
        return pos;
    }
};

bool IsPictureCodec(AVCodecID id)
{
    return id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_MPEG2VIDEO;
}

bool IsSoundCodec(AVCodecID id)
{
    return id == AV_CODEC_ID_MP1 || id == AV_CODEC_ID_MP2 || id == AV_CODEC_ID_MP3;
}

// Returns an opened decoder that the caller owns, or null with nothing left allocated.
AVCodecContext* OpenDecoder(const AVStream* stream, bool picture)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx) return nullptr;
    ctx->thread_count = 1;
    // OpenPass checks the size in the stream header, but the size can change later in the stream;
    // this limit makes the decoder refuse such pictures itself.
    if (picture) ctx->max_pixels = int64_t(MoviePlayer::kMaxSide) * MoviePlayer::kMaxSide;
    if (avcodec_parameters_to_context(ctx, stream->codecpar) < 0 || avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return nullptr;
    }
    return ctx;
}

// A decoded picture with its due time in movie time and its number within the pass. The queue owns
// the frame until Poll takes it or it is dropped.
struct QueuedFrame {
    AVFrame* frame = nullptr;
    int64_t timeUs = 0;
    int64_t index = 0;
};

class FfmpegMoviePlayer final : public MoviePlayer {
public:
    FfmpegMoviePlayer(std::unique_ptr<MovieSource> source, const MovieOptions& options)
        : mSource(std::move(source)), mOptions(options)
    {
        // At least two places are needed: a picture counts as replaced only when the one behind it
        // is due as well.
        mQueueMax = std::clamp<uint32_t>(options.queueFrames, 2, 16);
        if (!mOptions.clock) mOptions.clock = &mSystemClock;
        mLastMs = mOptions.clock->NowMs();
    }

    // The abort is raised under the lock so the decoder cannot miss it between its check and its
    // wait. The thread is joined before the queue is freed, because it still uses the queue and
    // the source until then.
    ~FfmpegMoviePlayer() override
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mAbort = true;
            mAbortFlag = true;
        }
        mCv.notify_all();
        if (mThread.joinable()) mThread.join();
        ClearQueue();
        av_frame_free(&mCurrent);
    }

    // Starts the decoder and waits until it has queued a first picture or reported an error. The
    // timeout runs in real time, whatever clock the options supply. After a timeout the thread
    // still runs; the destructor stops it.
    MovieError Start()
    {
        try {
            mThread = std::thread([this] { Run(); });
        } catch (...) {
            return MovieError::kNoMemory;
        }
        std::unique_lock<std::mutex> lock(mMutex);
        const auto deadline = Clock::now() + std::chrono::milliseconds(mOptions.openTimeoutMs);
        while (!mOpened && mOpenError == MovieError::kNone) {
            if (mCv.wait_until(lock, deadline) == std::cv_status::timeout && !mOpened &&
                mOpenError == MovieError::kNone) {
                return MovieError::kTimeout;
            }
        }
        return mOpenError;
    }

    int32_t Width() const override { return mWidth; }
    int32_t Height() const override { return mHeight; }
    double FrameRate() const override { return mFrameRate; }
    bool HasSound() const override { return mHasVoice; }

    void Play(int32_t loops) override
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mLoops = loops;
            // Still at the start, the pictures and sound decoded so far stand.
            if (mState != State::kReady || mDecoderEnded) Restart(true);
            mState = State::kPlaying;
            mLastMs = mOptions.clock->NowMs();
            if (mVoice) mVoice->Play(true);
        }
        mCv.notify_all();
    }

    // Restart(false) empties the queue and leaves the decoder idle. The picture last taken by Poll
    // is kept, so ConvertFrame can still draw it.
    void Stop() override
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            Restart(false);
            mState = State::kStopped;
        }
        mCv.notify_all();
    }

    // Acts only on a change between playing and paused; in the ready, stopped and ended states it
    // does nothing but wake the decoder.
    void SetPause(bool pause) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (pause && mState == State::kPlaying) {
            NowLocked();  // the time so far counts at the old state
            mState = State::kPaused;
            if (mVoice) mVoice->Stop();
        } else if (!pause && mState == State::kPaused) {
            mState = State::kPlaying;
            // Restarting the count here keeps the paused time out of the movie clock when there is
            // no voice.
            mLastMs = mOptions.clock->NowMs();
            if (mVoice) mVoice->Play(true);
        }
        mCv.notify_all();
    }

    // With a voice, the ring is moved into a new buffer that plays at another frequency: a 44100
    // Hz ring at rate 1.5 plays at 66150 Hz. Ring frames keep their meaning in movie time, because
    // the clock still divides by mVoiceFormat.rate.
    bool SetRate(double rate) override
    {
        if (!std::isfinite(rate) || rate < kMinRate || rate > kMaxRate) return false;
        std::lock_guard<std::mutex> lock(mMutex);
        if (rate == mRate) return true;
        if (mVoice) {
            // The voice plays its ring faster or slower; its frames stay movie time.
            const double hz = double(mVoiceFormat.rate) * rate;
            SoundFormat format = mVoiceFormat;
            format.rate = uint32_t(std::lround(hz));
            if (!format.IsSupported()) return false;
            std::unique_ptr<SoundBuffer> voice = mOptions.sound->CreateBuffer(format, mVoice->GetSize());
            if (!voice) return false;
            const bool playing = (mVoice->GetStatus() & SoundBuffer::kStatusPlaying) != 0;
            mVoice->Stop();
            void* p1 = nullptr;
            void* p2 = nullptr;
            uint32_t n1 = 0, n2 = 0;
            if (!mVoice->Lock(0, 0, &p1, &n1, &p2, &n2, true) || !voice->Write(0, p1, n1)) return false;
            // The new voice counts its played frames from zero, so the old count goes into the
            // base. Otherwise the movie clock would jump back.
            mPlayedBase += mVoice->GetFramesPlayed();
            // Ring places are computed as a frame count modulo the ring size, so the new voice has
            // to continue at the same position.
            voice->SetCurrentPosition(mVoice->GetCurrentPosition());
            voice->SetVolume(mVolume);
            mVoice = std::move(voice);
            if (playing) mVoice->Play(true);
        } else {
            // Books the time up to now at the old rate, before mRate changes.
            NowLocked();
        }
        mRate = rate;
        return true;
    }

    double GetRate() const override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mRate;
    }

    void SetVolume(int32_t hundredthsDb) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mVolume = std::clamp(hundredthsDb, -10000, 0);
        if (mVoice) mVoice->SetVolume(mVolume);
    }

    // A paused movie counts as playing here; IsPaused tells the two apart.
    bool IsPlaying() const override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mState == State::kPlaying || mState == State::kPaused;
    }

    bool IsPaused() const override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mState == State::kPaused;
    }

    // Takes the picture that is due and hands it to ConvertFrame. The end is reported once, when
    // the decoder has finished, the queue is empty and the clock has passed mEndUs, so the last
    // picture stays for its full duration.
    PollResult Poll() override
    {
        PollResult result;
        AVFrame* taken = nullptr;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            const int64_t now = PublishNowLocked();
            while (!mQueue.empty() && mQueue.front().timeUs <= now) {
                if (taken) av_frame_free(&taken);
                taken = mQueue.front().frame;
                mCurrentIndex = mQueue.front().index;
                mQueue.pop_front();
            }
            if ((mState == State::kPlaying || mState == State::kPaused) && mDecoderEnded && mQueue.empty() &&
                now >= mEndUs) {
                mState = State::kEnded;
                result.ended = true;
                if (mVoice) mVoice->Stop();
            }
        }
        if (taken) {
            // Taking a picture made room in the queue, which the decoder may be waiting for.
            // mCurrent itself needs no lock, as only the main thread touches it.
            mCv.notify_all();
            av_frame_free(&mCurrent);
            mCurrent = taken;
            result.newFrame = true;
        }
        return result;
    }

    bool ConvertFrame(uint32_t* pixels, int32_t width, int32_t height, ptrdiff_t pitch) override
    {
        return mCurrent && mConverter.Convert(mCurrent, pixels, width, height, pitch);
    }

    int64_t FrameIndex() const override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mCurrent ? mCurrentIndex : -1;
    }

    int64_t MovieTimeMs() const override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mNowUs / 1000;
    }

    // Real milliseconds until the front picture is due, measured from the last published time: 40
    // ms of movie time at rate 2.0 gives 20. It answers -1 when not playing or when nothing is
    // queued, and at most 60000.
    int32_t MsUntilNextFrame() const override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mQueue.empty() || mState != State::kPlaying) return -1;
        const double ms = double(mQueue.front().timeUs - mNowUs) / 1000.0 / mRate;
        return ms <= 0 ? 0 : int32_t(std::min(ms, 60000.0));
    }

    // A queued picture later than now proves that the decoder has gone past the present, so
    // whatever is due is already there. An ended or idle decoder also ends the wait, as nothing
    // more would come.
    bool WaitUntilCurrent(uint32_t timeoutMs) override
    {
        return WaitFor(timeoutMs, [this](int64_t now) {
            return (!mQueue.empty() && mQueue.back().timeUs > now) || mPicturesDone || mDecoderEnded || mDecoderIdle;
        });
    }

    // Waits until the ring holds enough sound for the mixer's next frames, or until no more will
    // come.
    bool WaitForSound(uint32_t frames, uint32_t timeoutMs) override
    {
        return WaitFor(timeoutMs, [this, frames](int64_t) {
            // Output frames to ring frames at the rate, and one more for the mixer's interpolation.
            const uint64_t need = uint64_t(std::ceil(double(frames) * mRate)) + 1;
            return !mVoice || mDecoderEnded || mDecoderIdle || mSoundWritten || mWritten >= PlayedLocked() + need;
        });
    }

private:
    enum class State { kReady, kPlaying, kPaused, kStopped, kEnded };

    class SystemClock : public ClockSource {
    public:
        // The qualified name reaches the free function; a bare NowMs() would call this method
        // again without end.
        uint32_t NowMs() override { return platform::NowMs(); }
        void SleepMs(uint32_t ms) override { platform::SleepMs(ms); }
    };

    // ---- main thread, under the lock ----

    uint64_t PlayedLocked() const { return mPlayedBase + mVoice->GetFramesPlayed(); }

    // The movie clock: the voice's played frames, or the clock source's
    // milliseconds scaled by the rate while playing.
    int64_t NowLocked()
    {
        if (mVoice) {
            const uint64_t played = PlayedLocked();
            // With a 44100 Hz ring, 22050 frames since the origin are 500000 us. The rate does not
            // appear here because a faster voice consumes its ring frames faster.
            return played <= mOrigin ? 0 : int64_t((played - mOrigin) * 1000000 / mVoiceFormat.rate);
        }
        const uint32_t ms = mOptions.clock->NowMs();
        // The unsigned difference survives a wrap of the millisecond counter: from 0xFFFFFFF0 to
        // 0x10 is 32 ms. A clock that steps back gives a negative delta, which adds nothing.
        const int32_t delta = int32_t(ms - mLastMs);
        // Updated in every state, so time spent while not playing is never added later.
        mLastMs = ms;
        if (mState == State::kPlaying && delta > 0) mMovieUs += std::llround(double(delta) * 1000.0 * mRate);
        return mMovieUs;
    }

    // Publishes the clock and drops queued pictures that a newer due one replaces.
    // It also keeps the silence ahead of the mixer from this side too (a decoder thread
    // held up by the system must not let old sound come round again).
    int64_t PublishNowLocked()
    {
        ZeroAheadLocked();
        mNowUs = NowLocked();
        bool dropped = false;
        // With pictures at 40, 80 and 120 ms and the clock at 85, the one at 40 is dropped and the
        // one at 80 stays in front for Poll.
        while (mQueue.size() >= 2 && mQueue[1].timeUs <= mNowUs) {
            av_frame_free(&mQueue.front().frame);
            mQueue.pop_front();
            dropped = true;
        }
        if (dropped) mCv.notify_all();
        return mNowUs;
    }

    template <typename Done>
    bool WaitFor(uint32_t timeoutMs, Done done)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        mCv.notify_all();  // the mixer may have moved: the decoder looks again at once
        for (;;) {
            const int64_t now = PublishNowLocked();
            if (done(now)) return true;
            // Short waits: the mixer moves the clock without telling us.
            if (mCv.wait_until(lock, std::min(deadline, Clock::now() + kVoiceTick)) == std::cv_status::timeout &&
                Clock::now() >= deadline) {
                return done(PublishNowLocked());
            }
        }
    }

    // A new generation: the decoder drops what it holds and starts over (or idles).
    void Restart(bool decode)
    {
        ++mGen;
        mWantDecode = decode;
        mDecoderEnded = false;
        // Marked here already, so that a wait started before the decoder notices the stop returns
        // at once.
        mDecoderIdle = !decode;
        mSoundWritten = false;
        mPicturesDone = false;
        ClearQueue();
        mMovieUs = 0;
        mNowUs = 0;
        mLastMs = mOptions.clock->NowMs();
        if (mVoice) {
            mVoice->Stop();
            // The mixer's count is not reset; movie time zero is simply moved to the present
            // count. The whole ring is then silenced, and mZeroed records that.
            mOrigin = PlayedLocked();
            mWritten = mOrigin;
            mVoice->Write(0, nullptr, mVoice->GetSize());
            mZeroed = mOrigin + mRingFrames;
        }
    }

    void ClearQueue()
    {
        for (QueuedFrame& q : mQueue) av_frame_free(&q.frame);
        mQueue.clear();
    }

    // ---- decoder thread ----

    // What the decoder thread holds for one pass (its own, never shared).
    struct SoundChunk {
        int64_t start = 0;  // ring frames from the movie's start
        std::vector<int16_t> samples;
        size_t at = 0;  // frames already written or dropped
    };
    struct Flow {
        std::unique_ptr<Pass> pass;
        int32_t passNo = 0;
        // The pass times are movie times and go on rising from one pass to the next. lastVideoUs
        // starts at -1 so that a first picture at 0 still counts as later.
        int64_t passStartUs = 0, lastVideoUs = -1, nextSoundUs = 0;
        int64_t videoEndUs = 0, soundEndUs = 0;  // where the pass's pictures and sound end
        int64_t frameInPass = 0;
        std::deque<AVPacket*> packets;  // picture packets read ahead for the sound's sake
        size_t packetBytes = 0;
        // `starved` means that the picture decoder asked for data while no packet was held; it
        // lasts until ReadPacket stores a picture packet.
        bool readEnded = false, flushSent = false, videoDone = false, starved = false;
        AVFrame* picture = nullptr;  // decoded, waiting for room in the queue
        int64_t pictureUs = 0, pictureIndex = 0;
        std::deque<SoundChunk> sound;  // converted, waiting for room on the ring
        uint64_t soundFrames = 0;

        ~Flow() { EndPass(); }
        // Frees what the pass holds but leaves the times alone: NextPassLocked carries them on,
        // while Run resets them for a new generation.
        void EndPass()
        {
            pass.reset();
            for (AVPacket*& p : packets) av_packet_free(&p);
            packets.clear();
            packetBytes = 0;
            av_frame_free(&picture);
            sound.clear();
            soundFrames = 0;
            readEnded = flushSent = videoDone = starved = false;
            frameInPass = 0;
        }
    };

    // Both limits bound the picture packets read ahead while looking for sound, by number and by
    // bytes (16 MiB), in case the sound is sparse or missing.
    static constexpr size_t kMaxPackets = 512;
    static constexpr size_t kMaxPacketBytes = 16u << 20;

    // The decoder thread: one step at a time (hand over what is ready, then
    // decode a picture packet or read the next packet), waiting only when
    // neither the queue nor the ring has room.
    void Run()
    {
        std::unique_ptr<Flow> flow(new (std::nothrow) Flow);
        uint64_t gen = 0;
        bool idle = false;
        bool first = true;
        for (;;) {
            bool decode = false;
            {
                std::unique_lock<std::mutex> lock(mMutex);
                if (mAbort || !flow) {
                    if (!flow && !mOpened) mOpenError = MovieError::kNoMemory;
                    mCv.notify_all();
                    return;
                }
                // A new generation throws away the old pass and starts again from time zero, or
                // goes idle after Stop. This comes before any hand-over, so old pictures and sound
                // never enter the new generation.
                if (mGen != gen) {
                    gen = mGen;
                    flow->EndPass();
                    flow->passNo = 0;
                    flow->passStartUs = flow->videoEndUs = flow->soundEndUs = flow->nextSoundUs = 0;
                    flow->lastVideoUs = -1;
                    idle = !mWantDecode;
                }
                if (idle) {
                    WaitDecoderLocked(lock);
                    continue;
                }
                // Both flags are worked out afresh in each round, because they describe only the
                // current pass.
                mSoundWritten = mPicturesDone = false;
                if (flow->pass) {
                    QueuePictureLocked(*flow);
                    if (flow->videoDone && flow->readEnded && !flow->picture) DropSoundPastTailLocked(*flow);
                    WriteSoundLocked(*flow);
                    mSoundWritten = flow->readEnded && flow->sound.empty();
                    mPicturesDone = flow->videoDone && !flow->picture;
                    // Decoding needs a free picture slot and something to feed: data the decoder
                    // may still hold, a waiting packet, or the end of the bytes, which allows the
                    // flush.
                    decode = !flow->picture && !flow->videoDone &&
                             (!flow->starved || !flow->packets.empty() || flow->readEnded);
                    // Reading goes on when the picture decoder has nothing left, or when less than
                    // one ring of converted sound is held. The second case is what fills the
                    // packet list.
                    const bool read = !flow->readEnded && flow->packets.size() < kMaxPackets &&
                                      flow->packetBytes < kMaxPacketBytes &&
                                      ((flow->starved && flow->packets.empty()) ||
                                       (mVoice && flow->soundFrames < mRingFrames));
                    if (!decode && !read) {
                        if (flow->videoDone && !flow->picture && flow->readEnded &&
                            (flow->sound.empty() || !mVoice)) {
                            // The pass ran to its end and no picture was ever queued, so Start is
                            // told that the movie has none.
                            if (!mOpened) {
                                mOpenError = MovieError::kNoFrame;
                                mCv.notify_all();
                                return;
                            }
                            idle = !NextPassLocked(*flow);
                        } else {
                            WaitDecoderLocked(lock);
                        }
                        continue;
                    }
                }
            }
            if (!flow->pass) {
                MovieError error = MovieError::kNone;
                // Opening, decoding and reading run without the lock, so the main thread can poll
                // while they take their time.
                flow->pass = OpenPass(first, error);
                if (!flow->pass) {
                    std::lock_guard<std::mutex> lock(mMutex);
                    if (first) {
                        mOpenError = error;
                        mCv.notify_all();
                        return;
                    }
                    // If a restart came while the pass was opening, this failure belongs to the
                    // old generation and must not end the new one. The idle flag set below is then
                    // overwritten in the next round.
                    if (mGen == gen) EndLocked(flow->passStartUs);
                    idle = true;
                    continue;
                }
                first = false;
            } else if (decode) {
                DecodePicture(*flow);
            } else {
                ReadPacket(*flow);
            }
        }
    }

    // The pass ended: another one follows (true), or the movie ends. Sound may
    // run on past the last picture, but not without bound (damaged times).
    bool NextPassLocked(Flow& flow)
    {
        // The pass lasts until its pictures and sound have both ended. With pictures to 10.0 s and
        // sound to 10.3 s it ends at 10.3; with sound stamped to 60 s it ends at 15.
        const int64_t end =
            std::max(flow.videoEndUs, std::min(flow.soundEndUs, flow.videoEndUs + kSoundTailUs));
        mPicturesDone = false;
        // `loops` counts repeats: 0 plays once, 1 plays twice, a negative value plays without end.
        // A pass with no picture or no length is not repeated, as it would loop without advancing
        // the time.
        if (flow.frameInPass > 0 && end > flow.passStartUs && (mLoops < 0 || flow.passNo < mLoops)) {
            ++flow.passNo;
            flow.passStartUs = end;
            flow.videoEndUs = flow.soundEndUs = end;
            flow.nextSoundUs = flow.passStartUs;
            flow.EndPass();
            return true;
        }
        EndLocked(std::max(end, flow.lastVideoUs));
        flow.EndPass();
        return false;
    }

    // Removes whole chunks that start beyond the allowed tail, from the back. The pass ends only
    // when its sound list is empty, so chunks with damaged times would otherwise hold it up.
    void DropSoundPastTailLocked(Flow& flow)
    {
        const int64_t last = (flow.videoEndUs + kSoundTailUs) * int64_t(mVoiceFormat.rate) / 1000000;
        while (!flow.sound.empty() && flow.sound.back().start + int64_t(flow.sound.back().at) > last) {
            const SoundChunk& c = flow.sound.back();
            flow.soundFrames -= c.samples.size() / mVoiceFormat.channels - c.at;
            flow.sound.pop_back();
        }
    }

    // Takes one picture out of the decoder, or feeds it one packet.
    void DecodePicture(Flow& flow)
    {
        Pass& pass = *flow.pass;
        const int r = avcodec_receive_frame(pass.video, pass.frame);
        if (r == 0) {
            // Stream times are shifted so that the pass's first picture lands on passStartUs. A
            // picture without a timestamp follows the previous one by one frame duration.
            const int64_t t = pass.frame->best_effort_timestamp;
            int64_t us = t == AV_NOPTS_VALUE ? flow.lastVideoUs + mFrameUs
                                             : flow.passStartUs + ToUs(t, pass.videoBase) - pass.originUs;
            if (flow.frameInPass == 0) us = flow.passStartUs;
            // Queue times must rise strictly: a second picture stamped 80000 is queued at 80001.
            if (us <= flow.lastVideoUs) us = flow.lastVideoUs + 1;
            flow.lastVideoUs = us;
            flow.videoEndUs = std::max(flow.videoEndUs, us + mFrameUs);
            flow.picture = av_frame_alloc();
            if (flow.picture) {
                av_frame_move_ref(flow.picture, pass.frame);
                flow.pictureUs = us;
                flow.pictureIndex = flow.frameInPass;
            }
            av_frame_unref(pass.frame);
            // Counted even when no frame could be allocated, so the index still matches the
            // picture's place in the pass.
            ++flow.frameInPass;
        } else if (r == AVERROR(EAGAIN)) {
            if (!flow.packets.empty()) {
                AVPacket* p = flow.packets.front();
                flow.packets.pop_front();
                flow.packetBytes -= size_t(p->size);
                avcodec_send_packet(pass.video, p);  // damaged data: the decoder skips it
                av_packet_free(&p);
            } else if (flow.readEnded && !flow.flushSent) {
                // A null packet starts the flush, which brings out the pictures the decoder still
                // holds back for reordering.
                avcodec_send_packet(pass.video, nullptr);
                flow.flushSent = true;
            } else if (flow.flushSent) {
                flow.videoDone = true;
            } else {
                flow.starved = true;
            }
        } else {
            flow.videoDone = true;  // drained, or a decoder that gave up
        }
    }

    // Reads the next packet: pictures wait in the packet list, sound is decoded
    // and converted at once.
    void ReadPacket(Flow& flow)
    {
        Pass& pass = *flow.pass;
        if (av_read_frame(pass.format, pass.packet) < 0) {
            // The end of the bytes (or an error, taken as the end).
            flow.readEnded = true;
            // Flushes the sound decoder as well, so that its last frames are not lost.
            if (pass.audio && avcodec_send_packet(pass.audio, nullptr) >= 0) ReceiveSound(flow);
            return;
        }
        if (pass.packet->stream_index == pass.videoIndex) {
            AVPacket* p = av_packet_alloc();
            if (p) {
                // Moves the packet's data into the list without copying it; the unref at the end
                // then finds an empty packet.
                av_packet_move_ref(p, pass.packet);
                flow.packetBytes += size_t(p->size);
                flow.packets.push_back(p);
                flow.starved = false;
            }
        } else if (pass.packet->stream_index == pass.audioIndex && pass.audio) {
            if (avcodec_send_packet(pass.audio, pass.packet) >= 0) ReceiveSound(flow);
        }
        av_packet_unref(pass.packet);
    }

    // Drains the sound decoder. A frame without a timestamp continues where the previous one
    // ended: 1152 samples at 44100 Hz move nextSoundUs on by 26122 us.
    void ReceiveSound(Flow& flow)
    {
        Pass& pass = *flow.pass;
        while (avcodec_receive_frame(pass.audio, pass.frame) == 0) {
            const AVFrame* f = pass.frame;
            int64_t us = flow.nextSoundUs;
            if (f->best_effort_timestamp != AV_NOPTS_VALUE) {
                us = flow.passStartUs + ToUs(f->best_effort_timestamp, pass.audioBase) - pass.originUs;
            }
            if (f->sample_rate > 0) {
                flow.nextSoundUs = us + int64_t(f->nb_samples) * 1000000 / f->sample_rate;
                flow.soundEndUs = std::max(flow.soundEndUs, flow.nextSoundUs);
            }
            ConvertSound(flow, pass, us);
            av_frame_unref(pass.frame);
        }
    }

    // Waits for the main thread; with a playing voice, wakes often enough to keep
    // the silence ahead of the mixer.
    void WaitDecoderLocked(std::unique_lock<std::mutex>& lock)
    {
        if (mVoice && mState == State::kPlaying) {
            mCv.wait_for(lock, kVoiceTick);
            ZeroAheadLocked();
        } else {
            mCv.wait(lock);
        }
    }

    void EndLocked(int64_t endUs)
    {
        mDecoderEnded = true;
        mEndUs = endUs;
        mCv.notify_all();
    }

    // Builds a complete pass from the first byte, or returns null with the reason in `error`.
    // `error` is set ahead of each group of calls, so a plain return reports the right one. The
    // first pass also creates the voice and publishes the movie's size and frame rate; later
    // passes reuse them.
    std::unique_ptr<Pass> OpenPass(bool first, MovieError& error)
    {
        std::unique_ptr<Pass> pass(new (std::nothrow) Pass);
        error = MovieError::kNoMemory;
        if (!pass) return nullptr;
        if (mSource->Size() == 0) {
            error = MovieError::kNoSource;
            return nullptr;
        }
        pass->io.source = mSource.get();
        uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
        if (!buffer) return nullptr;
        pass->avio = avio_alloc_context(buffer, kIoBufferBytes, 0, &pass->io, &Pass::Read, nullptr, &Pass::Seek);
        if (!pass->avio) {
            // Until avio exists nobody else owns the buffer; from then on ~Pass frees it.
            av_free(buffer);
            return nullptr;
        }
        pass->format = avformat_alloc_context();
        pass->packet = av_packet_alloc();
        pass->frame = av_frame_alloc();
        if (!pass->format || !pass->packet || !pass->frame) return nullptr;
        pass->format->pb = pass->avio;
        pass->format->flags |= AVFMT_FLAG_CUSTOM_IO;
        // Lets the destructor break off a long open or read; without it the join would wait for
        // that call to finish.
        pass->format->interrupt_callback.callback = &FfmpegMoviePlayer::Interrupted;
        pass->format->interrupt_callback.opaque = this;
        pass->format->probesize = 1 << 20;
        pass->format->max_analyze_duration = 2 * AV_TIME_BASE;
        // Only what the engine plays: MPEG program and elementary streams, MPEG
        // pictures and MPEG audio layers (also for the decoders that probing opens).
        pass->format->format_whitelist = av_strdup("mpeg,mpegvideo");
        pass->format->codec_whitelist = av_strdup("mpeg1video,mpeg2video,mp1,mp1float,mp2,mp2float,mp3,mp3float");
        if (!pass->format->format_whitelist || !pass->format->codec_whitelist) return nullptr;
        error = MovieError::kNotAMovie;
        if (avformat_open_input(&pass->format, nullptr, nullptr, nullptr) < 0) return nullptr;  // frees format
        if (avformat_find_stream_info(pass->format, nullptr) < 0) return nullptr;
        const AVCodec* codec = nullptr;
        const int video = av_find_best_stream(pass->format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (video < 0) {
            error = video == AVERROR_DECODER_NOT_FOUND ? MovieError::kUnsupported : MovieError::kNoVideo;
            return nullptr;
        }
        const AVStream* vs = pass->format->streams[video];
        if (!IsPictureCodec(vs->codecpar->codec_id)) {
            error = MovieError::kUnsupported;
            return nullptr;
        }
        if (vs->codecpar->width > kMaxSide || vs->codecpar->height > kMaxSide) {
            error = MovieError::kTooLarge;
            return nullptr;
        }
        if (vs->codecpar->width <= 0 || vs->codecpar->height <= 0) {
            error = MovieError::kNoFrame;
            return nullptr;
        }
        pass->video = OpenDecoder(vs, true);
        if (!pass->video) {
            error = MovieError::kUnsupported;
            return nullptr;
        }
        pass->videoIndex = video;
        pass->videoBase = vs->time_base;
        // Many streams do not start at zero. A start of 45000 ticks of 1/90000 s gives an origin
        // of 500000 us, which is subtracted from every later time. The container's own start_time
        // is already in microseconds.
        if (vs->start_time != AV_NOPTS_VALUE) pass->originUs = ToUs(vs->start_time, vs->time_base);
        else if (pass->format->start_time != AV_NOPTS_VALUE) pass->originUs = pass->format->start_time;

        if (mOptions.sound) {
            // Passing the video stream asks FFmpeg to prefer sound from the same program. Without
            // a usable sound stream the movie plays silently on the clock source.
            const int audio = av_find_best_stream(pass->format, AVMEDIA_TYPE_AUDIO, -1, video, nullptr, 0);
            if (audio >= 0 && IsSoundCodec(pass->format->streams[audio]->codecpar->codec_id)) {
                pass->audio = OpenDecoder(pass->format->streams[audio], false);
                if (pass->audio) {
                    pass->audioIndex = audio;
                    pass->audioBase = pass->format->streams[audio]->time_base;
                }
            }
        }
        if (first) {
            AVRational fps = vs->avg_frame_rate.num > 0 ? vs->avg_frame_rate : vs->r_frame_rate;
            const double rate = fps.num > 0 && fps.den > 0 ? av_q2d(fps) : 0.0;
            std::unique_ptr<SoundBuffer> voice;
            SoundFormat voiceFormat;
            if (pass->audio) {
                voiceFormat = mOptions.sound->GetFormat();
                // One second of bytes, which is why mRingFrames below equals the sample rate.
                voice = mOptions.sound->CreateBuffer(voiceFormat, voiceFormat.BytesPerSecond());
                if (voice) voice->SetVolume(std::clamp(mOptions.volume, -10000, 0));
            }
            std::lock_guard<std::mutex> lock(mMutex);
            mWidth = vs->codecpar->width;
            mHeight = vs->codecpar->height;
            mFrameRate = rate;
            // 25 pictures a second give 40000 us and 30000/1001 give 33367. A missing or absurd
            // rate falls back to 40000.
            mFrameUs = rate >= 1.0 && rate <= 1000.0 ? int64_t(std::llround(1000000.0 / rate)) : 40000;
            mVolume = std::clamp(mOptions.volume, -10000, 0);
            if (voice) {
                mVoiceFormat = voiceFormat;
                mRingFrames = voiceFormat.rate;
                mZeroed = mRingFrames;
                mVoice = std::move(voice);
                mHasVoice = true;
            }
        }
        // Without a voice the sound decoder is dropped; ReadPacket checks pass.audio and then
        // skips the sound packets.
        if (!mHasVoice && pass->audio) avcodec_free_context(&pass->audio);
        error = MovieError::kNone;
        return pass;
    }

    // Called by FFmpeg inside its own loops; it reads an atomic because the decoder thread does
    // not hold the lock there.
    static int Interrupted(void* opaque)
    {
        return static_cast<FfmpegMoviePlayer*>(opaque)->mAbortFlag.load(std::memory_order_relaxed) ? 1 : 0;
    }

    // Moves the decoded picture into the queue when there is room.
    void QueuePictureLocked(Flow& flow)
    {
        // With the queue full the picture stays in the flow, so nothing further is decoded until
        // room appears.
        if (!flow.picture) return;
        while (mQueue.size() >= 2 && mQueue[1].timeUs <= mNowUs) {
            av_frame_free(&mQueue.front().frame);
            mQueue.pop_front();
        }
        if (mQueue.size() >= mQueueMax) return;
        mQueue.push_back(QueuedFrame{flow.picture, flow.pictureUs, flow.pictureIndex});
        flow.picture = nullptr;
        // The first queued picture completes the opening, and Start returns on this wake-up.
        mOpened = true;
        mCv.notify_all();
    }

    // Converts decoded sound to the device format (decoder thread, no lock).
    void ConvertSound(Flow& flow, Pass& pass, int64_t timeUs)
    {
        const AVFrame* f = pass.frame;
        if (!mHasVoice || f->nb_samples <= 0 || f->sample_rate <= 0 || f->ch_layout.nb_channels <= 0) return;
        // The resampler is kept between frames and rebuilt only when the format, rate or channel
        // layout changes, which can happen within a stream.
        if (!pass.swr || pass.swrFormat != f->format || pass.swrRate != f->sample_rate ||
            av_channel_layout_compare(&pass.swrLayout, &f->ch_layout) != 0) {
            swr_free(&pass.swr);
            av_channel_layout_uninit(&pass.swrLayout);
            AVChannelLayout in{};
            // A layout that gives only a channel count is replaced by the usual layout for that
            // count, since the resampler needs to know the speakers.
            if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&in, f->ch_layout.nb_channels);
            else if (av_channel_layout_copy(&in, &f->ch_layout) < 0) return;
            AVChannelLayout out{};
            av_channel_layout_default(&out, mVoiceFormat.channels);
            const int ok = swr_alloc_set_opts2(&pass.swr, &out, AV_SAMPLE_FMT_S16, int(mVoiceFormat.rate), &in,
                                               AVSampleFormat(f->format), f->sample_rate, 0, nullptr);
            av_channel_layout_uninit(&in);
            av_channel_layout_uninit(&out);
            if (ok < 0 || swr_init(pass.swr) < 0) {
                swr_free(&pass.swr);
                return;
            }
            av_channel_layout_copy(&pass.swrLayout, &f->ch_layout);
            pass.swrFormat = f->format;
            pass.swrRate = f->sample_rate;
        }
        // This is an upper bound; the buffer is cut to the frames really produced after the
        // conversion.
        const int room = swr_get_out_samples(pass.swr, f->nb_samples);
        if (room <= 0) return;
        SoundChunk chunk;
        chunk.samples.resize(size_t(room) * mVoiceFormat.channels);
        uint8_t* out = reinterpret_cast<uint8_t*>(chunk.samples.data());
        const int n = swr_convert(pass.swr, &out, room, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
        if (n <= 0) return;
        chunk.samples.resize(size_t(n) * mVoiceFormat.channels);
        // Round to the nearest frame, also for times before the start.
        const int64_t scaled = timeUs * int64_t(mVoiceFormat.rate);
        // Division truncates toward zero, hence the half added or subtracted first. At 44100 Hz,
        // 26122 us scale to 1151.98 frames and become 1152, where plain division would give 1151.
        chunk.start = (scaled >= 0 ? scaled + 500000 : scaled - 500000) / 1000000;
        flow.soundFrames += uint64_t(n);
        flow.sound.push_back(std::move(chunk));
        // Sound stamped far ahead of the pictures (damaged times) is let go
        // rather than held without bound.
        while (flow.soundFrames > 8 * mRingFrames && flow.sound.size() > 1) {
            const SoundChunk& c = flow.sound.front();
            flow.soundFrames -= c.samples.size() / mVoiceFormat.channels - c.at;
            flow.sound.pop_front();
        }
    }

    // Writes converted sound where it belongs on the ring, as far as there is room.
    void WriteSoundLocked(Flow& flow)
    {
        if (!mVoice) {
            flow.sound.clear();
            flow.soundFrames = 0;
            return;
        }
        // Must come first: the gap case below skips over frames without writing and relies on
        // their being silent already.
        ZeroAheadLocked();
        const uint32_t channels = mVoiceFormat.channels;
        const uint32_t align = mVoiceFormat.BlockAlign();
        // At 44100 Hz the slack is 441 frames. Within it a chunk is written directly behind the
        // previous one, not at its exact target.
        const int64_t slack = kSoundSlackUs * int64_t(mVoiceFormat.rate) / 1000000;
        // Sound may reach one ring beyond the played frames; anything further would overwrite
        // sound not yet played.
        const uint64_t limit = PlayedLocked() + mRingFrames;
        bool wrote = false;
        while (!flow.sound.empty()) {
            SoundChunk& c = flow.sound.front();
            const size_t total = c.samples.size() / channels;
            const int64_t target = c.start + int64_t(c.at);  // frames from the movie's start
            const int64_t written = int64_t(mWritten - mOrigin);
            size_t drop = 0;
            if (target < 0) {
                drop = size_t(-target);  // before the first picture
            } else if (target > written + slack) {
                // A gap (sound missing or starting late): the silence ahead stands for it.
                if (mOrigin + uint64_t(target) > limit) {
                    mWritten = std::max(mWritten, limit);
                    break;
                }
                mWritten = mOrigin + uint64_t(target);
                continue;
            } else if (target < written - slack) {
                // With a target of 1000 and 5000 frames already written, 4000 frames are dropped.
                // The cut below keeps this within the chunk, and the next chunk is then judged on
                // its own.
                drop = size_t(written - target);  // late: the mixer has passed it
            }
            if (drop > 0) {
                drop = std::min(drop, total - c.at);
                c.at += drop;
                flow.soundFrames -= drop;
                if (c.at == total) flow.sound.pop_front();
                continue;
            }
            const uint64_t space = limit > mWritten ? limit - mWritten : 0;
            if (space == 0) break;
            // The third bound stops at the end of the ring: at frame 44000 of 44100 only 100
            // frames are written, and the next round goes on at offset 0.
            const uint64_t n = std::min<uint64_t>({total - c.at, space, mRingFrames - mWritten % mRingFrames});
            mVoice->Write(uint32_t(mWritten % mRingFrames) * align, c.samples.data() + c.at * channels,
                          uint32_t(n) * align);
            mWritten += n;
            c.at += size_t(n);
            flow.soundFrames -= n;
            if (c.at == total) flow.sound.pop_front();
            wrote = true;
        }
        if (wrote) mCv.notify_all();
    }

    // Keeps the ring silent from the written end to one ring ahead of the mixer,
    // so a decoder that falls behind is heard as silence, never as old sound.
    void ZeroAheadLocked()
    {
        if (!mVoice) return;
        const uint64_t played = PlayedLocked();
        // The mixer overtook the decoder. Moving the written end up makes the missed sound count
        // as late, so WriteSoundLocked drops it instead of playing it behind the pictures.
        if (mWritten < played) mWritten = played;
        const uint64_t limit = played + mRingFrames;
        // Starts behind both the sound and the silence already laid down, so neither is
        // overwritten. With a ring of 44100, 10000 frames played and silence up to 54000, only the
        // 100 frames up to 54100 are cleared, at ring place 9900.
        uint64_t from = std::max(mWritten, mZeroed);
        const uint32_t align = mVoiceFormat.BlockAlign();
        while (from < limit) {
            const uint64_t n = std::min<uint64_t>(limit - from, mRingFrames - from % mRingFrames);
            mVoice->Write(uint32_t(from % mRingFrames) * align, nullptr, uint32_t(n) * align);
            from += n;
        }
        mZeroed = std::max(mZeroed, limit);
    }

    std::unique_ptr<MovieSource> mSource;
    MovieOptions mOptions;
    SystemClock mSystemClock;
    uint32_t mQueueMax = 4;
    std::thread mThread;
    movie::FrameConverter mConverter;  // main thread
    AVFrame* mCurrent = nullptr;       // main thread

    // Fixed once the first pass opened (before Open returns).
    int32_t mWidth = 0, mHeight = 0;
    double mFrameRate = 0.0;
    int64_t mFrameUs = 40000;
    SoundFormat mVoiceFormat;
    uint64_t mRingFrames = 0;
    bool mHasVoice = false;

    // The state below is shared under this lock once the decoder thread runs. mAbortFlag is atomic
    // because FFmpeg's callback reads it without the lock.
    mutable std::mutex mMutex;
    // Used in both directions: the decoder waits for room or a new generation, the main thread for
    // pictures and sound. Hence notify_all, and each side checks its own condition again.
    std::condition_variable mCv;
    bool mAbort = false;
    std::atomic<bool> mAbortFlag{false};
    bool mOpened = false;
    MovieError mOpenError = MovieError::kNone;
    State mState = State::kReady;
    uint64_t mGen = 0;
    bool mWantDecode = true;
    bool mDecoderEnded = false;
    bool mDecoderIdle = false;
    bool mSoundWritten = false;  // the pass's sound is all on the ring
    bool mPicturesDone = false;  // the pass's pictures are all in the queue
    // Movie time at which the last pass ends; meaningful only while mDecoderEnded is set.
    int64_t mEndUs = 0;
    int32_t mLoops = 0;
    std::deque<QueuedFrame> mQueue;
    int64_t mCurrentIndex = -1;
    // The last published clock value. The decoder uses it to discard pictures that are already
    // replaced.
    int64_t mNowUs = 0;
    // Movie time gathered from the clock source; used only when there is no voice.
    int64_t mMovieUs = 0;
    uint32_t mLastMs = 0;
    double mRate = 1.0;
    int32_t mVolume = 0;
    std::unique_ptr<SoundBuffer> mVoice;
    // Frames played by earlier voices that SetRate replaced; added to the present voice's count,
    // it keeps the absolute count rising.
    uint64_t mPlayedBase = 0;
    uint64_t mOrigin = 0;
    uint64_t mWritten = 0;
    uint64_t mZeroed = 0;

    friend class MoviePlayer;
};

}  // namespace

// An absent or empty source is refused before a thread is started. On any other failure the player
// is destroyed on return, which stops and joins its decoder thread. `error` may be null.
std::unique_ptr<MoviePlayer> MoviePlayer::Open(std::unique_ptr<MovieSource> source, const MovieOptions& options,
                                               MovieError* error)
{
    MovieError result = MovieError::kNoSource;
    std::unique_ptr<FfmpegMoviePlayer> player;
    if (source && source->Size() > 0) {
        movie::QuietFfmpegLog();
        player.reset(new (std::nothrow) FfmpegMoviePlayer(std::move(source), options));
        result = player ? player->Start() : MovieError::kNoMemory;
    }
    if (error) *error = result;
    if (result != MovieError::kNone) return nullptr;
    return player;
}

}  // namespace platform
