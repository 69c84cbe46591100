#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "media/audiooutput.h"
#include "media/decoder.h"
#include "media/mediaplayer.h"

namespace tavimo {

// The media player: decoding on a playback thread of its own, sound through SDL2. The calling
// thread never waits on decoding or on the device; only Open reads the file (to know its exact
// length at once).
class SdlMediaPlayer final : public MediaPlayer {
public:
    SdlMediaPlayer();
    // Stops the sound and closes the device.
    ~SdlMediaPlayer() override;

    bool Open(const LocalText& path) override;
    void Play(std::int32_t startMs) override;
    void Pause() override;
    void Stop() override;
    int GetState() override;
    std::int32_t GetPosition() override;
    std::int32_t GetLength() override;
    void SetVolume(int left, int right) override;
    void PrepareOutput() override;
    void AwaitOutput(int limitMs) override;

    // Steady-clock time (ns) at which the device took the first frame since the last start or
    // seek, 0 while it has not; for measurements.
    std::int64_t FirstFrameTimeNs() const { return output_.FirstFrameTimeNs(); }

private:
    void Run();
    void StartAtLocked(std::int64_t frame);
    void CheckEndLocked();
    // Waits for work while nothing plays (playback thread, mutex_ held).
    void IdleWait(std::unique_lock<std::mutex>& lock);
    // The decoder broke down: the song reads as ended.
    void FailLocked();
    std::int64_t PositionFramesLocked();
    // How long the playback thread may sleep while playing (playback thread, mutex_ held).
    std::chrono::milliseconds RefillWait(bool segmentDone) const;

    // Lock order: mutex_, then SDL's device lock (taken inside AudioOutput).
    std::mutex mutex_;
    std::condition_variable wake_;         // the playback thread waits here for work
    std::condition_variable outputOpened_;  // AwaitOutput waits here
    std::function<void()> helperWaiting_;  // wakes the thread when a helper starts to wait

    int state_ = kNotReady;              // guarded by mutex_
    bool open_ = false;                  // guarded by mutex_
    int rate_ = 0;                       // guarded by mutex_
    std::int64_t length_ = 0;            // frames; guarded by mutex_
    std::int64_t anchor_ = 0;            // position while !live_; guarded by mutex_
    bool live_ = false;                  // position follows the device; guarded by mutex_
    std::int64_t segmentStart_ = 0;      // frame the ring's audio starts at; guarded by mutex_
    std::int64_t heardFloor_ = 0;        // most heard of the segment so far; guarded by mutex_
    std::uint64_t generation_ = 0;       // bumped by open, seek, stop; guarded by mutex_
    std::unique_ptr<Decoder> incoming_;  // opened, not yet taken over; guarded by mutex_
    bool decoderChanged_ = false;        // guarded by mutex_
    bool helperTaken_ = false;           // the decoder took the waiting helper; playback thread
    std::int64_t pendingSeek_ = -1;      // frame to restart the output at; guarded by mutex_
    bool failed_ = false;                // the decoder broke down; guarded by mutex_
    bool quit_ = false;                  // guarded by mutex_
    bool outputWanted_ = false;          // bring the output up; guarded by mutex_
    bool outputTried_ = false;           // a device open was made; guarded by mutex_

    // Replaced by the playback thread under mutex_ and used by it outside the lock; other
    // threads only Abort it, under mutex_.
    std::unique_ptr<Decoder> decoder_;
    AudioOutput output_;  // see its own rules; gate and gains from any thread
    std::thread thread_;
};

}  // namespace tavimo
