#include "media/sdlmediaplayer.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <vector>

#include "media/volumecurve.h"

namespace tavimo {

namespace {

// Frames decoded per step of the playback thread.
constexpr std::size_t kChunkFrames = 2048;
// The longest position in milliseconds.
constexpr std::int64_t kMaxMs = std::numeric_limits<std::int32_t>::max();
// The shortest sleep of the playback thread; also its period while a paused device plays out.
constexpr auto kRefillPeriod = std::chrono::milliseconds(20);
// How often the playback thread looks for decoding helpers that have ended.
constexpr auto kReapPeriod = std::chrono::seconds(1);

}  // namespace

std::unique_ptr<MediaPlayer> CreateMediaPlayer() {
    return std::make_unique<SdlMediaPlayer>();
}

SdlMediaPlayer::SdlMediaPlayer() {
    helperWaiting_ = [this] {
        std::lock_guard<std::mutex> lock(mutex_);
        wake_.notify_all();
    };
    AddHelperWaitingListener(&helperWaiting_);
    thread_ = std::thread([this] { Run(); });
}

SdlMediaPlayer::~SdlMediaPlayer() {
    RemoveHelperWaitingListener(&helperWaiting_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        output_.SetRunning(false);
        // Closing never waits for a helper: whatever it is doing ends now.
        if (decoder_) decoder_->Abort();
    }
    wake_.notify_all();
    thread_.join();
}

void SdlMediaPlayer::PrepareOutput() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (outputWanted_) return;
        outputWanted_ = true;
    }
    wake_.notify_all();
}

void SdlMediaPlayer::AwaitOutput(int limitMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    outputOpened_.wait_for(lock, std::chrono::milliseconds(limitMs),
                           [this] { return outputTried_ || state_ != kPlaying || failed_; });
}

bool SdlMediaPlayer::Open(const LocalText& path) {
    // Reading and scanning the file happens here, outside the lock: the playback thread and
    // GetPosition callers go on meanwhile.
    std::unique_ptr<Decoder> dec = OpenDecoder(path);
    std::unique_ptr<Decoder> unused;
    bool ok = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++generation_;
        output_.SetRunning(false);
        unused = std::move(incoming_);
        outputWanted_ = true;
        // The song being replaced is not waited for, whatever its helper is doing.
        if (decoder_) decoder_->Abort();
        decoderChanged_ = true;
        live_ = false;
        failed_ = false;
        anchor_ = 0;
        ok = dec != nullptr;
        open_ = ok;
        state_ = ok ? kStopped : kNotReady;
        rate_ = ok ? dec->SampleRate() : 0;
        // Positions are 32-bit milliseconds: a longer song (only a header could claim one) is
        // played as far as they reach, and no arithmetic on frames can overflow.
        length_ = ok ? std::min(dec->LengthFrames(), kMaxMs / 1000 * rate_) : 0;
        // The thread prepares the start so that Play begins at once.
        pendingSeek_ = ok ? 0 : -1;
        incoming_ = std::move(dec);
    }
    wake_.notify_all();
    return ok;
}

void SdlMediaPlayer::StartAtLocked(std::int64_t frame) {
    ++generation_;
    output_.SetRunning(false);
    pendingSeek_ = std::clamp<std::int64_t>(frame, 0, length_);
    anchor_ = pendingSeek_;
    live_ = false;
}

void SdlMediaPlayer::Play(std::int32_t startMs) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!open_ || failed_) return;
        CheckEndLocked();
        if (startMs >= 0) {
            StartAtLocked(static_cast<std::int64_t>(startMs) * rate_ / 1000);
        } else if (state_ == kPlaying) {
            return;
        } else if (live_) {
            // Paused, or stopped with the start prepared: the ring holds what follows, and the
            // playback thread lets the sound go once it holds enough.
        } else if (pendingSeek_ < 0) {
            // Played to the end: from the start again, as a new play would.
            StartAtLocked(anchor_ >= length_ ? 0 : anchor_);
        }
        state_ = kPlaying;
    }
    wake_.notify_all();
}

void SdlMediaPlayer::Pause() {
    std::lock_guard<std::mutex> lock(mutex_);
    CheckEndLocked();
    if (state_ != kPlaying) return;
    state_ = kPaused;
    output_.SetRunning(false);
}

