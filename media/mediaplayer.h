#pragma once

// The media playback component: one song file at a time, driven through exactly these eight
// operations. Every operation is called on the user-interface thread, except GetPosition, which
// the lyrics search may also call from its own thread; implementations make that safe.

#include <cstdint>
#include <memory>

#include "common/localtext.h"

namespace tavimo {

class MediaPlayer {
public:
    enum State : int { kNotReady = 0, kPlaying = 1, kStopped = 2, kPaused = 3 };

    virtual ~MediaPlayer() = default;

    // Closes whatever was open, then opens the file; nothing plays until Play.
    virtual bool Open(const LocalText& path) = 0;
    // -1: from the current position (the start right after Open; resumes after Pause);
    // 0 or more: from that position in milliseconds. Ends a pause.
    virtual void Play(std::int32_t startMs) = 0;
    virtual void Pause() = 0;
    // Stops and rewinds to the start; the file stays open.
    virtual void Stop() = 0;
    // One of State: 2 also once the file has played to its end; 0 when nothing is open.
    virtual int GetState() = 0;
    // Milliseconds from the start of the file being heard; -1 when nothing is open.
    virtual std::int32_t GetPosition() = 0;
    // Whole seconds, fraction dropped; 0 when unknown.
    virtual std::int32_t GetLength() = 0;
    // Each channel 0 (silent) to 100 (full); a value outside that range leaves the channel alone.
    virtual void SetVolume(int left, int right) = 0;

    // Not one of the operations above: a hint that a song may start soon, so that the sound
    // output (its library and the sound server's connection) is brought up aside beforehand
    // instead of at the first Play. Returns at once.
    virtual void PrepareOutput() {}
    // Nor this: waits until the song played has first reached the sound output, or can no
    // longer (stopped, failed), at most `limitMs`. For a program about to load large libraries,
    // which would hold up the threads the output starts meanwhile.
    virtual void AwaitOutput(int /*limitMs*/) {}
};

// The player's real component.
std::unique_ptr<MediaPlayer> CreateMediaPlayer();

}  // namespace tavimo
