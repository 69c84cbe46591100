// tavimo-decode: decodes one song with FFmpeg for the player, which talks to it over its
// standard input and output (see decodeprotocol.h). Errors go to standard error.
extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "media/decodeprotocol.h"
#include "media/ffmpegdecoder.h"
#include "media/probewindow.h"

namespace tavimo {
namespace {

bool ReadAll(void* data, std::size_t size) {
    return MoveAll(static_cast<char*>(data), size,
                   [](char* p, std::size_t n) { return read(0, p, n); });
}

bool WriteAll(const void* data, std::size_t size) {
    return MoveAll(const_cast<char*>(static_cast<const char*>(data)), size,
                   [](char* p, std::size_t n) { return write(1, p, n); });
}

// Reads an open command and answers it; the decoder when the file holds a song to decode.
// False when the player has gone or spoke out of turn.
bool OpenSong(std::unique_ptr<FfmpegDecoder>& dec) {
    char command = 0;
    std::uint8_t probe = 0;
    std::uint32_t size = 0;
    if (!ReadAll(&command, 1)) return false;
    if (command != kDecodeOpen || !ReadAll(&probe, 1) || !ReadAll(&size, sizeof size) ||
        size > 65536)
        return false;
    std::string path(size, '\0');
    if (!ReadAll(path.data(), size)) return false;
    DecodeHeader header{DecodeOutcome::kNone, 0, 0};

    // The content decides, never the name.
    const AVInputFormat* format = nullptr;
    std::vector<unsigned char> window;
    const bool read = ReadProbeWindow(path, AVPROBE_PADDING_SIZE, window);
    // A RIFF or RF64 WAVE header is WAV beyond doubt; the probes of every format over the whole
    // window would take milliseconds of the song's start.
    const std::size_t got = read ? window.size() - AVPROBE_PADDING_SIZE : 0;
    if (got >= 12 &&
        (std::memcmp(window.data(), "RIFF", 4) == 0 ||
         std::memcmp(window.data(), "RF64", 4) == 0) &&
        std::memcmp(window.data() + 8, "WAVE", 4) == 0) {
        format = av_find_input_format("wav");
    } else if (read) {
        AVProbeData data{};
        data.filename = "";
        data.buf = window.data();
        data.buf_size = static_cast<int>(window.size() - AVPROBE_PADDING_SIZE);
        int score = 0;
        format = av_probe_input_format3(&data, 1, &score);
        if (score < AVPROBE_SCORE_RETRY) format = nullptr;
    }
    if (!format) {
        std::fprintf(stderr, "tavimo media: %s: not a recognised audio file\n", path.c_str());
    } else if (probe && std::strcmp(format->name, "mp3") == 0) {
        header.outcome = DecodeOutcome::kMp3;
    } else if ((dec = FfmpegDecoder::Open(path, format))) {
        header = {DecodeOutcome::kOpened, dec->SampleRate(), dec->LengthFrames()};
    }
    return WriteAll(&header, sizeof header);
}

int Run() {
    // Damaged files make FFmpeg chatty; our own log names the failing call instead.
    av_log_set_level(AV_LOG_QUIET);
    // A file that holds no song to decode here leaves the helper waiting for the next one. The
    // player may also never need it and close it unused.
    std::unique_ptr<FfmpegDecoder> dec;
    while (!dec) {
        if (!OpenSong(dec)) return 0;
    }

    char command = 0;
    std::vector<float> frames(2 * kDecodeMaxFrames);
    while (ReadAll(&command, 1)) {
        if (command == kDecodeRead) {
            std::uint32_t ask = 0;
            if (!ReadAll(&ask, sizeof ask)) return 1;
            ask = std::min(ask, kDecodeMaxFrames);
            const auto got = static_cast<std::uint32_t>(dec->Read(frames.data(), ask));
            if (!WriteAll(&got, sizeof got) || !WriteAll(frames.data(), got * 2 * sizeof(float)))
                return 1;
        } else if (command == kDecodeSeek) {
            std::int64_t frame = 0;
            if (!ReadAll(&frame, sizeof frame)) return 1;
            const std::uint8_t ok = dec->SeekTo(frame) ? 1 : 0;
            if (!WriteAll(&ok, sizeof ok)) return 1;
        } else {
            return 1;
        }
    }
    return 0;  // the player closed its end
}

}  // namespace
}  // namespace tavimo

int main(int argc, char**) {
    if (argc != 1 || isatty(0)) {
        std::fprintf(stderr,
                     "tavimo-decode: the player's decoding helper; it is not run by hand\n");
        return 2;
    }
    return tavimo::Run();
}
