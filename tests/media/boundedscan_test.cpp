// Opening a song reads only a bounded stretch of data that holds no audio: the length is the
// audio found before it, and a song with such a stretch neither freezes its opening nor plays on
// past it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "media/decoder.h"
#include "tests/media/fixtures.h"

namespace tavimo {
namespace {

using testing::Fixture;

constexpr std::int64_t kMiB = 1 << 20;
constexpr std::int64_t kCbr65Frames = 2906190;

std::int64_t DecodedFrames(Decoder& dec) {
    std::vector<float> buf(4096 * 2);
    std::int64_t frames = 0;
    while (std::size_t n = dec.Read(buf.data(), 4096)) frames += static_cast<std::int64_t>(n);
    return frames;
}

// Writes `pieces` one after another; a piece of zeros is a hole, so gigabytes cost no disk.
struct Piece {
    std::string bytes;
    std::int64_t zeros = 0;
};

std::string WriteFile(const std::string& name, const std::vector<Piece>& pieces) {
    const std::string path = ::testing::TempDir() + "/" + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0) << path;
    off_t at = 0;
    for (const Piece& piece : pieces) {
        if (!piece.bytes.empty()) {
            EXPECT_EQ(pwrite(fd, piece.bytes.data(), piece.bytes.size(), at),
                      static_cast<ssize_t>(piece.bytes.size()));
        }
        at += static_cast<off_t>(piece.bytes.size() + piece.zeros);
    }
    EXPECT_EQ(ftruncate(fd, at), 0);
    close(fd);
    return path;
}

TEST(BoundedScanTest, Mp3FollowedByDataWithoutFrames) {
    const std::string mp3 = testing::ReadBytes(Fixture("cbr65.mp3"));
    ASSERT_GT(mp3.size(), 600000u);
    struct Case {
        const char* what;
        std::vector<Piece> pieces;
        std::int64_t length;  // exact; 0: both songs
    } cases[] = {
        {"2 GB of zeros after the song", {{mp3}, {"", 2048 * kMiB}}, kCbr65Frames},
        {"a second song past 8 MB of zeros", {{mp3}, {"", 8 * kMiB}, {mp3}}, kCbr65Frames},
        {"a second song past 1 MB of zeros", {{mp3}, {"", kMiB}, {mp3}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto dec = OpenDecoder(WriteFile("bounded.mp3", c.pieces));
        ASSERT_NE(dec, nullptr);
        const std::int64_t decoded = DecodedFrames(*dec);
        if (c.length > 0) {
            EXPECT_EQ(dec->LengthFrames(), c.length);
            EXPECT_NEAR(decoded, c.length, 1152);
        } else {
            // A short gap is scanned across: the second song counts and plays.
            EXPECT_GT(dec->LengthFrames(), 2 * kCbr65Frames - 44100);
            EXPECT_NEAR(decoded, dec->LengthFrames(), 1152);
        }
    }
}

// The chunk `id` of a RIFF file, header included; empty when there is none.
std::string Chunk(const std::string& riff, const char* id) {
    for (std::size_t at = 12; at + 8 <= riff.size();) {
        std::uint32_t size;
        std::memcpy(&size, riff.data() + at + 4, 4);
        if (riff.compare(at, 4, id) == 0) return riff.substr(at, 8 + size);
        at += 8 + size + (size & 1);
    }
    return {};
}

std::string Wave(const std::string& body) {
    const auto size = static_cast<std::uint32_t>(4 + body.size());
    return "RIFF" + std::string(reinterpret_cast<const char*>(&size), 4) + "WAVE" + body;
}

TEST(BoundedScanTest, WaveWithManyEmptyChunks) {
    const std::string sweep = testing::ReadBytes(Fixture("sweep.wav"));
    const std::string fmt = Chunk(sweep, "fmt "), data = Chunk(sweep, "data");
    ASSERT_FALSE(fmt.empty());
    ASSERT_FALSE(data.empty());
    auto plain = OpenDecoder(Fixture("sweep.wav"));
    ASSERT_NE(plain, nullptr);
    const std::int64_t length = plain->LengthFrames();
    const std::int64_t decoded = DecodedFrames(*plain);

    auto empty = [](std::int64_t count) {
        std::string chunks;
        for (std::int64_t i = 0; i < count; ++i) chunks.append("JUNK\0\0\0\0", 8);
        return chunks;
    };
    struct Case {
        const char* what;
        std::string body;
        bool plays;
    } cases[] = {
        {"a few empty chunks before the audio", fmt + empty(100) + data, true},
        {"16 MB of empty chunks after the audio", fmt + data + empty(2 * kMiB), true},
        {"16 MB of empty chunks before the audio", fmt + empty(2 * kMiB) + data, false},
        {"64 MB of empty chunks and no audio", fmt + empty(8 * kMiB), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto dec = OpenDecoder(WriteFile("bounded.wav", {{Wave(c.body)}}));
        if (!c.plays) {
            EXPECT_EQ(dec, nullptr);
            continue;
        }
        ASSERT_NE(dec, nullptr);
        EXPECT_EQ(dec->LengthFrames(), length);
        EXPECT_EQ(DecodedFrames(*dec), decoded);
    }
}

// Headers that claim what the file does not hold, or that hold what no header should: the song
// opens with no more frames than the file holds and plays exactly its length, or it does not open.
TEST(BoundedScanTest, HostileWaveHeaders) {
    const std::string sweep = testing::ReadBytes(Fixture("sweep.wav"));
    const std::string fmt = Chunk(sweep, "fmt "), data = Chunk(sweep, "data");
    ASSERT_GE(fmt.size(), 24u);
    ASSERT_FALSE(data.empty());
    auto with = [](std::string chunk, std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) chunk[at + i] = static_cast<char>(value >> (8 * i));
        return chunk;
    };
    const std::string audio = data.substr(8);
    const struct {
        const char* what;
        std::string body;
    } cases[] = {
        {"data size of 4 GB", fmt + with(data, 4, 0xFFFFFFFEu, 4)},
        {"data size of all ones", fmt + with(data, 4, 0xFFFFFFFFu, 4)},
        {"data size 0", fmt + with(data, 4, 0, 4)},
        {"data size 1", fmt + with(data, 4, 1, 4)},
        {"data before the format", data + fmt},
        {"no format", data},
        {"format of 4 GB", with(fmt, 4, 0xFFFFFFF0u, 4) + data},
        {"format of 8 bytes", with(fmt, 4, 8, 4).substr(0, 16) + data},
        {"no channels", with(fmt, 10, 0, 2) + data},
        {"1000 channels", with(fmt, 10, 1000, 2) + data},
        {"rate 0", with(fmt, 12, 0, 4) + data},
        {"rate of 4 GHz", with(fmt, 12, 0xFFFFFFFFu, 4) + data},
        {"block of 0 bytes", with(fmt, 20, 0, 2) + data},
        {"0 bits", with(fmt, 22, 0, 2) + data},
        {"13 bits", with(fmt, 22, 13, 2) + data},
        {"an unknown format tag", with(fmt, 8, 0x1234, 2) + data},
        {"cut inside the format", fmt.substr(0, 14)},
        {"an odd-sized chunk before the audio", fmt + "JUNK\x03\0\0\0abc\0" + data},
        {"a chunk of 4 GB before the audio", fmt + with("JUNK\0\0\0\0", 4, 0xFFFFFFFFu, 4) + data},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = WriteFile("hostile.wav", {{Wave(c.body)}});
        auto dec = OpenDecoder(path);
        if (!dec) continue;
        EXPECT_GT(dec->SampleRate(), 0);
        // At least a byte a frame (8-bit mono), however the header reads.
        EXPECT_LE(dec->LengthFrames(), static_cast<std::int64_t>(c.body.size()));
        EXPECT_EQ(DecodedFrames(*dec), dec->LengthFrames());
    }
}

}  // namespace
}  // namespace tavimo
