#pragma once

// Paths of the generated audio fixtures, and files the tests write themselves.
#include <cstdio>
#include <string>

namespace tavimo::testing {

inline std::string Fixture(const std::string& name) {
    return std::string(TAVIMO_MEDIA_FIXTURES) + "/" + name;
}

inline std::string ReadBytes(const std::string& path) {
    std::string bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
        std::fclose(f);
    }
    return bytes;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace tavimo::testing

#include <cstdlib>
#include <random>
#include <vector>

namespace tavimo::testing {

struct NamedFile {
    std::string what;
    std::string path;
};

inline std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(gen() & 0xFF);
    return bytes;
}

// Files that hold nothing playable, whatever their names say; written into a fresh folder.
inline std::vector<NamedFile> WriteDamagedFiles() {
    char tmpl[] = "/tmp/tavimo-media-XXXXXX";
    const std::string dir = mkdtemp(tmpl) ? tmpl : "/tmp";
    const std::string mp3 = ReadBytes(Fixture("cbr65.mp3"));
    const std::string wav = ReadBytes(Fixture("sweep.wav"));
    // An ID3v2.3 tag of 1000 bytes of padding and nothing after it.
    std::string id3 = std::string("ID3\x03\x00\x00\x00\x00\x07\x68", 10) + std::string(1000, '\0');
    const std::vector<std::pair<std::string, std::string>> files = {
        {"zero.mp3", ""},
        {"random.mp3", RandomBytes(300000, 7)},
        {"id3only.mp3", id3},
        {"text.mp3", "[ti:not a song]\n[00:01.00]just text in a file named like a song\n"},
        // The first 300 bytes hold only part of the LAME info frame: no audio frame at all.
        {"truncated.mp3", mp3.substr(0, 300)},
        // A WAV cut inside its header, named like an MP3.
        {"truncated_wav.mp3", wav.substr(0, 30)},
        {"header_only.wav", wav.substr(0, 44)},
    };
    std::vector<NamedFile> out;
    for (const auto& [name, bytes] : files) {
        out.push_back({name, dir + "/" + name});
        WriteBytes(out.back().path, bytes);
    }
    return out;
}

}  // namespace tavimo::testing

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace tavimo::testing {

// The decoding helpers this process has started (from /proc: the children of its threads).
inline std::vector<pid_t> ChildProcesses() {
    std::vector<pid_t> children;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return children;
    while (const dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.') continue;
        std::ifstream in(std::string("/proc/self/task/") + task->d_name + "/children");
        for (pid_t pid; in >> pid;) {
            // Only decoding helpers: a test may have started other programs.
            std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
            std::string name;
            if (comm >> name && name == "tavimo-decode") children.push_back(pid);
        }
    }
    closedir(tasks);
    std::sort(children.begin(), children.end());
    return children;
}

// Whether the process has the file open.
inline bool HasOpen(pid_t pid, const std::string& file) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = opendir(fds.c_str());
    if (!dir) return false;
    bool found = false;
    char target[4096];
    while (const dirent* fd = readdir(dir)) {
        const ssize_t n = readlink((fds + "/" + fd->d_name).c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == file) found = true;
    }
    closedir(dir);
    return found;
}

// The one decoding helper that has `file` open, -1 when there is none or more than one.
inline pid_t HelperWith(const std::string& file) {
    pid_t found = -1;
    int count = 0;
    for (pid_t pid : ChildProcesses()) {
        if (HasOpen(pid, file)) found = pid, ++count;
    }
    return count == 1 ? found : -1;
}

}  // namespace tavimo::testing

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <thread>

#include "media/decoder.h"

namespace tavimo::testing {

// Polls `done` until it holds or `deadline` has passed.
inline bool WaitFor(const std::function<bool()>& done,
                    std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Starts a decoding helper that waits for a song (the process's only helper), kills it, and
// checks that it is reaped within a few seconds.
inline ::testing::AssertionResult WaitingHelperIsReapedWhenKilled() {
    PrepareDecodingHelper();
    std::vector<pid_t> waiting;
    if (!WaitFor([&] { return (waiting = ChildProcesses()).size() == 1; }))
        return ::testing::AssertionFailure() << "no single waiting helper";
    if (kill(waiting[0], SIGKILL) != 0) return ::testing::AssertionFailure() << "kill failed";
    const bool reaped = WaitFor(
        [&] {
            const std::vector<pid_t> children = ChildProcesses();
            return std::find(children.begin(), children.end(), waiting[0]) == children.end();
        },
        std::chrono::seconds(5));
    if (!reaped) return ::testing::AssertionFailure() << "helper " << waiting[0] << " not reaped";
    return ::testing::AssertionSuccess();
}

}  // namespace tavimo::testing
