#pragma once

#include <mpg123.h>

#include <string>

#include "media/decoder.h"

namespace tavimo {

// MP3 through libmpg123: the whole file is scanned at open, so the length is exact also for a VBR
// file without a Xing header, and seeks are sample-exact (gapless, encoder delay removed).
class Mpg123Decoder final : public Decoder {
public:
    // Null when libmpg123 does not accept the file or finds no audio frame in it.
    static std::unique_ptr<Mpg123Decoder> Open(const std::string& utf8Path);
    ~Mpg123Decoder() override;

    int SampleRate() const override { return rate_; }
    std::int64_t LengthFrames() const override { return length_; }
    std::size_t Read(float* out, std::size_t maxFrames) override;
    bool SeekTo(std::int64_t frame) override;

private:
    explicit Mpg123Decoder(mpg123_handle* handle) : handle_(handle) {}

    mpg123_handle* handle_;
    int rate_ = 0;
    std::int64_t length_ = 0;
    bool ended_ = false;
};

}  // namespace tavimo