void SdlMediaPlayer::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!open_ || failed_) return;
        StartAtLocked(0);
        state_ = kStopped;
    }
    wake_.notify_all();
}

int SdlMediaPlayer::GetState() {
    std::lock_guard<std::mutex> lock(mutex_);
    CheckEndLocked();
    return state_;
}

std::int32_t SdlMediaPlayer::GetPosition() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_) return -1;
    CheckEndLocked();
    return static_cast<std::int32_t>(std::min(PositionFramesLocked() * 1000 / rate_, kMaxMs));
}

std::int32_t SdlMediaPlayer::GetLength() {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_ ? static_cast<std::int32_t>(length_ / rate_) : 0;
}

void SdlMediaPlayer::FailLocked() {
    // As good as ended: the position rests at the end, so that the player goes on to the next
    // song, and nothing more plays from this file.
    failed_ = true;
    state_ = kNotReady;
    outputOpened_.notify_all();
    anchor_ = length_;
    live_ = false;
    pendingSeek_ = -1;
    output_.SetRunning(false);
}

void SdlMediaPlayer::SetVolume(int left, int right) {
    std::lock_guard<std::mutex> lock(mutex_);
    float gains[2] = {-1.0f, -1.0f};
    const int volumes[2] = {left, right};
    for (int c = 0; c < 2; ++c)
        if (volumes[c] >= 0 && volumes[c] <= 100) gains[c] = VolumeToGain(volumes[c]);
    output_.SetGains(gains[0], gains[1]);
}

std::int64_t SdlMediaPlayer::PositionFramesLocked() {
    if (!live_) return anchor_;
    // The clock's model may step back a few milliseconds after a late request; the position
    // never does.
    heardFloor_ = std::max(heardFloor_, output_.ReadClock().heard);
    return segmentStart_ + heardFloor_;
}

void SdlMediaPlayer::CheckEndLocked() {
    if (state_ != kPlaying || !live_) return;
    const AudioOutput::Clock clock = output_.ReadClock();
    if (!clock.drained) return;
    if (failed_) {
        FailLocked();
        return;
    }
    // Played out: the position rests at the end, where the length says the song ends.
    state_ = kStopped;
    anchor_ = std::max(segmentStart_ + clock.heard, length_);
    live_ = false;
    output_.SetRunning(false);
}

std::chrono::milliseconds SdlMediaPlayer::RefillWait(bool segmentDone) const {
    // Each wake-up costs more than decoding a few thousand frames, so the thread sleeps until
    // the ring is down to half (about a third of a second at 44.1 kHz, ample under load), or,
    // once the song is decoded, until the device has taken the rest.
    const auto available = static_cast<std::int64_t>(output_.Available());
    const std::int64_t frames =
        segmentDone ? available : available - static_cast<std::int64_t>(output_.Capacity() / 2);
    const int rate = decoder_ ? decoder_->SampleRate() : 0;
    const std::int64_t ms = rate > 0 ? frames * 1000 / rate : 0;
    return std::max(std::chrono::milliseconds(ms), kRefillPeriod);
}

