#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/decoder.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVInputFormat;
struct AVPacket;
struct SwrContext;

namespace tavimo {

// WAV, WMA and whatever else FFmpeg reads (also MP3 content that libmpg123 refuses). Frame
// numbers come from the stream's timestamps relative to the first decoded frame, which removes
// the stream's start_time and the decoder's own delay alike.
class FfmpegDecoder final : public Decoder {
public:
    // `format` is the demuxer chosen from the content. Null when no audio frame decodes.
    static std::unique_ptr<FfmpegDecoder> Open(const std::string& utf8Path,
                                               const AVInputFormat* format);
    ~FfmpegDecoder() override;

    int SampleRate() const override { return rate_; }
    std::int64_t LengthFrames() const override { return length_; }
    std::size_t Read(float* out, std::size_t maxFrames) override;
    bool SeekTo(std::int64_t frame) override;

private:
    FfmpegDecoder() = default;
    // Decodes the next frame into pending_; false at the end of the file.
    bool DecodeNext();
    bool ConvertFrame();

    AVFormatContext* format_ = nullptr;
    // The file read through a window of its own (a WAV read only up to its audio's end); null
    // when FFmpeg reads the file itself.
    AVIOContext* io_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    SwrContext* resampler_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int stream_ = -1;
    int rate_ = 0;
    std::int64_t length_ = 0;
    // Timestamp of the file's first decoded frame, in frames; the origin of frame numbers.
    std::int64_t firstPts_ = 0;
    // Timestamp of the stream's first packet, in frames: decoded frames lag their packets (a
    // WMA decoder answers two packets late), so a seek near the start aims here.
    std::int64_t firstPacketPts_ = 0;
    bool sawPacketPts_ = false;
    // Frame number of the next decoded frame when it carries no timestamp.
    std::int64_t nextFrame_ = 0;
    // Decoded frames before this one are dropped (exact seeking).
    std::int64_t skipUntil_ = 0;
    bool seekFromStart_ = false;  // the demuxer's timestamps after a seek are not exact
    int firstFrameSamples_ = 0;   // length of the first decoded frame
    int frameGrid_ = 0;           // snap timestamps to multiples of this many frames (0: don't)
    bool flushed_ = false;        // the demuxer is at its end and the decoder was drained
    bool ended_ = false;
    std::vector<float> pending_;  // decoded stereo frames not yet read
    std::size_t pendingPos_ = 0;  // in floats
};

}  // namespace tavimo
