#include "media/probewindow.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace tavimo {

namespace {

// Size of a leading ID3v2 tag (header and footer included), 0 when there is none.
long Id3v2Size(const unsigned char* b, std::size_t n) {
    if (n < 10 || std::memcmp(b, "ID3", 3) != 0 || b[3] == 0xFF || b[4] == 0xFF) return 0;
    if ((b[6] | b[7] | b[8] | b[9]) & 0x80) return 0;
    long size = (long{b[6]} << 21) | (long{b[7]} << 14) | (long{b[8]} << 7) | long{b[9]};
    return 10 + size + ((b[5] & 0x10) ? 10 : 0);
}

constexpr int kFreeFormat = -1;

// Length in bytes of the MPEG audio frame with header h, 0 when h is no valid header, kFreeFormat
// for a valid header of free format (bit rate index 0), whose length only the next header tells.
int MpegFrameLength(std::uint32_t h) {
    if ((h & 0xFFE00000u) != 0xFFE00000u) return 0;
    const int version = h >> 19 & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5, 1: reserved
    const int layer = h >> 17 & 3;    // 3: I, 2: II, 1: III, 0: reserved
    const int bitrateIndex = h >> 12 & 15;
    const int rateIndex = h >> 10 & 3;
    const int padding = h >> 9 & 1;
    if (version == 1 || layer == 0 || bitrateIndex == 15 || rateIndex == 3) return 0;
    if (bitrateIndex == 0) return kFreeFormat;
    static const int kBitrates[5][14] = {
        {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 I
        {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 II
        {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 III
        {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2 I
        {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG-2 II, III
    };
    static const int kRates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const int table = mpeg1 ? 3 - layer : (layer == 3 ? 3 : 4);
    const long bitrate = kBitrates[table][bitrateIndex - 1] * 1000L;
    const long rate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    if (layer == 3) return static_cast<int>((12 * bitrate / rate + padding) * 4);
    const long factor = layer == 1 && !mpeg1 ? 72 : 144;
    return static_cast<int>(factor * bitrate / rate + padding);
}

// Bytes of the padding slot the header asks for.
int PaddingBytes(std::uint32_t h) {
    const bool padded = h >> 9 & 1;
    const int layer = h >> 17 & 3;
    return padded ? (layer == 3 ? 4 : 1) : 0;
}

std::uint32_t HeaderAt(const unsigned char* b) {
    return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

// Version, layer and sample rate stay the same through a stream.
constexpr std::uint32_t kFixed = 0xFFFE0C00u;

// Length of a free-format frame without its padding: the distance to the next header of the
// same stream, less the first frame's padding. 0 when no such header follows.
int FreeFormatLength(const unsigned char* bytes, std::size_t size, std::size_t pos) {
    // The largest free-format frame: 640 kbit/s at 8 kHz (MPEG-2.5 layer III) is 5,760 bytes.
    constexpr std::size_t kLongest = 5761;
    const std::uint32_t first = HeaderAt(bytes + pos);
    for (std::size_t at = pos + 4; at + 4 <= size && at <= pos + kLongest; ++at) {
        const std::uint32_t h = HeaderAt(bytes + at);
        if ((h & kFixed) == (first & kFixed) && MpegFrameLength(h) == kFreeFormat)
            return static_cast<int>(at - pos) - PaddingBytes(first);
    }
    return 0;
}

}  // namespace

bool ReadProbeWindow(const std::string& utf8Path, std::size_t padding,
                     std::vector<unsigned char>& out) {
    std::FILE* f = std::fopen(utf8Path.c_str(), "rb");
    if (!f) return false;
    long offset = 0;
    unsigned char head[10];
    for (;;) {
        if (std::fseek(f, offset, SEEK_SET) != 0) break;
        std::size_t got = std::fread(head, 1, sizeof head, f);
        long tag = Id3v2Size(head, got);
        if (tag == 0) break;
        offset += tag;
    }
    out.assign(kProbeBytes + padding, 0);
    std::size_t got = 0;
    if (std::fseek(f, offset, SEEK_SET) == 0) got = std::fread(out.data(), 1, kProbeBytes, f);
    std::fclose(f);
    out.resize(got + padding);
    return got > 0;
}

bool StartsWithMpegFrames(const unsigned char* bytes, std::size_t size) {
    // Seven frames in a row, as FFmpeg's own probe asks of a file it is sure about.
    constexpr int kFrames = 7;
    std::size_t pos = 0;
    std::uint32_t first = 0;
    int freeLength = 0;  // free format: every frame has this length plus its padding
    for (int frames = 0; frames < kFrames; ++frames) {
        if (pos + 4 > size) return false;
        const std::uint32_t h = HeaderAt(bytes + pos);
        int length = MpegFrameLength(h);
        if (length == 0 || (frames > 0 && (h & kFixed) != (first & kFixed))) return false;
        // Free format (bit rate index 0) throughout, or never.
        if ((length == kFreeFormat) != (freeLength > 0) && frames > 0) return false;
        if (length == kFreeFormat) {
            if (frames == 0) freeLength = FreeFormatLength(bytes, size, pos);
            if (freeLength <= 0) return false;
            length = freeLength + PaddingBytes(h);
        }
        if (frames == 0) first = h;
        pos += static_cast<std::size_t>(length);
    }
    return true;
}

}  // namespace tavimo
