#pragma once

// A private PulseAudio server whose one sink writes what it plays to a pipe that is recorded, and
// what a listener checks in the recording: where sound runs, holes in it, clicks, its level and
// which stretch of a song it is. Tests point the player at the server with ScopedEnv.
//
// Not a null sink's monitor: when a stream starts, the sink rewinds to mix it in at once, and
// the monitor has passed on the silence it replaced; it loses the first 1 to 20 ms of every
// stream and starts it with a jump (paplay shows it as well as the player). The pipe sink,
// paced by the system clock, does not rewind: it records each stream from its first frame.

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace tavimo::testing {

// Sets an environment variable for the scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

constexpr int kSinkRate = 44100;

class NullSink {
public:
    ~NullSink() { Finish(); }

    // Starts the server and the recorder, and waits until the recording flows. Empty when all is
    // well, else why not (an empty `missing` names a program that is not installed).
    std::string Start(std::string& missing) {
        const QString server = QStandardPaths::findExecutable("pulseaudio");
        const QString cat = QStandardPaths::findExecutable("cat");
        if (server.isEmpty() || cat.isEmpty()) {
            missing = "pulseaudio";
            return "pulseaudio is not installed";
        }
        if (!runtime_.isValid()) return "no temporary folder";
        const QString fifo = runtime_.filePath("sink.fifo");
        if (mkfifo(fifo.toLocal8Bit().constData(), 0600) != 0) return "no pipe for the sink";
        recording_ = runtime_.filePath("sink.raw");
        recorder_.setStandardOutputFile(recording_);
        recorder_.start(cat, {fifo});
        if (!recorder_.waitForStarted(5000)) return "cat did not start";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime_.path());
        pulse_.setProcessEnvironment(env);
        pulse_.setStandardErrorFile(QProcess::nullDevice());
        pulse_.start(server,
                     {"--daemonize=no", "--exit-idle-time=-1", "--system=false", "-n", "-L",
                      "module-pipe-sink sink_name=nullsink file=" + fifo +
                          " format=s16le rate=44100 channels=2"
                          " use_system_clock_for_timing=yes",
                      "-L", "module-native-protocol-unix auth-anonymous=1", "--log-target=stderr"});
        if (!pulse_.waitForStarted(5000)) return "pulseaudio did not start";
        const QString socket = runtime_.path() + "/pulse/native";
        if (!WaitFor([&] { return QFile::exists(socket); }, 10000))
            return "pulseaudio made no socket";
        address_ = "unix:" + socket.toStdString();
        // The sink must be running before anything is played.
        if (!WaitFor([&] { return RecordedFrames() > kSinkRate / 5; }, 15000))
            return "the monitor records nothing";
        return {};
    }

    const std::string& Address() const { return address_; }

    std::size_t RecordedFrames() const {
        return static_cast<std::size_t>(QFileInfo(recording_).size() / 4);
    }

    // Waits until `frames` more have been recorded (the recording is the sink's own clock).
    bool WaitRecorded(std::size_t frames) {
        const std::size_t until = RecordedFrames() + frames;
        return WaitFor([&] { return RecordedFrames() >= until; }, 20000);
    }

    // Ends the recorder and the server; the recording as interleaved stereo, full scale 1.
    std::vector<float> Finish() {
        std::vector<float> out;
        if (pulse_.state() != QProcess::NotRunning) {
            pulse_.terminate();
            pulse_.waitForFinished(5000);
        }
        // The server closed its end of the pipe: the recorder has all and ends.
        if (recorder_.state() != QProcess::NotRunning && !recorder_.waitForFinished(5000)) {
            recorder_.kill();
            recorder_.waitForFinished(5000);
        }
        QFile file(recording_);
        if (recording_.isEmpty() || !file.open(QIODevice::ReadOnly)) return out;
        const QByteArray raw = file.readAll();
        const auto* s = reinterpret_cast<const std::int16_t*>(raw.constData());
        out.resize(static_cast<std::size_t>(raw.size() / 4) * 2);
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = s[i] / 32768.0f;
        return out;
    }

    template <typename Done>
    static bool WaitFor(Done done, int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

private:
    QTemporaryDir runtime_;
    QProcess pulse_;
    QProcess recorder_;
    QString recording_;
    std::string address_;
};

// --- What a listener hears, on interleaved stereo frames.

inline std::size_t Frames(const std::vector<float>& s) {
    return s.size() / 2;
}

// Largest absolute sample of a frame, over both channels.
inline float Peak(const std::vector<float>& s, std::size_t frame) {
    return std::max(std::fabs(s[2 * frame]), std::fabs(s[2 * frame + 1]));
}

struct SoundRun {
    std::size_t begin = 0;  // first frame above the threshold
    std::size_t end = 0;    // one past the last
};

// Stretches of sound separated by at least `gapFrames` of frames at or below `threshold`.
inline std::vector<SoundRun> SoundRuns(const std::vector<float>& s, std::size_t gapFrames,
                                       float threshold = 0.003f) {
    std::vector<SoundRun> runs;
    std::size_t quiet = 0;
    for (std::size_t i = 0; i < Frames(s); ++i) {
        if (Peak(s, i) <= threshold) {
            ++quiet;
            continue;
        }
        if (runs.empty() || quiet >= gapFrames) runs.push_back({i, i + 1});
        runs.back().end = i + 1;
        quiet = 0;
    }
    return runs;
}

// Windows of `window` frames in [begin, end) whose RMS is below `level`: holes in the sound.
inline int QuietWindows(const std::vector<float>& s, std::size_t begin, std::size_t end,
                        std::size_t window = kSinkRate / 100, double level = 0.01) {
    int quiet = 0;
    end = std::min(end, Frames(s));
    for (std::size_t at = begin; at + window <= end; at += window / 2) {
        double sum = 0;
        for (std::size_t i = at; i < at + window; ++i)
            sum += s[2 * i] * s[2 * i] + s[2 * i + 1] * s[2 * i + 1];
        if (std::sqrt(sum / (2.0 * window)) < level) ++quiet;
    }
    return quiet;
}

// RMS over both channels of [begin, end).
inline double Rms(const std::vector<float>& s, std::size_t begin, std::size_t end) {
    double sum = 0;
    end = std::min(end, Frames(s));
    if (end <= begin) return 0;
    for (std::size_t i = 2 * begin; i < 2 * end; ++i) sum += s[i] * s[i];
    return std::sqrt(sum / (2.0 * (end - begin)));
}

// The largest step from one sample to the next in [begin, end), and where it is.
inline std::pair<float, std::size_t> LargestStep(const std::vector<float>& s, std::size_t begin,
                                                 std::size_t end) {
    std::pair<float, std::size_t> best{0.0f, begin};
    end = std::min(end, Frames(s));
    for (std::size_t i = std::max<std::size_t>(begin, 1); i < end; ++i) {
        for (int c = 0; c < 2; ++c) {
            const float step = std::fabs(s[2 * i + c] - s[2 * (i - 1) + c]);
            if (step > best.first) best = {step, i};
        }
    }
    return best;
}

// Where in `song` (interleaved stereo) the `count` recorded frames at `at` come from, searched
// over song frames [from, to), with the mean absolute difference there.
inline std::pair<std::int64_t, double> LocateInSong(const std::vector<float>& recording,
                                                    std::size_t at, std::size_t count,
                                                    const std::vector<float>& song,
                                                    std::int64_t from, std::int64_t to) {
    std::pair<std::int64_t, double> best{-1, 1e9};
    if (at + count > Frames(recording)) return best;
    for (std::int64_t o = std::max<std::int64_t>(from, 0);
         o < to && static_cast<std::size_t>(o) + count <= Frames(song); ++o) {
        double diff = 0;
        for (std::size_t i = 0; i < count && diff < best.second * 2 * count; ++i)
            diff += std::fabs(recording[2 * (at + i)] - song[2 * (o + i)]) +
                    std::fabs(recording[2 * (at + i) + 1] - song[2 * (o + i) + 1]);
        diff /= 2.0 * count;
        if (diff < best.second) best = {o, diff};
    }
    return best;
}

}  // namespace tavimo::testing
