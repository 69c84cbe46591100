#include "app/media/decoder.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "app/media/ffmpegdecoder.h"
#include "app/media/mpg123decoder.h"

namespace tavimo {

namespace {

// Bytes looked at to recognise the content; FFmpeg's MP3 probe wants several frames.
constexpr std::size_t kProbeBytes = 64 * 1024;

// Size of a leading ID3v2 tag (header and footer included), 0 when there is none.
long Id3v2Size(const unsigned char* b, std::size_t n) {
    if (n < 10 || std::memcmp(b, "ID3", 3) != 0 || b[3] == 0xFF || b[4] == 0xFF) return 0;
    if ((b[6] | b[7] | b[8] | b[9]) & 0x80) return 0;
    long size = (long{b[6]} << 21) | (long{b[7]} << 14) | (long{b[8]} << 7) | long{b[9]};
    return 10 + size + ((b[5] & 0x10) ? 10 : 0);
}

// Reads up to kProbeBytes after any ID3v2 tags (a cover picture can be far larger than the
// probe window), followed by FFmpeg's zero padding.
bool ReadProbeWindow(const std::string& utf8Path, std::vector<unsigned char>& out) {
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
    out.assign(kProbeBytes + AVPROBE_PADDING_SIZE, 0);
    std::size_t got = 0;
    if (std::fseek(f, offset, SEEK_SET) == 0) got = std::fread(out.data(), 1, kProbeBytes, f);
    std::fclose(f);
    out.resize(got + AVPROBE_PADDING_SIZE);
    return got > 0;
}

void QuietFfmpeg() {
    static std::once_flag quietOnce;
    // Damaged files make FFmpeg chatty; our own log names the failing call instead.
    std::call_once(quietOnce, [] { av_log_set_level(AV_LOG_QUIET); });
}

}  // namespace

std::unique_ptr<Decoder> OpenFfmpegDecoder(const LocalText& path) {
    QuietFfmpeg();
    return FfmpegDecoder::Open(LocalToUtf8(path), nullptr);
}

std::unique_ptr<Decoder> OpenDecoder(const LocalText& path) {
    QuietFfmpeg();
    const std::string utf8 = LocalToUtf8(path);
    std::vector<unsigned char> window;
    if (!ReadProbeWindow(utf8, window)) return nullptr;

    AVProbeData probe{};
    probe.filename = "";  // the content decides, never the name
    probe.buf = window.data();
    probe.buf_size = static_cast<int>(window.size() - AVPROBE_PADDING_SIZE);
    int score = 0;
    const AVInputFormat* format = av_probe_input_format3(&probe, 1, &score);
    if (!format || score < AVPROBE_SCORE_RETRY) {
        std::fprintf(stderr, "tavimo media: %s: not a recognised audio file\n", utf8.c_str());
        return nullptr;
    }
    if (std::strcmp(format->name, "mp3") == 0) {
        if (auto dec = Mpg123Decoder::Open(utf8)) return dec;
    }
    return FfmpegDecoder::Open(utf8, format);
}

}  // namespace tavimo
