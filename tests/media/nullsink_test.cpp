// The one test through a real sound server: a private PulseAudio with a null sink, whose monitor is
// recorded while the player plays a 1 kHz tone, changes the volume and pauses.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "media/mediaplayer.h"
#include "media/volumecurve.h"
#include "tests/media/fixtures.h"

namespace tavimo {
namespace {

using namespace std::chrono_literals;

// Sets an environment variable for the scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

struct Window {
    double left = 0, right = 0;  // RMS, full scale 1
    int crossings = 0;           // rising zero crossings of the left channel
};

std::vector<Window> Analyse(const QByteArray& raw, int frames) {
    const auto* s = reinterpret_cast<const std::int16_t*>(raw.constData());
    const int total = static_cast<int>(raw.size() / 4);
    std::vector<Window> out;
    for (int at = 0; at + frames <= total; at += frames) {
        Window w;
        for (int i = at; i < at + frames; ++i) {
            const double l = s[2 * i] / 32768.0, r = s[2 * i + 1] / 32768.0;
            w.left += l * l;
            w.right += r * r;
            if (i > 0 && s[2 * (i - 1)] < 0 && s[2 * i] >= 0) ++w.crossings;
        }
        w.left = std::sqrt(w.left / frames);
        w.right = std::sqrt(w.right / frames);
        out.push_back(w);
    }
    return out;
}

TEST(NullSinkTest, RecordedToneFollowsVolumeAndPause) {
    const QString server = QStandardPaths::findExecutable("pulseaudio");
    const QString parec = QStandardPaths::findExecutable("parec");
    if (server.isEmpty() || parec.isEmpty()) GTEST_SKIP() << "pulseaudio is not installed";

    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    QProcess pulse;
    pulse.setProcessEnvironment(env);
    pulse.setStandardErrorFile(QProcess::nullDevice());
    pulse.start(server, {"--daemonize=no", "--exit-idle-time=-1", "--system=false", "-n", "-L",
                         "module-null-sink sink_name=nullsink rate=44100 channels=2", "-L",
                         "module-native-protocol-unix auth-anonymous=1", "--log-target=stderr"});
    ASSERT_TRUE(pulse.waitForStarted(5000));
    const std::string socket = runtime.path().toStdString() + "/pulse/native";
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!QFile::exists(QString::fromStdString(socket)) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(QFile::exists(QString::fromStdString(socket)));

    const std::string serverAddress = "unix:" + socket;
    env.insert("PULSE_SERVER", QString::fromStdString(serverAddress));
    const QString recording = runtime.filePath("monitor.raw");
    QProcess recorder;
    recorder.setProcessEnvironment(env);
    recorder.setStandardOutputFile(recording);
    recorder.start(parec, {"-d", "nullsink.monitor", "--rate=44100", "--channels=2",
                           "--format=s16le", "--latency-msec=20"});
    ASSERT_TRUE(recorder.waitForStarted(5000));
    // An idle null sink can hold back the first stream for a while.
    std::this_thread::sleep_for(1500ms);

    {
        ScopedEnv driver("SDL_AUDIODRIVER", "pulseaudio");
        ScopedEnv address("PULSE_SERVER", serverAddress);
        auto player = CreateMediaPlayer();
        ASSERT_TRUE(player->Open(testing::Fixture("tone1k.mp3")));
        player->SetVolume(100, 100);
        player->Play(-1);
        std::this_thread::sleep_for(1500ms);
        // Left to the curve's half amplitude; 101 is out of range and leaves the right alone.
        player->SetVolume(79, 101);
        std::this_thread::sleep_for(1500ms);
        player->Pause();
        std::this_thread::sleep_for(1500ms);
        EXPECT_EQ(player->GetState(), MediaPlayer::kPaused);
    }
    recorder.terminate();
    recorder.waitForFinished(5000);
    pulse.terminate();
    pulse.waitForFinished(5000);

    QFile file(recording);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const int window = 2205;  // 50 ms
    const std::vector<Window> windows = Analyse(file.readAll(), window);
    ASSERT_GE(windows.size(), 60u);  // the sink holds back the recorder at first

    const double full = 0.5 / std::sqrt(2.0);  // RMS of the tone at unity gain
    const double half = full * VolumeToGain(79);
    auto near = [](double value, double expected, double tolerance) {
        return std::fabs(value - expected) <= expected * tolerance;
    };
    int fullCount = 0, halfCount = 0, crossings = 0;
    std::size_t firstHalf = windows.size(), lastFull = 0, lastSound = 0;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const Window& w = windows[i];
        if (near(w.left, full, 0.05) && near(w.right, full, 0.05)) {
            ++fullCount;
            lastFull = i;
            crossings += w.crossings;
        }
        if (near(w.left, half, 0.08) && near(w.right, full, 0.05)) {
            ++halfCount;
            firstHalf = std::min(firstHalf, i);
        }
        if (w.left > 1e-3 || w.right > 1e-3) lastSound = i;
    }
    EXPECT_GE(fullCount, 15);  // of about 30
    EXPECT_GE(halfCount, 15);
    EXPECT_LT(lastFull, firstHalf);
    // Silent while paused: the last second holds nothing.
    EXPECT_LT(lastSound + 20, windows.size());
    EXPECT_GT(lastSound, firstHalf);
    ASSERT_GT(fullCount, 0);
    const double hz = crossings / (fullCount * window / 44100.0);
    EXPECT_NEAR(hz, 1000.0, 10.0);
}

}  // namespace
}  // namespace tavimo
