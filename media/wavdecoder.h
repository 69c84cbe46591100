#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "media/decoder.h"

namespace tavimo {

// A RIFF WAVE file of plain integer or float samples in one or two channels, read in the player
// itself: most WAV songs are such, and the decoding helper's start and FFmpeg's look at the file
// held their opening for up to 15 ms. The samples come out as FFmpeg gives them (a mono channel
// at -3 dB on each side), so a song sounds the same whichever reads it.
class WavDecoder final : public Decoder {
public:
    // Takes `fd` (a regular file of `fileSize` bytes) when the file is such a WAV file; null and
    // `fd` left to the caller otherwise: FFmpeg reads everything else, RF64 and sound data that
    // looks like a compressed S/PDIF stream included.
    static std::unique_ptr<WavDecoder> Open(int fd, std::int64_t fileSize);
    ~WavDecoder() override;

    int SampleRate() const override { return rate_; }
    std::int64_t LengthFrames() const override { return length_; }
    std::size_t Read(float* out, std::size_t maxFrames) override;
    bool SeekTo(std::int64_t frame) override;
    bool Failed() const override { return failed_; }

    enum class Sample { kU8, kS16, kS24, kS32, kF32, kF64 };

private:
    WavDecoder() = default;

    int fd_ = -1;
    int rate_ = 0;
    int channels_ = 0;
    int blockAlign_ = 0;
    Sample sample_ = Sample::kS16;
    std::int64_t dataStart_ = 0;
    std::int64_t length_ = 0;
    std::int64_t next_ = 0;
    bool failed_ = false;
    std::vector<unsigned char> bytes_;
};

}  // namespace tavimo
