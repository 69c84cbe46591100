#pragma once

// A media component with a clock the test moves by hand. Files play for the length given to
// SetLength (65.9 s by default); those marked unplayable cannot be opened.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "media/mediaplayer.h"

namespace tavimo {

class FakeMediaPlayer : public MediaPlayer {
public:
    bool Open(const LocalText& path) override {
        log.push_back("open " + path);
        open_ = unplayable.count(path) == 0;
        path_ = path;
        state_ = open_ ? kStopped : kNotReady;
        position_ = 0;
        return open_;
    }
    void Play(std::int32_t startMs) override {
        log.push_back("play " + std::to_string(startMs));
        if (!open_) return;
        if (startMs >= 0) position_ = startMs < LengthMs() ? startMs : LengthMs();
        state_ = kPlaying;
    }
    void Pause() override {
        log.push_back("pause");
        if (state_ == kPlaying) state_ = kPaused;
    }
    void Stop() override {
        log.push_back("stop");
        if (!open_) return;
        state_ = kStopped;
        position_ = 0;
    }
    int GetState() override { return state_; }
    std::int32_t GetPosition() override { return open_ ? position_ : -1; }
    std::int32_t GetLength() override { return open_ ? LengthMs() / 1000 : 0; }
    void SetVolume(int left, int right) override {
        if (left >= 0 && left <= 100) volume = left;
        log.push_back("volume " + std::to_string(left) + " " + std::to_string(right));
    }
    void PrepareOutput() override { ++outputPrepares; }
    void AwaitOutput(int) override { log.push_back("await"); }

    // Plays on for ms milliseconds; at the end of the file it stops there, as the real one does.
    void Advance(std::int32_t ms) {
        if (state_ != kPlaying) return;
        position_ += ms;
        if (position_ >= LengthMs()) {
            position_ = LengthMs();
            state_ = kStopped;
        }
    }
    void SetLength(const LocalText& path, std::int32_t ms) { lengths[path] = ms; }
    const LocalText& OpenPath() const { return path_; }

    std::vector<std::string> log;
    std::set<LocalText> unplayable;
    std::map<LocalText, std::int32_t> lengths;
    int volume = -1;
    int outputPrepares = 0;

private:
    std::int32_t LengthMs() const {
        const auto it = lengths.find(path_);
        return it == lengths.end() ? 65900 : it->second;
    }

    bool open_ = false;
    LocalText path_;
    int state_ = kNotReady;
    std::int32_t position_ = 0;
};

}  // namespace tavimo
