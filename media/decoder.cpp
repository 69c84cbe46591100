#include "media/decoder.h"

#include <vector>

#include "media/mpg123decoder.h"
#include "media/probewindow.h"
#include "media/processdecoder.h"

namespace tavimo {

std::unique_ptr<Decoder> OpenFfmpegDecoder(const LocalText& path) {
    DecodeOutcome outcome;
    return ProcessDecoder::Open(LocalToUtf8(path), false, outcome);
}

std::unique_ptr<Decoder> OpenDecoder(const LocalText& path) {
    const std::string utf8 = LocalToUtf8(path);
    std::vector<unsigned char> window;
    if (!ReadProbeWindow(utf8, 0, window)) return nullptr;
    // Plain MP3, most songs, is recognised here and never needs FFmpeg; everything else is
    // recognised and decoded by FFmpeg in the helper.
    if (!StartsWithMpegFrames(window.data(), window.size())) {
        DecodeOutcome outcome;
        auto dec = ProcessDecoder::Open(utf8, true, outcome);
        if (outcome != DecodeOutcome::kMp3) return dec;
    }
    if (auto dec = Mpg123Decoder::Open(utf8)) return dec;
    // MP3 content that libmpg123 refuses.
    DecodeOutcome outcome;
    return ProcessDecoder::Open(utf8, false, outcome);
}

}  // namespace tavimo
