#pragma once

#include <cstdint>

namespace tavimo {

// What the header of a plain WAV file tells: a RIFF WAVE file of integer or float samples in one
// or two channels, the kinds FFmpeg reads just as the header says. Its rate and length are
// known from the header alone, exactly as FFmpeg finds them, so that a song can be opened
// without waiting for FFmpeg.
struct WaveHeader {
    int rate = 0;
    std::int64_t frames = 0;  // the audio the file holds, whatever the header claims beyond it
};

// Reads the header of the regular file `fd` of `fileSize` bytes. False for anything but a plain
// WAV file: RF64, more channels or another channel layout, other sample formats, a header that
// contradicts itself, and sound data that may be a compressed S/PDIF stream, which FFmpeg
// decodes as such.
bool ReadWaveHeader(int fd, std::int64_t fileSize, WaveHeader& out);

}  // namespace tavimo
