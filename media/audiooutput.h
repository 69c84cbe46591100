#pragma once

// Sound output through SDL2: a device running at the song's sample rate, fed from a lock-free
// ring by the playback thread. The device's own consumption is the clock of the position.

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/samplering.h"

namespace tavimo {

class AudioOutput {
public:
    struct Clock {
        std::int64_t heard = 0;     // frames of the ring that have been played
        std::int64_t consumed = 0;  // frames the device has taken from the ring
        bool drained = false;       // the end was marked and the last frame has been played
    };

    AudioOutput();
    // Closes the device: the sound stops.
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // --- Playback thread only.
    // Opens the device for stereo 16-bit at `rate` (closing it first when open); it starts at once
    // with what the ring holds. Falls back to SDL's dummy driver when there is no sound device.
    // The ring and the clock are kept. May take a while.
    bool Open(int rate);
    // Frames the device asks for in one request at `rate`.
    static std::size_t PeriodFrames(int rate);
    // Frames the ring must hold before sound may start at `rate`: the device's first requests
    // come in quick succession, and a request the ring cannot fill would be padded with silence.
    std::size_t StartFrames(int rate) const {
        return std::min(2 * PeriodFrames(rate), ring_.Capacity() / 2);
    }
    // Brings up SDL's audio without opening a device; false when there is no driver at all.
    bool Prepare();
    int Rate() const { return rate_.load(); }
    // Fades the sound out (waiting for the device to take the fade, a period at most), then
    // closes the device. SDL lets what it holds play out first, holding the calling thread for
    // two device periods (about 190 ms at 44.1 kHz).
    void Close();
    bool IsOpen() const { return device_ != 0; }
    // Empties the ring and zeroes the clock; the gate must be closed. Sound still under way is
    // not cut off: the next few milliseconds of the ring play on, fading out, before whatever
    // is written next.
    void Reset();
    std::size_t Write(const float* frames, std::size_t count) { return ring_.Write(frames, count); }
    std::size_t Free() const { return ring_.Free(); }
    std::size_t Available() const { return ring_.Available(); }
    std::size_t Capacity() const { return ring_.Capacity(); }
    // Nothing follows what has been written so far.
    void MarkEnd() { endMarked_.store(true); }
    // The gate is closed, its fade is over and the device has played all it took.
    bool Idle() const;
    // The gate is closed and the device has taken its fade.
    bool Faded() const { return !running_.load() && faded_.load(); }

    // --- Any thread.
    // The callback takes from the ring only while running; opening and closing fade over a few
    // milliseconds so that pausing does not click.
    void SetRunning(bool running) { running_.store(running); }
    // Linear gains per channel (a negative one is left as it was); the callback glides to them
    // without clicks.
    void SetGains(float left, float right) {
        if (left >= 0.0f) targetGain_[0].store(left);
        if (right >= 0.0f) targetGain_[1].store(right);
    }
    Clock ReadClock() const;
    // Steady-clock time (ns) at which the first frame after the last Reset was taken, 0 before.
    std::int64_t FirstFrameTimeNs() const { return firstFrameNs_.load(); }

private:
    static void Callback(void* self, Uint8* stream, int len);
    void Fill(float* out, std::size_t frames);

    SDL_AudioDeviceID device_ = 0;  // playback thread only
    bool haveSdl_ = false;          // playback thread only

    SampleRing ring_;
    std::atomic<int> rate_{0};  // written by the playback thread while the callback is stopped
    std::atomic<bool> running_{false};
    std::atomic<bool> endMarked_{false};
    std::atomic<float> targetGain_[2];

    // Callback only (and Reset, under the device lock).
    std::vector<float> mix_;  // a request in float, before rounding; sized by Open
    float gain_[2] = {0.0f, 0.0f};
    float gate_ = 0.0f;              // fade of the running gate, 0..1
    std::vector<float> tail_;        // the fade-out of a cut, gains applied; played first
    std::size_t tailFrames_ = 0;     // frames in tail_
    std::size_t tailPos_ = 0;        // frames of tail_ played
    std::atomic<bool> faded_{true};  // written by the callback: closed gate, fade-out done
    float gateStep_ = 1.0f;
    float gainStep_ = 1.0f;

    // The clock, written by the callback (and by Reset under the device lock) as a seqlock so that
    // readers on any thread never block the callback: seq_ is odd while a write is under way.
    std::atomic<std::uint32_t> seq_{0};
    // The device still holds the request before the last one when it asks for the next: the
    // frames of the last request are heard after those of the previous request.
    std::atomic<std::int64_t> before_{0};      // frames taken before the previous request
    std::atomic<std::int64_t> prevGot_{0};     // ring frames in the previous request
    std::atomic<std::int64_t> prevFrames_{0};  // length of the previous request, silence included
    std::atomic<std::int64_t> lastGot_{0};     // ring frames in the last request
    std::atomic<std::int64_t> stampNs_{0};     // steady clock at the last callback
    std::atomic<bool> drained_{false};
    std::int64_t lastFrames_ = 0;  // length of the last request; callback only (and Reset)
    std::atomic<std::int64_t> firstFrameNs_{0};  // written by the callback and by Reset
    // Nobody hears the dummy driver: its requests are its clock and play at once. Set by Open.
    std::atomic<bool> heardAtOnce_{false};
};

}  // namespace tavimo
