#include "media/ffmpegdecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tavimo {

namespace {

void LogAv(const char* call, int err) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, text, sizeof text);
    std::fprintf(stderr, "tavimo media: %s: %s\n", call, text);
}

// Frames of decoding before a seek target, so that the overlapping transforms of MP3 and WMA
// are settled when the target is reached (about two frames are needed; this is generous).
constexpr double kPreRollSeconds = 0.2;
// Consecutive failed reads after which a file is treated as ended instead of retried forever.
constexpr int kMaxReadErrors = 64;

// A WAV file's chunks are walked one by one until its audio: each costs FFmpeg about a
// microsecond, so a file of millions of empty chunks held the opening for seconds. More chunks
// than this before the audio, and the file holds none; real files have a handful.
constexpr int kMaxChunksBeforeAudio = 4096;
// Past the audio's end FFmpeg walks the rest of the chunks too; a longer tail than this is not
// read at all.
constexpr std::int64_t kMaxTailBytes = 1 << 20;

// Where the audio of a RIFF WAVE file ends; 0 when the walk finds no audio within the bound, -1
// when the file is no plain RIFF WAVE file (FFmpeg then reads it as it is).
std::int64_t WaveAudioEnd(int fd, std::int64_t fileSize) {
    unsigned char head[12];
    if (pread(fd, head, sizeof head, 0) != 12 || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return -1;
    std::int64_t at = 12;
    for (int chunks = 0; chunks <= kMaxChunksBeforeAudio && at + 8 <= fileSize; ++chunks) {
        unsigned char chunk[8];
        if (pread(fd, chunk, sizeof chunk, at) != 8) return -1;
        const std::int64_t size =
            chunk[4] | chunk[5] << 8 | chunk[6] << 16 | static_cast<std::int64_t>(chunk[7]) << 24;
        if (std::memcmp(chunk, "data", 4) == 0)
            return size == 0xFFFFFFFF ? fileSize : std::min(fileSize, at + 8 + size + (size & 1));
        at += 8 + size + (size & 1);
    }
    return at + 8 <= fileSize ? 0 : -1;
}

// The first `size` bytes of a file, as FFmpeg's reader sees them.
struct FileWindow {
    int fd;
    std::int64_t size;
    std::int64_t pos = 0;

    static int Read(void* self, std::uint8_t* out, int count) {
        auto* w = static_cast<FileWindow*>(self);
        const std::int64_t left = w->size - w->pos;
        if (left <= 0) return AVERROR_EOF;
        ssize_t n;
        do {
            n = pread(w->fd, out, static_cast<std::size_t>(std::min<std::int64_t>(count, left)),
                      w->pos);
        } while (n < 0 && errno == EINTR);
        if (n < 0) return AVERROR(errno);
        if (n == 0) return AVERROR_EOF;
        w->pos += n;
        return static_cast<int>(n);
    }
    static std::int64_t Seek(void* self, std::int64_t offset, int whence) {
        auto* w = static_cast<FileWindow*>(self);
        if (whence & AVSEEK_SIZE) return w->size;
        switch (whence & ~AVSEEK_FORCE) {
            case SEEK_SET:
                break;
            case SEEK_CUR:
                offset += w->pos;
                break;
            case SEEK_END:
                offset += w->size;
                break;
            default:
                return AVERROR(EINVAL);
        }
        if (offset < 0) return AVERROR(EINVAL);
        w->pos = offset;
        return offset;
    }
};

void CloseWindow(AVIOContext** io) {
    if (!*io) return;
    auto* window = static_cast<FileWindow*>((*io)->opaque);
    av_freep(&(*io)->buffer);
    avio_context_free(io);
    close(window->fd);
    delete window;
}

// A WAV file with a long stretch after its audio is read through a window that ends with the
// audio. Null when FFmpeg is to read the file itself; false when the file holds no audio within
// the bound.
bool OpenWaveWindow(const std::string& utf8Path, AVIOContext** io) {
    const int fd = open(utf8Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return true;
    struct stat st;
    const std::int64_t end = fstat(fd, &st) == 0 && S_ISREG(st.st_mode)
                                 ? WaveAudioEnd(fd, static_cast<std::int64_t>(st.st_size))
                                 : -1;
    if (end == 0) {
        close(fd);
        return false;
    }
    if (end < 0 || st.st_size - end <= kMaxTailBytes) {
        close(fd);
        return true;
    }
    constexpr int kBufferBytes = 64 * 1024;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    auto* window = new FileWindow{fd, end};
    *io = buffer ? avio_alloc_context(buffer, kBufferBytes, 0, window, &FileWindow::Read, nullptr,
                                      &FileWindow::Seek)
                 : nullptr;
    if (!*io) {
        av_free(buffer);
        close(fd);
        delete window;
    }
    return true;
}

}  // namespace

std::unique_ptr<FfmpegDecoder> FfmpegDecoder::Open(const std::string& utf8Path,
                                                   const AVInputFormat* format) {
    std::unique_ptr<FfmpegDecoder> dec(new FfmpegDecoder());
    if (format && std::strcmp(format->name, "wav") == 0 && !OpenWaveWindow(utf8Path, &dec->io_)) {
        std::fprintf(stderr, "tavimo media: %s: no audio among the first chunks\n",
                     utf8Path.c_str());
        return nullptr;
    }
    if (dec->io_) {
        dec->format_ = avformat_alloc_context();
        if (!dec->format_) return nullptr;
        dec->format_->pb = dec->io_;
    }
    // The "file:" prefix keeps a colon in the name from being read as a protocol.
    const std::string url = "file:" + utf8Path;
    int rc = avformat_open_input(&dec->format_, url.c_str(), format, nullptr);
    if (rc < 0) {
        LogAv("avformat_open_input", rc);
        return nullptr;
    }
    // A WAVE header tells all a stream's parameters; FFmpeg's look at the first packets took
    // 5 ms of every WAV's start, which the user-interface thread waits for.
    const bool wave = std::strcmp(dec->format_->iformat->name, "wav") == 0;
    if (!wave && (rc = avformat_find_stream_info(dec->format_, nullptr)) < 0) {
        LogAv("avformat_find_stream_info", rc);
        return nullptr;
    }
    const AVCodec* codec = nullptr;
    rc = av_find_best_stream(dec->format_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (rc < 0) {
        LogAv("av_find_best_stream", rc);
        return nullptr;
    }
    dec->stream_ = rc;
    AVStream* stream = dec->format_->streams[dec->stream_];
    dec->codec_ = avcodec_alloc_context3(codec);
    if (!dec->codec_) {
        LogAv("avcodec_alloc_context3", AVERROR(ENOMEM));
        return nullptr;
    }
    if ((rc = avcodec_parameters_to_context(dec->codec_, stream->codecpar)) < 0) {
        LogAv("avcodec_parameters_to_context", rc);
        return nullptr;
    }
    if ((rc = avcodec_open2(dec->codec_, codec, nullptr)) < 0) {
        LogAv("avcodec_open2", rc);
        return nullptr;
    }
    dec->rate_ = dec->codec_->sample_rate;
    if (dec->rate_ <= 0 || dec->codec_->ch_layout.nb_channels <= 0) {
        std::fprintf(stderr, "tavimo media: %s: no usable audio stream\n", utf8Path.c_str());
        return nullptr;
    }
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    rc = swr_alloc_set_opts2(&dec->resampler_, &stereo, AV_SAMPLE_FMT_FLT, dec->rate_,
                             &dec->codec_->ch_layout, dec->codec_->sample_fmt, dec->rate_, 0,
                             nullptr);
    if (rc < 0) {
        LogAv("swr_alloc_set_opts2", rc);
        return nullptr;
    }
    if ((rc = swr_init(dec->resampler_)) < 0) {
        LogAv("swr_init", rc);
        return nullptr;
    }
    dec->frame_ = av_frame_alloc();
    dec->packet_ = av_packet_alloc();
    if (!dec->frame_ || !dec->packet_) {
        LogAv("av_frame_alloc", AVERROR(ENOMEM));
        return nullptr;
    }

    // The first frame must decode, and its timestamp is the origin of frame numbers.
    dec->firstPts_ = AV_NOPTS_VALUE;
    if (!dec->DecodeNext()) {
        std::fprintf(stderr, "tavimo media: %s: no audio frame decodes\n", utf8Path.c_str());
        return nullptr;
    }
    const AVRational frameBase{1, dec->rate_};
    std::int64_t duration = 0;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        duration = av_rescale_q(stream->duration, stream->time_base, frameBase);
    } else if (dec->format_->duration != AV_NOPTS_VALUE && dec->format_->duration > 0) {
        duration = av_rescale_q(dec->format_->duration, AV_TIME_BASE_Q, frameBase);
    }
    // The stream's duration does not include its start_time. For WMA it comes out less than one
    // codec frame above the decoded count, which is as close as the header tells.
    dec->length_ = duration;
    // The MP3 demuxer's timestamps after a seek are estimates (from the Xing table or the bit
    // rate); only decoding from the start finds an exact frame there.
    dec->seekFromStart_ = std::strcmp(dec->format_->iformat->name, "mp3") == 0;
    // Timestamps coarser than a sample (ASF counts milliseconds) are snapped to the codec's
    // fixed frame grid.
    if (stream->time_base.num * static_cast<std::int64_t>(dec->rate_) > stream->time_base.den)
        dec->frameGrid_ =
            dec->codec_->frame_size > 0 ? dec->codec_->frame_size : dec->firstFrameSamples_;
    // A duration that FFmpeg estimated from the bit rate (no exact count in the file), or that
    // needs more bytes than the file holds (a damaged or cut-off file; a header can claim any
    // size), is replaced by counting the decoded frames.
    const std::int64_t fileBytes = avio_size(dec->format_->pb);
    const std::int64_t bitRate = stream->codecpar->bit_rate;
    const bool estimated = dec->format_->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
    const bool tooLong =
        fileBytes > 0 && bitRate > 0 &&
        static_cast<double>(duration) / dec->rate_ * bitRate / 8 > fileBytes * 1.05 + 65536.0;
    if (duration <= 0 || estimated || tooLong) {
        std::vector<float> buffer(2 * 4096);
        std::int64_t counted = 0;
        while (const std::size_t n = dec->Read(buffer.data(), 4096)) counted += n;
        dec->length_ = counted;
        if (counted > 0 && !dec->SeekTo(0)) return nullptr;
    }
    if (dec->length_ <= 0) {
        std::fprintf(stderr, "tavimo media: %s: unknown duration\n", utf8Path.c_str());
        return nullptr;
    }
    return dec;
}

FfmpegDecoder::~FfmpegDecoder() {
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    swr_free(&resampler_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
    CloseWindow(&io_);
}

bool FfmpegDecoder::ConvertFrame() {
    const int count = frame_->nb_samples;
    if (count <= 0) return false;
    const std::int64_t ts = frame_->best_effort_timestamp;
    std::int64_t start = nextFrame_;
    if (firstFrameSamples_ == 0) firstFrameSamples_ = count;
    // Where decoding always runs on from the start, counting is exact; timestamps would not be,
    // as the first frame's does not account for the encoder delay the decoder trims from it.
    if (ts != AV_NOPTS_VALUE && !seekFromStart_) {
        const AVRational frameBase{1, rate_};
        const std::int64_t pts = av_rescale_q(ts, format_->streams[stream_]->time_base, frameBase);
        if (firstPts_ == AV_NOPTS_VALUE) firstPts_ = pts;
        start = pts - firstPts_;
        if (frameGrid_ > 0) start = (start + frameGrid_ / 2) / frameGrid_ * frameGrid_;
    } else if (firstPts_ == AV_NOPTS_VALUE) {
        firstPts_ = 0;
    }
    nextFrame_ = start + count;
    if (nextFrame_ <= skipUntil_) return false;

    pending_.resize(static_cast<std::size_t>(count) * 2);
    std::uint8_t* out[] = {reinterpret_cast<std::uint8_t*>(pending_.data())};
    int converted = swr_convert(resampler_, out, count,
                                const_cast<const std::uint8_t**>(frame_->extended_data), count);
    if (converted < 0) {
        LogAv("swr_convert", converted);
        return false;
    }
    pending_.resize(static_cast<std::size_t>(converted) * 2);
    pendingPos_ = 0;
    if (start < skipUntil_)
        pendingPos_ = std::min<std::size_t>(static_cast<std::size_t>(skipUntil_ - start) * 2,
                                            pending_.size());
    return pendingPos_ < pending_.size();
}

bool FfmpegDecoder::DecodeNext() {
    int readErrors = 0;
    while (!ended_) {
        int rc = avcodec_receive_frame(codec_, frame_);
        if (rc == 0) {
            bool got = ConvertFrame();
            av_frame_unref(frame_);
            if (got) return true;
            continue;
        }
        if (rc == AVERROR_EOF) {
            ended_ = true;
            break;
        }
        if (rc != AVERROR(EAGAIN)) {
            // A frame that does not decode is skipped; the next packet may be fine.
            LogAv("avcodec_receive_frame", rc);
        }
        if (flushed_) {
            ended_ = true;
            break;
        }
        rc = av_read_frame(format_, packet_);
        if (rc == AVERROR_EOF) {
            flushed_ = true;
            if ((rc = avcodec_send_packet(codec_, nullptr)) < 0) {
                LogAv("avcodec_send_packet", rc);
                ended_ = true;
            }
            continue;
        }
        if (rc < 0) {
            LogAv("av_read_frame", rc);
            if (++readErrors >= kMaxReadErrors) ended_ = true;
            continue;
        }
        readErrors = 0;
        if (packet_->stream_index == stream_) {
            if (!sawPacketPts_ && packet_->pts != AV_NOPTS_VALUE) {
                firstPacketPts_ = av_rescale_q(packet_->pts, format_->streams[stream_]->time_base,
                                               AVRational{1, rate_});
                sawPacketPts_ = true;
            }
            rc = avcodec_send_packet(codec_, packet_);
            if (rc < 0 && rc != AVERROR(EAGAIN)) LogAv("avcodec_send_packet", rc);
        }
        av_packet_unref(packet_);
    }
    return false;
}

std::size_t FfmpegDecoder::Read(float* out, std::size_t maxFrames) {
    std::size_t total = 0;
    while (total < maxFrames) {
        if (pendingPos_ >= pending_.size() && !DecodeNext()) break;
        const std::size_t n = std::min((pending_.size() - pendingPos_) / 2, maxFrames - total);
        std::memcpy(out + 2 * total, pending_.data() + pendingPos_, n * 2 * sizeof(float));
        pendingPos_ += n * 2;
        total += n;
    }
    return total;
}

bool FfmpegDecoder::SeekTo(std::int64_t frame) {
    frame = std::clamp<std::int64_t>(frame, 0, length_);
    const std::int64_t buffered =
        nextFrame_ - static_cast<std::int64_t>((pending_.size() - pendingPos_) / 2);
    if (seekFromStart_ && !ended_ && frame >= buffered) {
        // Forward: decoding on reaches it.
        const std::int64_t drop = std::min<std::int64_t>(
            frame - buffered, static_cast<std::int64_t>((pending_.size() - pendingPos_) / 2));
        pendingPos_ += static_cast<std::size_t>(drop) * 2;
        skipUntil_ = frame;
        return true;
    }
    AVStream* stream = format_->streams[stream_];
    const AVRational frameBase{1, rate_};
    const std::int64_t preRoll = static_cast<std::int64_t>(kPreRollSeconds * rate_);
    const std::int64_t from = seekFromStart_ ? 0 : std::max<std::int64_t>(frame - preRoll, 0);
    // Packets are found by their own timestamps, which lead the decoded frames: aim as far before
    // the first decoded frame as its packet was, so that a target near the start is reached.
    const std::int64_t lead =
        sawPacketPts_ ? std::max<std::int64_t>(firstPts_ - firstPacketPts_, 0) : 0;
    const std::int64_t ts = av_rescale_q(firstPts_ - lead + from - 1, frameBase, stream->time_base);
    int rc = avformat_seek_file(format_, stream_, INT64_MIN, ts, ts, 0);
    if (rc < 0) {
        // Some demuxers cannot seek by time near the start; rewinding the file always works.
        rc = av_seek_frame(format_, stream_, INT64_MIN, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
        if (rc < 0) rc = avformat_seek_file(format_, -1, INT64_MIN, 0, 0, AVSEEK_FLAG_BYTE);
    }
    pending_.clear();
    pendingPos_ = 0;
    avcodec_flush_buffers(codec_);
    flushed_ = false;
    ended_ = false;
    if (rc < 0) {
        LogAv("avformat_seek_file", rc);
        ended_ = true;
        return false;
    }
    if ((rc = swr_init(resampler_)) < 0) {
        LogAv("swr_init", rc);
        ended_ = true;
        return false;
    }
    skipUntil_ = frame;
    nextFrame_ = 0;
    return true;
}

}  // namespace tavimo
