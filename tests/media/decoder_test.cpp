// The decoders on real files: exact lengths, sample-exact seeks, content recognised from the data,
// damaged files refused or played around.
#include "app/media/decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/media/fixtures.h"

namespace tavimo {
namespace {

using testing::Fixture;

std::vector<float> DecodeAll(Decoder& dec) {
    std::vector<float> all;
    std::vector<float> buf(4096 * 2);
    while (std::size_t n = dec.Read(buf.data(), 4096))
        all.insert(all.end(), buf.begin(), buf.begin() + n * 2);
    return all;
}

struct LengthCase {
    const char* file;
    int seconds;    // whole seconds, as the player reports them
    int frameSize;  // one audio frame of the format, the allowed error of the length
};

TEST(DecoderTest, LengthMatchesDecodedSamples) {
    const LengthCase cases[] = {
        {"cbr65.mp3", 65, 1152},    {"vbr_xing.mp3", 9, 1152}, {"vbr_noxing.mp3", 9, 576},
        {"short.mp3", 0, 1152},     {"sweep.wav", 4, 1},       {"sweep.wma", 4, 2048},
        {"mp3_named.wav", 9, 1152}, {"wav_named.mp3", 4, 1},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.file);
        auto dec = OpenDecoder(Fixture(c.file));
        ASSERT_NE(dec, nullptr);
        const std::int64_t decoded = static_cast<std::int64_t>(DecodeAll(*dec).size() / 2);
        EXPECT_NEAR(dec->LengthFrames(), decoded, c.frameSize);
        EXPECT_EQ(dec->LengthFrames() / dec->SampleRate(), c.seconds);
    }
}

TEST(DecoderTest, LameGaplessInfoGivesTheExactSourceLength) {
    auto dec = OpenDecoder(Fixture("cbr65.mp3"));
    ASSERT_NE(dec, nullptr);
    EXPECT_EQ(dec->SampleRate(), 44100);
    EXPECT_EQ(dec->LengthFrames(), 2906190);  // 65.9 s
}

// Offset (in frames) at which `got` best matches the reference around `at`, and the mean
// absolute difference there.
std::pair<int, double> BestMatch(const std::vector<float>& ref, std::int64_t at,
                                 const std::vector<float>& got, int range) {
    std::pair<int, double> best{0, 1e9};
    const std::size_t n = got.size() / 2;
    for (int off = -range; off <= range; ++off) {
        const std::int64_t start = at + off;
        if (start < 0 || static_cast<std::size_t>(start) + n > ref.size() / 2) continue;
        double diff = 0;
        for (std::size_t i = 0; i < got.size(); ++i) diff += std::fabs(got[i] - ref[start * 2 + i]);
        diff /= got.size();
        if (diff < best.second) best = {off, diff};
    }
    return best;
}

TEST(DecoderTest, SeekLandsOnTheExactFrame) {
    struct Case {
        const char* file;
        bool ffmpegOnly;
    };
    const Case cases[] = {{"cbr65.mp3", false},
                          {"vbr_noxing.mp3", false},
                          {"sweep.wav", false},
                          {"sweep.wma", false},
                          {"vbr_xing.mp3", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.ffmpegOnly ? " through FFmpeg" : ""));
        auto open = [&] {
            return c.ffmpegOnly ? OpenFfmpegDecoder(Fixture(c.file)) : OpenDecoder(Fixture(c.file));
        };
        auto full = open();
        ASSERT_NE(full, nullptr);
        const std::vector<float> ref = DecodeAll(*full);
        const std::int64_t total = static_cast<std::int64_t>(ref.size() / 2);
        auto dec = open();
        ASSERT_NE(dec, nullptr);
        // Forward, backward, into the first frame, a frame boundary and near the end.
        const std::int64_t targets[] = {total / 2 + 123, 1000, 1152 * 3, 5, total - 3000, 0};
        for (std::int64_t target : targets) {
            SCOPED_TRACE(target);
            ASSERT_TRUE(dec->SeekTo(target));
            std::vector<float> got(2000 * 2);
            ASSERT_EQ(dec->Read(got.data(), 2000), 2000u);
            auto [offset, diff] = BestMatch(ref, target, got, 600);
            EXPECT_EQ(offset, 0);
            EXPECT_LT(diff, 1e-3);
        }
        ASSERT_TRUE(dec->SeekTo(total));
        std::vector<float> rest(4096 * 2);
        EXPECT_LE(dec->Read(rest.data(), 4096), 2048u);
    }
}

TEST(DecoderTest, DamagedFilesAreRefused) {
    for (const auto& file : testing::WriteDamagedFiles()) {
        SCOPED_TRACE(file.what);
        EXPECT_EQ(OpenDecoder(file.path), nullptr);
    }
    EXPECT_EQ(OpenDecoder("/nonexistent/song.mp3"), nullptr);
}

TEST(DecoderTest, DamageInTheMiddleIsSkipped) {
    std::string bytes = testing::ReadBytes(Fixture("cbr65.mp3"));
    ASSERT_GT(bytes.size(), 600000u);
    // 20 kB of noise at 40 %: about 1.2 s of frames destroyed.
    bytes.replace(420000, 20000, testing::RandomBytes(20000, 3));
    const std::string path = ::testing::TempDir() + "/damaged_middle.mp3";
    testing::WriteBytes(path, bytes);

    auto dec = OpenDecoder(path);
    ASSERT_NE(dec, nullptr);
    const std::int64_t decoded = static_cast<std::int64_t>(DecodeAll(*dec).size() / 2);
    // Everything but the damaged stretch is decoded, and the length says so.
    EXPECT_GT(decoded, 2906190 - 3 * 44100);
    EXPECT_NEAR(dec->LengthFrames(), decoded, 1152);
}

}  // namespace
}  // namespace tavimo
