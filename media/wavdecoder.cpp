#include "media/wavdecoder.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace tavimo {

namespace {

// Real files hold a handful of chunks before their audio; a file with more goes to FFmpeg, which
// applies its own bound.
constexpr int kMaxChunksBeforeAudio = 64;
// FFmpeg takes a PCM WAV for a compressed S/PDIF stream when the start of its audio holds the
// stream's sync words; such files are left to it.
constexpr std::int64_t kSpdifProbeBytes = 64 * 1024;
constexpr unsigned char kSpdifSync[] = {0x72, 0xF8, 0x1F, 0x4E};
// What FFmpeg's resampler gives each side of a mono channel.
constexpr double kMonoToSide = M_SQRT1_2;

std::uint32_t Le16(const unsigned char* p) {
    return p[0] | p[1] << 8;
}

std::uint32_t Le32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool ReadAt(int fd, void* out, std::size_t size, std::int64_t at) {
    auto* p = static_cast<unsigned char*>(out);
    while (size > 0) {
        const ssize_t n = pread(fd, p, size, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

struct Format {
    WavDecoder::Sample sample;
    int channels;
    int rate;
    int blockAlign;
};

// The sample format of a "fmt " chunk, when it is one read here.
bool ParseFormat(const unsigned char* fmt, std::uint32_t size, Format& out) {
    if (size < 16) return false;
    std::uint32_t tag = Le16(fmt);
    const std::uint32_t channels = Le16(fmt + 2);
    const std::uint32_t rate = Le32(fmt + 4);
    const std::uint32_t blockAlign = Le16(fmt + 12);
    const std::uint32_t bits = Le16(fmt + 14);
    if (tag == 0xFFFE) {
        // WAVE_FORMAT_EXTENSIBLE: the sub-format's tag leads its GUID. A channel mask other than
        // the plain one places the channels elsewhere; FFmpeg mixes those.
        static constexpr unsigned char kGuidTail[] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                      0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        if (size < 40 || std::memcmp(fmt + 26, kGuidTail, sizeof kGuidTail) != 0) return false;
        const std::uint32_t mask = Le32(fmt + 20);
        if (mask != 0 && mask != (channels == 1 ? 0x4u : 0x3u)) return false;
        tag = Le16(fmt + 24);
    }
    if ((channels != 1 && channels != 2) || rate == 0 || rate > 768000) return false;
    if (tag == 1 && bits == 8) {
        out.sample = WavDecoder::Sample::kU8;
    } else if (tag == 1 && bits == 16) {
        out.sample = WavDecoder::Sample::kS16;
    } else if (tag == 1 && bits == 24) {
        out.sample = WavDecoder::Sample::kS24;
    } else if (tag == 1 && bits == 32) {
        out.sample = WavDecoder::Sample::kS32;
    } else if (tag == 3 && bits == 32) {
        out.sample = WavDecoder::Sample::kF32;
    } else if (tag == 3 && bits == 64) {
        out.sample = WavDecoder::Sample::kF64;
    } else {
        return false;
    }
    if (blockAlign != channels * bits / 8) return false;
    out.channels = static_cast<int>(channels);
    out.rate = static_cast<int>(rate);
    out.blockAlign = static_cast<int>(blockAlign);
    return true;
}

// One sample as FFmpeg converts it to float.
double SampleValue(WavDecoder::Sample sample, const unsigned char* p) {
    switch (sample) {
        case WavDecoder::Sample::kU8:
            return (p[0] - 0x80) * (1.0f / (1 << 7));
        case WavDecoder::Sample::kS16:
            return static_cast<std::int16_t>(Le16(p)) * (1.0f / (1 << 15));
        case WavDecoder::Sample::kS24:
            // FFmpeg widens 24 bits to 32 first.
            return static_cast<std::int32_t>(
                       (p[0] | p[1] << 8 | static_cast<std::uint32_t>(p[2]) << 16) << 8) *
                   (1.0f / (1u << 31));
        case WavDecoder::Sample::kS32:
            return static_cast<std::int32_t>(Le32(p)) * (1.0f / (1u << 31));
        case WavDecoder::Sample::kF32: {
            float v;
            const std::uint32_t bits = Le32(p);
            std::memcpy(&v, &bits, sizeof v);
            return v;
        }
        case WavDecoder::Sample::kF64: {
            double v;
            const std::uint64_t bits = Le32(p) | static_cast<std::uint64_t>(Le32(p + 4)) << 32;
            std::memcpy(&v, &bits, sizeof v);
            return v;
        }
    }
    return 0.0;
}

}  // namespace

std::unique_ptr<WavDecoder> WavDecoder::Open(int fd, std::int64_t fileSize) {
    unsigned char head[12];
    if (!ReadAt(fd, head, sizeof head, 0) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return nullptr;
    Format format{};
    bool haveFormat = false;
    std::int64_t at = 12;
    for (int chunks = 0; chunks < kMaxChunksBeforeAudio && at + 8 <= fileSize; ++chunks) {
        unsigned char chunk[8];
        if (!ReadAt(fd, chunk, sizeof chunk, at)) return nullptr;
        const std::uint32_t size = Le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fmt[40] = {};
            const std::uint32_t take = std::min<std::uint32_t>(size, sizeof fmt);
            if (at + 8 + take > fileSize || !ReadAt(fd, fmt, take, at + 8) ||
                !ParseFormat(fmt, size, format))
                return nullptr;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return nullptr;
            // A size of 0 or all ones was written by a recorder that never came back to fix
            // it: the audio runs to the end of the file. A size beyond the file is cut to it.
            const std::int64_t start = at + 8;
            std::int64_t bytes = fileSize - start;
            if (size != 0 && size != 0xFFFFFFFFu) bytes = std::min<std::int64_t>(bytes, size);
            const std::int64_t frames = bytes / format.blockAlign;
            if (frames <= 0) return nullptr;
            std::vector<unsigned char> probe(
                static_cast<std::size_t>(std::min(bytes, kSpdifProbeBytes)));
            if (!ReadAt(fd, probe.data(), probe.size(), start) ||
                std::search(probe.begin(), probe.end(), std::begin(kSpdifSync),
                            std::end(kSpdifSync)) != probe.end())
                return nullptr;
            std::unique_ptr<WavDecoder> dec(new WavDecoder());
            dec->fd_ = fd;
            dec->rate_ = format.rate;
            dec->channels_ = format.channels;
            dec->blockAlign_ = format.blockAlign;
            dec->sample_ = format.sample;
            dec->dataStart_ = start;
            dec->length_ = frames;
            return dec;
        }
        at += 8 + static_cast<std::int64_t>(size) + (size & 1);
    }
    return nullptr;
}

WavDecoder::~WavDecoder() {
    if (fd_ >= 0) close(fd_);
}

std::size_t WavDecoder::Read(float* out, std::size_t maxFrames) {
    const auto frames =
        static_cast<std::size_t>(std::min<std::int64_t>(maxFrames, length_ - next_));
    if (failed_ || frames == 0) return 0;
    bytes_.resize(frames * static_cast<std::size_t>(blockAlign_));
    std::size_t got = 0;
    while (got < bytes_.size()) {
        const ssize_t n = pread(fd_, bytes_.data() + got, bytes_.size() - got,
                                dataStart_ + next_ * blockAlign_ + static_cast<std::int64_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Cut short or unreadable since it was opened: the song ends with what was read.
            failed_ = true;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    const std::size_t count = got / static_cast<std::size_t>(blockAlign_);
    const int width = blockAlign_ / channels_;
    const unsigned char* p = bytes_.data();
    for (std::size_t i = 0; i < count; ++i) {
        if (channels_ == 1) {
            const auto v = static_cast<float>(SampleValue(sample_, p) * kMonoToSide);
            out[2 * i] = out[2 * i + 1] = v;
        } else {
            out[2 * i] = static_cast<float>(SampleValue(sample_, p));
            out[2 * i + 1] = static_cast<float>(SampleValue(sample_, p + width));
        }
        p += blockAlign_;
    }
    next_ += static_cast<std::int64_t>(count);
    return count;
}

bool WavDecoder::SeekTo(std::int64_t frame) {
    if (failed_) return false;
    next_ = std::clamp<std::int64_t>(frame, 0, length_);
    return true;
}

}  // namespace tavimo