void SdlMediaPlayer::Run() {
    // Named for tools that show threads (top, perf), and for the tests.
    pthread_setname_np(pthread_self(), "tavimo-play");
    std::vector<float> chunk(kChunkFrames * 2);
    bool segmentDone = false;  // the decoder's end was passed to the output
    bool outputPrepared = false;

    auto nextReap = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(mutex_);
    while (!quit_) {
        // SDL's audio and its sound-server connection come up when a song is near, not with the
        // program: until then they would only hold memory. No device is opened here: closing one
        // holds the closing thread for two device periods.
        if (outputWanted_ && !outputPrepared) {
            lock.unlock();
            output_.Prepare();
            outputPrepared = true;
            lock.lock();
            continue;
        }
        // A decoding helper that ended while it waited for a song is reaped within a second,
        // whatever plays meanwhile.
        if (const auto now = std::chrono::steady_clock::now(); now >= nextReap) {
            nextReap = now + kReapPeriod;
            lock.unlock();
            ReapWaitingDecodingHelper();
            lock.lock();
            continue;
        }
        std::unique_ptr<Decoder> retired;
        if (decoderChanged_) {
            retired = std::move(decoder_);
            decoder_ = std::move(incoming_);
            decoderChanged_ = false;
            helperTaken_ = decoder_ && decoder_->HasHelper();
        }
        const std::int64_t seek = pendingSeek_;
        if (seek >= 0 && decoder_) {
            pendingSeek_ = -1;
            const std::uint64_t generation = generation_;
            lock.unlock();
            retired.reset();
            // A device at the right rate stays open: SDL holds the thread that closes one for two
            // device periods (about 190 ms), which every seek and song change would wait for.
            // What it still holds of the old place plays out (at most one period), and the new
            // start follows it with a fade-in.
            if (output_.IsOpen() && output_.Rate() != decoder_->SampleRate()) output_.Close();
            output_.Reset();
            const bool ok = decoder_->SeekTo(seek);
            segmentDone = false;
            lock.lock();
            if (generation == generation_) {
                segmentStart_ = seek;
                heardFloor_ = 0;
                live_ = ok;
                if (!ok) FailLocked();
            }
            continue;
        }
        if (retired) {
            lock.unlock();
            retired.reset();
            lock.lock();
            continue;
        }
        if (!decoder_ || !live_) {
            if (output_.IsOpen()) {
                lock.unlock();
                output_.Close();
                lock.lock();
                continue;
            }
            IdleWait(lock);
            continue;
        }
        CheckEndLocked();
        const bool playing = state_ == kPlaying;
        const int rate = decoder_->SampleRate();
        // Sound starts only with enough decoded to answer the device's first requests in full:
        // a request padded with silence would be a hole in the song.
        const std::size_t startFrames = output_.StartFrames(rate);
        if (playing && output_.IsOpen() && (segmentDone || output_.Available() >= startFrames))
            output_.SetRunning(true);
        const std::uint64_t generation = generation_;
        if (!segmentDone && output_.Free() >= kChunkFrames) {
            lock.unlock();
            const std::size_t n = decoder_->Read(chunk.data(), kChunkFrames);
            lock.lock();
            // A seek or open that came meanwhile discards this chunk with the ring anyway.
            if (generation != generation_) continue;
            if (n > 0) {
                output_.Write(chunk.data(), n);
            } else {
                // A decoder that broke down ends the song once what it gave has played.
                failed_ = decoder_->Failed();
                output_.MarkEnd();
                segmentDone = true;
            }
            // Enough for the first requests: start the device before filling the rest.
            if (!playing || output_.IsOpen() || (!segmentDone && output_.Available() < startFrames))
                continue;
        }
        if (playing && !output_.IsOpen()) {
            output_.SetRunning(true);
            lock.unlock();
            output_.Open(rate);
            lock.lock();
            outputTried_ = true;
            outputOpened_.notify_all();
            continue;
        }
        // The next song's helper starts here, with this song's sound under way, and not in
        // Open on the user-interface thread.
        if (helperTaken_) {
            helperTaken_ = false;
            lock.unlock();
            PrepareDecodingHelper();
            lock.lock();
            continue;
        }
        if (playing) {
            wake_.wait_for(lock, RefillWait(segmentDone));
        } else if (output_.IsOpen()) {
            // Paused or ended: the device is closed once it has played what it took.
            if (output_.Idle()) {
                lock.unlock();
                output_.Close();
                lock.lock();
            } else {
                wake_.wait_for(lock, kRefillPeriod);
            }
        } else {
            IdleWait(lock);
        }
    }
}

void SdlMediaPlayer::IdleWait(std::unique_lock<std::mutex>& lock) {
    // A helper that ends while its song waits, or while it waits for the next song, is reaped
    // within a second, not at the next song. Without one nothing needs the thread until it is
    // woken: an idle player uses no CPU.
    if (!(decoder_ && decoder_->HasHelper()) && !DecodingHelperWaiting()) {
        wake_.wait(lock);
        return;
    }
    if (wake_.wait_for(lock, kReapPeriod) == std::cv_status::timeout && decoder_)
        decoder_->ReapIfGone();
}

}  // namespace tavimo
