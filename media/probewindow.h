#pragma once

// The first bytes of a song file after its ID3v2 tags, where the content is recognised.

#include <cstddef>
#include <string>
#include <vector>

namespace tavimo {

// Bytes looked at to recognise the content; FFmpeg's MP3 probe wants several frames.
constexpr std::size_t kProbeBytes = 64 * 1024;

// Reads up to kProbeBytes after any ID3v2 tags (a cover picture can be far larger than the
// window) into `out`, followed by `padding` zero bytes. False when nothing could be read.
bool ReadProbeWindow(const std::string& utf8Path, std::size_t padding,
                     std::vector<unsigned char>& out);

// Whether the bytes start with a run of MPEG audio frames whose headers agree and chain one to
// the next: MP3 beyond doubt, which no other format's probe would claim.
bool StartsWithMpegFrames(const unsigned char* bytes, std::size_t size);

}  // namespace tavimo
