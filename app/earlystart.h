#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "common/localtext.h"
#include "media/mediaplayer.h"

namespace tavimo {

// A song given on the command line starts before Qt is loaded and the windows are built, so that
// it is heard tens of milliseconds sooner. The player itself is unchanged: it sees the media through
// this, and its own Open of that song, its first call, takes the song begun here instead of
// opening it again.
class EarlyStart final : public MediaPlayer {
public:
    explicit EarlyStart(MediaPlayer& media) : media_(media) {}
    ~EarlyStart() override;

    // The song the player will start for these command-line arguments, as the playlist takes
    // them: the last one it accepts, when the file is there. Empty when that cannot be told
    // before Qt has taken its own options out of the arguments.
    static LocalText SongToStart(const std::vector<LocalText>& args);
    // Opens and plays `path` at the volume the player starts with, on a thread of its own.
    void Begin(const LocalText& path);
    // The same for the program's command line, whose songs start before anything else; readies
    // the sound output whenever songs are given. Whether a song was begun.
    bool BeginCommandLine(int argc, char** argv);

    bool Open(const LocalText& path) override;
    void Play(std::int32_t startMs) override;
    void Pause() override;
    void Stop() override;
    int GetState() override;
    // Also from the lyrics search's thread, which exists only once a song was started.
    std::int32_t GetPosition() override { return media_.GetPosition(); }
    std::int32_t GetLength() override;
    void SetVolume(int left, int right) override;
    void PrepareOutput() override;
    // Waits for the song begun (if any) to reach the output, at most `limitMs` in all.
    void AwaitOutput(int limitMs) override;

private:
    // Every call waits for the start begun to be made; those that change what plays end the
    // chance to take it.
    void Join();

    MediaPlayer& media_;
    std::thread thread_;
    LocalText song_;
    bool opened_ = false;
    bool takeable_ = false;
    std::mutex mutex_;
    std::condition_variable begun_;
    bool played_ = false;  // the thread has asked to play; guarded by mutex_
};

}  // namespace tavimo
