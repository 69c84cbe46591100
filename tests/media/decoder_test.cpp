// The decoders on real files: exact lengths, sample-exact seeks, content recognised from the data,
// damaged files refused or played around.
#include "media/decoder.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "common/filenames.h"
#include "media/probewindow.h"
#include "tests/media/fixtures.h"

namespace tavimo {
namespace {

using testing::ChildProcesses;
using testing::Fixture;
using testing::HasOpen;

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
        {"cbr65.mp3", 65, 1152},
        {"vbr_xing.mp3", 9, 1152},
        {"vbr_noxing.mp3", 9, 576},
        {"short.mp3", 0, 1152},
        {"sweep.wav", 4, 1},
        {"sweep.wma", 4, 2048},
        {"mp3_named.wav", 9, 1152},
        {"wav_named.mp3", 4, 1},
        // Exact: free format has a LAME info frame; the damaged containers are counted.
        {"free.mp3", 9, 0},
        {"truncated.wma", 9, 0},
        {"rf64_huge.wav", 4, 0},
        {"wav_u8_mono.wav", 4, 0},
        {"wav_s24.wav", 4, 0},
        {"wav_f32.wav", 4, 0},
        {"wav_s32_mono.wav", 4, 0},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.file);
        auto dec = OpenDecoder(Fixture(c.file));
        ASSERT_NE(dec, nullptr);
        const std::vector<float> all = DecodeAll(*dec);
        const std::int64_t decoded = static_cast<std::int64_t>(all.size() / 2);
        EXPECT_NEAR(dec->LengthFrames(), decoded, c.frameSize);
        EXPECT_EQ(dec->LengthFrames() / dec->SampleRate(), c.seconds);
        // Every file is the same sweep at 0.3 (a mono one spread over two channels): samples
        // read in a wrong format would not be.
        float peak = 0.0f;
        for (float v : all) peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.15f);
        EXPECT_LT(peak, 0.4f);
    }
}

// A plain WAV file opens from its header, without waiting for FFmpeg; the rest of WAV is opened
// by FFmpeg first. Either way the rate, the length and the samples are what FFmpeg finds.
TEST(DecoderTest, PlainWavOpensFromItsHeaderAsFfmpegOpensIt) {
    const char* const files[] = {
        "sweep.wav",   "wav_named.mp3",    "wav_u8_mono.wav",  "wav_s24.wav",
        "wav_f32.wav", "wav_s32_mono.wav", "wav_f64_mono.wav", "wav_f32_unsized.wav",
        "wav_cut.wav", "rf64_huge.wav",    "wav_51.wav",       "wav_spdif.wav",
    };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        auto dec = OpenDecoder(Fixture(file));
        auto ref = OpenFfmpegDecoder(Fixture(file));
        ASSERT_NE(dec, nullptr);
        ASSERT_NE(ref, nullptr);
        EXPECT_EQ(dec->SampleRate(), ref->SampleRate());
        EXPECT_EQ(dec->LengthFrames(), ref->LengthFrames());
        const std::vector<float> got = DecodeAll(*dec), want = DecodeAll(*ref);
        EXPECT_EQ(got, want);
        float peak = 0.0f;
        for (float v : got) peak = std::max(peak, std::fabs(v));
        // The AC-3 stream decoded, not its bits played as noise.
        EXPECT_LT(peak, 0.5f);
    }
}

