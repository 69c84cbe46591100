#pragma once

// What the player and its decoding helper (tavimo-decode) say to each other over a socket
// pair: the helper decodes WAV, WMA and whatever else needs FFmpeg, whose libraries would
// otherwise be loaded at every start of the player though most songs are MP3.
//
//   player         'O' uint8 probe, uint32 n, n bytes of the file's path (UTF-8)
//   helper         DecodeHeader
//   player         'R' uint32 maxFrames        -> helper: uint32 n, n stereo float frames
//   player         'S' int64 frame             -> helper: uint8 ok
// A helper is started ahead of its song and waits for 'O' with FFmpeg loaded; after an 'O' that
// opened nothing (kNone, kMp3) it waits for the next one. It ends when the player closes its end.
// The player allows every exchange a time limit and ends a helper that misses it. Integers are in
// the machine's own order.

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace tavimo {

enum class DecodeOutcome : std::int32_t {
    kNone = 0,    // nothing that decodes
    kOpened = 1,  // decoding; rate and length follow
    kMp3 = 2,     // probing found MP3 content, which the player decodes itself
};

struct DecodeHeader {
    DecodeOutcome outcome;
    std::int32_t rate;
    std::int64_t lengthFrames;
};

constexpr char kDecodeOpen = 'O';
constexpr char kDecodeRead = 'R';
constexpr char kDecodeSeek = 'S';
// The most frames one read answers with.
constexpr std::uint32_t kDecodeMaxFrames = 16384;

// Repeats `io` (a read or write of up to n bytes at p that returns the bytes moved, or -1)
// until all `size` bytes have moved; false at the end of the stream or on an error.
template <typename Io>
bool MoveAll(char* p, std::size_t size, Io io) {
    while (size > 0) {
        const ssize_t n = io(p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace tavimo
