#include "media/decoder.h"

#include <unistd.h>

#include <vector>

#include "common/filenames.h"
#include "common/files.h"
#include "media/mpg123decoder.h"
#include "media/probewindow.h"
#include "media/processdecoder.h"
#include "media/waveheader.h"

namespace tavimo {

void PrepareDecodingHelper() {
    ProcessDecoder::PrepareSpare();
}

void ReapWaitingDecodingHelper() {
    ProcessDecoder::ReapSpareIfGone();
}

bool DecodingHelperWaiting() {
    return ProcessDecoder::SpareWaiting();
}

void AddHelperWaitingListener(const std::function<void()>* wake) {
    ProcessDecoder::AddSpareListener(wake);
}

void RemoveHelperWaitingListener(const std::function<void()>* wake) {
    ProcessDecoder::RemoveSpareListener(wake);
}

std::unique_ptr<Decoder> OpenFfmpegDecoder(const LocalText& path) {
    DecodeOutcome outcome;
    return ProcessDecoder::Open(LocalToFs(path), false, outcome);
}

std::unique_ptr<Decoder> OpenDecoder(const LocalText& path) {
    const std::string utf8 = LocalToFs(path);
    // A FIFO or a device named like a song must not stall the thread that opens it.
    long long size = 0;
    const int fd = OpenRegularFile(utf8, &size);
    if (fd < 0) return nullptr;
    WaveHeader wave;
    const bool plainWave = ReadWaveHeader(fd, size, wave);
    close(fd);
    // A plain WAV file's header tells its rate and length exactly: the helper opens the song
    // while the caller goes on, instead of holding it for the milliseconds that takes.
    if (plainWave) {
        if (auto dec = ProcessDecoder::OpenKnown(utf8, wave.rate, wave.frames)) return dec;
    }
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
