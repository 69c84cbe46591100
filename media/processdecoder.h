#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "media/decodeprotocol.h"
#include "media/decoder.h"

namespace tavimo {

// A song decoded by FFmpeg in a helper process (tavimo-decode), which this decoder takes over
// and ends. Reads and seeks wait on the helper; they belong on the playback thread.
class ProcessDecoder final : public Decoder {
public:
    // The helper recognises the content from the data; with `probe` it answers kMp3 for MP3
    // instead of decoding it. The decoder is null unless the outcome is kOpened.
    static std::unique_ptr<ProcessDecoder> Open(const std::string& utf8Path, bool probe,
                                                DecodeOutcome& outcome);
    ~ProcessDecoder() override;

    int SampleRate() const override { return rate_; }
    std::int64_t LengthFrames() const override { return length_; }
    std::size_t Read(float* out, std::size_t maxFrames) override;
    bool SeekTo(std::int64_t frame) override;

private:
    ProcessDecoder(pid_t pid, int socket) : pid_(pid), socket_(socket) {}
    bool Send(const void* data, std::size_t size);
    bool Receive(void* data, std::size_t size);

    pid_t pid_;
    int socket_;
    int rate_ = 0;
    std::int64_t length_ = 0;
    bool broken_ = false;  // the helper is gone or spoke out of turn: reads as ended
};

}  // namespace tavimo
