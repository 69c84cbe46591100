/*
 * Wraps a MediaPlayer so that a command-line song can be opened and played on a worker thread
 * before the interface exists, then hands that start to the player's first matching Open. Begin
 * launches the thread. Most forwarding calls join it first, so they act on media_ only after the
 * early start has finished. The start can be taken until the first Open, Play, Pause or Stop, and
 * only an Open of the same path reuses the thread's result. AwaitOutput waits for played_ under
 * mutex_, then spends what is left of its budget in media_'s own wait.
 */
#include "app/earlystart.h"

#include "app/appstate.h"
#include "common/filenames.h"
#include "common/files.h"
#include "playlist/playlisteditor.h"

namespace tavimo {

EarlyStart::~EarlyStart() {
    Join();
}

// Any argument beginning with '-' makes the result empty, even when an accepted song came before
// it. Otherwise the last accepted argument wins, and it is dropped if the file does not exist.
LocalText EarlyStart::SongToStart(const std::vector<LocalText>& args) {
    LocalText song;
    for (const LocalText& arg : args) {
        // A Qt option, whose value could look like a song: Qt decides, later.
        if (!arg.empty() && arg[0] == '-') return {};
        if (PlaylistEditor::AcceptsDroppedFile(arg)) song = arg;
    }
    return !song.empty() && PathExists(song) ? song : LocalText();
}

void EarlyStart::Begin(const LocalText& path) {
    // An empty path, or a thread already made, leaves everything as it was. song_ and takeable_
    // are set before the thread starts, so the thread reads a settled song_.
    if (path.empty() || thread_.joinable()) return;
    song_ = path;
    takeable_ = true;
    thread_ = std::thread([this] {
        // The volume first: not a sample may sound louder than the bar says.
        media_.SetVolume(kStartVolume, kStartVolume);
        opened_ = media_.Open(song_);
        media_.Play(-1);
        // played_ is set under the mutex, so AwaitOutput's predicate cannot miss this notify.
        std::lock_guard<std::mutex> lock(mutex_);
        played_ = true;
        begun_.notify_all();
    });
}

bool EarlyStart::BeginCommandLine(int argc, char** argv) {
    if (argc <= 1) return false;
    std::vector<LocalText> args;
    for (int i = 1; i < argc; ++i) args.push_back(FsToLocal(argv[i]));
    Begin(SongToStart(args));
    // After the song's thread is made: a thread cannot be made while a library loads, and the
    // output starts with loading SDL.
    media_.PrepareOutput();
    return thread_.joinable();
}

void EarlyStart::Join() {
    if (thread_.joinable()) thread_.join();
}

bool EarlyStart::Open(const LocalText& path) {
    Join();
    // Only the first Open can take the early start, and only for the same path. Another path, or
    // any later Open, opens afresh.
    const bool take = takeable_ && path == song_;
    takeable_ = false;
    return take ? opened_ : media_.Open(path);
}

void EarlyStart::Play(std::int32_t startMs) {
    Join();
    takeable_ = false;
    media_.Play(startMs);
}

void EarlyStart::Pause() {
    Join();
    takeable_ = false;
    media_.Pause();
}

void EarlyStart::Stop() {
    Join();
    takeable_ = false;
    media_.Stop();
}

int EarlyStart::GetState() {
    Join();
    return media_.GetState();
}

std::int32_t EarlyStart::GetLength() {
    Join();
    return media_.GetLength();
}

void EarlyStart::SetVolume(int left, int right) {
    Join();
    media_.SetVolume(left, right);
}

void EarlyStart::AwaitOutput(int limitMs) {
    // One deadline covers both waits. For example, with a 50 ms limit and a thread that signals
    // after 30 ms, about 20 ms go to media_.AwaitOutput. Without a thread, or without played_ by
    // the deadline, it returns at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!thread_.joinable() || !begun_.wait_until(lock, deadline, [this] { return played_; }))
            return;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() > 0) media_.AwaitOutput(static_cast<int>(left.count()));
}

void EarlyStart::PrepareOutput() {
    media_.PrepareOutput();
}

}  // namespace tavimo
