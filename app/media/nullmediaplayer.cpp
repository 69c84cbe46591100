#include "app/media/mediaplayer.h"

namespace tavimo {

namespace {

// Stands in until the decoding back end is built: every file reads as one that cannot be
// opened, which the rest of the player already handles.
class NullMediaPlayer final : public MediaPlayer {
  public:
    bool Open(const LocalText&) override { return false; }
    void Play(std::int32_t) override {}
    void Pause() override {}
    void Stop() override {}
    int GetState() override { return kNotReady; }
    std::int32_t GetPosition() override { return -1; }
    std::int32_t GetLength() override { return 0; }
    void SetVolume(int, int) override {}
};

}  // namespace

std::unique_ptr<MediaPlayer> CreateMediaPlayer() {
    return std::make_unique<NullMediaPlayer>();
}

}  // namespace tavimo
