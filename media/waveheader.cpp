#include "media/waveheader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <vector>

namespace tavimo {

namespace {

// Real files hold a handful of chunks before their audio; a file with more is left to FFmpeg,
// which applies its own bound.
constexpr int kMaxChunksBeforeAudio = 64;
// FFmpeg takes a PCM WAV for a compressed S/PDIF stream when the start of its audio holds the
// stream's sync words.
constexpr std::int64_t kSpdifProbeBytes = 64 * 1024;
constexpr unsigned char kSpdifSync[] = {0x72, 0xF8, 0x1F, 0x4E};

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

// The rate and bytes per frame of a "fmt " chunk of a plain WAV file; 0 bytes otherwise.
int PlainFormat(const unsigned char* fmt, std::uint32_t size, int& rate) {
    if (size < 16) return 0;
    std::uint32_t tag = Le16(fmt);
    const std::uint32_t channels = Le16(fmt + 2);
    const std::uint32_t samplesPerSecond = Le32(fmt + 4);
    const std::uint32_t blockAlign = Le16(fmt + 12);
    const std::uint32_t bits = Le16(fmt + 14);
    if (tag == 0xFFFE) {
        // WAVE_FORMAT_EXTENSIBLE: the sub-format's tag leads its GUID. A channel mask other than
        // the plain one places the channels elsewhere, and FFmpeg mixes them accordingly.
        static constexpr unsigned char kGuidTail[] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                      0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        if (size < 40 || std::memcmp(fmt + 26, kGuidTail, sizeof kGuidTail) != 0) return 0;
        const std::uint32_t mask = Le32(fmt + 20);
        if (mask != 0 && mask != (channels == 1 ? 0x4u : 0x3u)) return 0;
        tag = Le16(fmt + 24);
    }
    if ((channels != 1 && channels != 2) || samplesPerSecond == 0 || samplesPerSecond > 768000)
        return 0;
    const bool integer = tag == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool floating = tag == 3 && (bits == 32 || bits == 64);
    if (!(integer || floating) || blockAlign != channels * bits / 8) return 0;
    rate = static_cast<int>(samplesPerSecond);
    return static_cast<int>(blockAlign);
}

}  // namespace

bool ReadWaveHeader(int fd, std::int64_t fileSize, WaveHeader& out) {
    unsigned char head[12];
    if (!ReadAt(fd, head, sizeof head, 0) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return false;
    int rate = 0, blockAlign = 0;
    std::int64_t at = 12;
    for (int chunks = 0; chunks < kMaxChunksBeforeAudio && at + 8 <= fileSize; ++chunks) {
        unsigned char chunk[8];
        if (!ReadAt(fd, chunk, sizeof chunk, at)) return false;
        const std::uint32_t size = Le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fmt[40] = {};
            const std::uint32_t take = std::min<std::uint32_t>(size, sizeof fmt);
            if (at + 8 + take > fileSize || !ReadAt(fd, fmt, take, at + 8)) return false;
            blockAlign = PlainFormat(fmt, size, rate);
            if (blockAlign == 0) return false;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (blockAlign == 0) return false;
            // A size of 0 or all ones was written by a recorder that never came back to fix
            // it: the audio runs to the end of the file. A size beyond the file is cut to it.
            const std::int64_t start = at + 8;
            std::int64_t bytes = fileSize - start;
            if (size != 0 && size != 0xFFFFFFFFu) bytes = std::min<std::int64_t>(bytes, size);
            const std::int64_t frames = bytes / blockAlign;
            if (frames <= 0) return false;
            std::vector<unsigned char> probe(
                static_cast<std::size_t>(std::min(bytes, kSpdifProbeBytes)));
            if (!ReadAt(fd, probe.data(), probe.size(), start) ||
                std::search(probe.begin(), probe.end(), std::begin(kSpdifSync),
                            std::end(kSpdifSync)) != probe.end())
                return false;
            out.rate = rate;
            out.frames = frames;
            return true;
        }
        at += 8 + static_cast<std::int64_t>(size) + (size & 1);
    }
    return false;
}

}  // namespace tavimo