// A WAV opened from its header whose helper stops answering before it has opened the song: the
// first read gives up within the exchange limit, and the song reads as failed.
TEST(DecoderTest, HelperThatStallsWhileAWavOpensFailsTheSong) {
    auto dec = OpenDecoder(Fixture("sweep.wav"));
    ASSERT_NE(dec, nullptr);
    // The listing of children in /proc can lag behind a helper just started.
    std::vector<pid_t> helpers;
    ASSERT_TRUE(testing::WaitFor([&] { return (helpers = ChildProcesses()).size() == 1; }));
    ASSERT_EQ(kill(helpers[0], SIGSTOP), 0);
    std::vector<float> buf(4096 * 2);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(dec->Read(buf.data(), 4096), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(dec->Failed());
    const std::vector<pid_t> after = ChildProcesses();
    EXPECT_EQ(std::find(after.begin(), after.end(), helpers[0]), after.end());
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
    const Case cases[] = {
        {"cbr65.mp3", false},     {"vbr_noxing.mp3", false}, {"sweep.wav", false},
        {"sweep.wma", false},     {"wmav2_64.wma", false},   {"wmav2_192.wma", false},
        {"wmav2_256.wma", false}, {"wmav2_320.wma", false},  {"wmav1_64.wma", false},
        {"wmav1_192.wma", false}, {"wmav2_48k.wma", false},  {"wmav2_mono.wma", false},
        {"free.mp3", false},      {"truncated.wma", false},  {"rf64_huge.wav", false},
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
        const std::int64_t rate = full->SampleRate();
        const std::int64_t targets[] = {total / 2 + 123, 1000,         1152 * 3, 5,
                                        total - 3000,    rate * 5 / 2, 0};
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

// Songs under names of every kind open by their local text; a FIFO, a folder or a device named
// like a song is refused at once (a FIFO used to block the opening thread for good).
TEST(DecoderTest, AnyNameOpensAndSpecialFilesAreRefusedWithoutBlocking) {
    char tmpl[] = "/tmp/tavimo-names-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    const std::string mp3 = testing::ReadBytes(Fixture("cbr65.mp3"));
    const std::string wav = testing::ReadBytes(Fixture("sweep.wav"));
    for (const std::string name : {"\xD6\xD0\xCE\xC4.mp3", "\xFF\x80 x.mp3", "\xE6\xAD\x8C.mp3"}) {
        testing::WriteBytes(dir + "/" + name, mp3);
        testing::WriteBytes(dir + "/" + name + ".wav", wav);
        EXPECT_NE(OpenDecoder(FsToLocal(dir + "/" + name)), nullptr) << name;
        // Through the decoding helper too.
        EXPECT_NE(OpenDecoder(FsToLocal(dir + "/" + name + ".wav")), nullptr) << name;
    }
    ASSERT_EQ(mkfifo((dir + "/fifo.mp3").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((dir + "/folder.mp3").c_str(), 0755), 0);
    for (const std::string& path :
         {dir + "/fifo.mp3", dir + "/folder.mp3", std::string("/dev/zero")}) {
        auto open =
            std::async(std::launch::async, [&] { return OpenDecoder(FsToLocal(path)) != nullptr; });
        if (open.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << path << " blocked";
            const int unblock = ::open((dir + "/fifo.mp3").c_str(), O_WRONLY | O_NONBLOCK);
            if (unblock >= 0) close(unblock);
        }
        EXPECT_FALSE(open.get()) << path;
    }
    std::system(("rm -rf '" + dir + "'").c_str());
}

// The helper that found no song in a file waits for the next one: files that hold no song do not
// start (and end) a helper each.
TEST(DecoderTest, DamagedFilesDoNotStartAHelperEach) {
    const auto files = testing::WriteDamagedFiles();
    ASSERT_EQ(OpenDecoder(files[1].path), nullptr);  // random bytes: the helper probes them
    const std::vector<pid_t> before = ChildProcesses();
    ASSERT_EQ(before.size(), 1u);
    for (int round = 0; round < 3; ++round) {
        for (const auto& file : files) EXPECT_EQ(OpenDecoder(file.path), nullptr) << file.what;
    }
    EXPECT_EQ(ChildProcesses(), before);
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

// MP3 recognised without FFmpeg: every MP3 fixture (MPEG-1 and the MPEG-2 of the low-rate VBR
// file), whatever its name; everything else is left to the helper.
TEST(DecoderTest, PlainMp3IsRecognisedInProcess) {
    const std::pair<const char*, bool> cases[] = {
        {"cbr65.mp3", true},  {"vbr_xing.mp3", true},   {"vbr_noxing.mp3", true},
        {"short.mp3", true},  {"mp3_named.wav", true},  {"sweep.wav", false},
        {"sweep.wma", false}, {"wav_named.mp3", false}, {"free.mp3", true},
    };
    for (const auto& [file, mp3] : cases) {
        std::vector<unsigned char> window;
        ASSERT_TRUE(ReadProbeWindow(Fixture(file), 0, window)) << file;
        EXPECT_EQ(StartsWithMpegFrames(window.data(), window.size()), mp3) << file;
    }
    // Six good frames, or a seventh at another sample rate, are not enough.
    std::vector<unsigned char> window;
    ASSERT_TRUE(ReadProbeWindow(Fixture("cbr65.mp3"), 0, window));
    std::size_t seventh = 0;
    for (int frame = 0; frame < 6; ++frame) {
        const bool padded = window[seventh + 2] & 0x02;
        seventh += 417 + (padded ? 1 : 0);  // 128 kbps at 44.1 kHz
    }
    ASSERT_EQ(window[seventh], 0xFF);
    EXPECT_FALSE(StartsWithMpegFrames(window.data(), seventh));
    window[seventh + 2] ^= 0x04;  // 44.1 kHz -> 48 kHz
    EXPECT_FALSE(StartsWithMpegFrames(window.data(), window.size()));
    for (const auto& file : testing::WriteDamagedFiles()) {
        std::vector<unsigned char> bytes;
        if (!ReadProbeWindow(file.path, 0, bytes)) continue;
        EXPECT_FALSE(StartsWithMpegFrames(bytes.data(), bytes.size())) << file.what;
    }
}

// Waits until the killed child is a zombie: ended, not yet reaped.
void WaitUntilEnded(pid_t pid) {
    auto state = [&] {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string id, name, s;
        stat >> id >> name >> s;
        return s;
    };
    for (int i = 0; i < 400 && state() != "Z"; ++i) usleep(5000);
    ASSERT_EQ(state(), "Z");
}

// The helper gone in the middle of a song: the song reads as ended; the player neither dies of
// a broken pipe nor waits.
TEST(DecoderTest, DecodingHelperThatDiesEndsTheSong) {
    const std::string file = Fixture("sweep.wma");
    auto dec = OpenDecoder(file);
    ASSERT_NE(dec, nullptr);
    std::vector<float> buf(4096 * 2);
    EXPECT_EQ(dec->Read(buf.data(), 4096), 4096u);
    std::vector<pid_t> helpers;
    for (pid_t pid : ChildProcesses()) {
        if (HasOpen(pid, file)) helpers.push_back(pid);
    }
    ASSERT_EQ(helpers.size(), 1u);
    ASSERT_EQ(kill(helpers[0], SIGKILL), 0);
    // Gone for good, so that the next request meets a closed socket.
    WaitUntilEnded(helpers[0]);
    EXPECT_EQ(dec->Read(buf.data(), 4096), 0u);
    // Reaped as soon as the decoder met its end, not when the decoder goes.
    const std::vector<pid_t> after = ChildProcesses();
    EXPECT_EQ(std::find(after.begin(), after.end(), helpers[0]), after.end());
    EXPECT_FALSE(dec->SeekTo(1000));
    EXPECT_EQ(dec->Read(buf.data(), 4096), 0u);
}

// The helper kept ready for the next song has ended meanwhile: the song still opens.
TEST(DecoderTest, SongOpensWhenTheWaitingHelperHasEnded) {
    const std::string file = Fixture("sweep.wma");
    auto first = OpenDecoder(file);
    ASSERT_NE(first, nullptr);
    // Opening started no helper besides the song's: the next is started by the player, once the
    // song plays.
    EXPECT_EQ(ChildProcesses().size(), 1u);
    PrepareDecodingHelper();
    // The listing of children in /proc can lag behind, so look a few times.
    std::vector<pid_t> waiting;
    for (int i = 0; i < 400 && waiting.empty(); ++i) {
        if (i > 0) usleep(5000);
        for (pid_t pid : ChildProcesses()) {
            if (!HasOpen(pid, file)) waiting.push_back(pid);
        }
    }
    ASSERT_EQ(waiting.size(), 1u);
    ASSERT_EQ(kill(waiting[0], SIGKILL), 0);
    WaitUntilEnded(waiting[0]);
    auto second = OpenDecoder(Fixture("rf64_huge.wav"));
    ASSERT_NE(second, nullptr);
    std::vector<float> buf(4096 * 2);
    EXPECT_EQ(second->Read(buf.data(), 4096), 4096u);
}

}  // namespace
}  // namespace tavimo
