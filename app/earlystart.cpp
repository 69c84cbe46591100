#include "app/earlystart.h"

#include "app/mainwindow.h"
#include "common/files.h"
#include "playlist/playlisteditor.h"

namespace tavimo {

EarlyStart::~EarlyStart() {
    Join();
}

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
    if (path.empty() || thread_.joinable()) return;
    song_ = path;
    takeable_ = true;
    thread_ = std::thread([this] {
        // The volume first: not a sample may sound louder than the bar says.
        media_.SetVolume(MainWindow::kStartVolume, MainWindow::kStartVolume);
        opened_ = media_.Open(song_);
        media_.Play(-1);
    });
}

void EarlyStart::Join() {
    if (thread_.joinable()) thread_.join();
}

bool EarlyStart::Open(const LocalText& path) {
    Join();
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

void EarlyStart::PrepareOutput() {
    media_.PrepareOutput();
}

}  // namespace tavimo
