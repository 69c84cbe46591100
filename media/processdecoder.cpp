#include "media/processdecoder.h"

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

#include "common/programfiles.h"

extern char** environ;

namespace tavimo {

namespace {

// Where the helper is: beside an installed program only; beside one that is not installed, or
// in the build tree it was built in.
std::string DecodeHelperPath() {
    static const std::string path = [] {
        const std::string exeDir = ExecutableDirectory();
        return ChooseHelperPath(IsInstalledProgram(), exeDir,
                                access((exeDir + "/tavimo-decode").c_str(), X_OK) == 0,
                                TAVIMO_DECODE_HELPER_BUILT);
    }();
    return path;
}

struct Helper {
    pid_t pid = -1;
    int socket = -1;
};

void EndHelper(const Helper& helper) {
    close(helper.socket);
    // Nothing of the helper's is worth waiting for: end it at once and reap it.
    kill(helper.pid, SIGKILL);
    while (waitpid(helper.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

Helper SpawnHelper() {
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        std::fprintf(stderr, "tavimo media: socketpair: %s\n", std::strerror(errno));
        return {};
    }
    // The helper's end becomes its standard input and output (dup2 clears close-on-exec).
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], 0);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], 1);
    const std::string path = DecodeHelperPath();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(sockets[1]);
    if (rc != 0) {
        std::fprintf(stderr, "tavimo media: posix_spawn %s: %s\n", path.c_str(), std::strerror(rc));
        close(sockets[0]);
        return {};
    }
    return {pid, sockets[0]};
}

// A helper started ahead, which has loaded FFmpeg by the time the next song needs it: only the
// first song of a session that needs FFmpeg waits for its start (about 40 ms). It exists once
// a song has needed FFmpeg, and ends with the player (its socket closes).
std::mutex spareMutex;
Helper spare;  // guarded by spareMutex

Helper TakeHelper(bool& spared) {
    {
        std::lock_guard<std::mutex> lock(spareMutex);
        spared = spare.pid > 0;
        if (spared) return std::exchange(spare, Helper{});
    }
    return SpawnHelper();
}

void ReadySpareHelper() {
    const Helper helper = SpawnHelper();
    if (helper.pid < 0) return;
    std::lock_guard<std::mutex> lock(spareMutex);
    if (spare.pid < 0) {
        spare = helper;
    } else {
        EndHelper(helper);
    }
}

}  // namespace

std::unique_ptr<ProcessDecoder> ProcessDecoder::Open(const std::string& utf8Path, bool probe,
                                                     DecodeOutcome& outcome) {
    outcome = DecodeOutcome::kNone;
    const auto size = static_cast<std::uint32_t>(utf8Path.size());
    std::string command(1, kDecodeOpen);
    command.push_back(probe ? 1 : 0);
    command.append(reinterpret_cast<const char*>(&size), sizeof size);
    command.append(utf8Path);
    std::unique_ptr<ProcessDecoder> dec;
    DecodeHeader header{};
    // A spare may have ended while it waited (the system ending idle processes, say); a fresh
    // helper then takes the song.
    for (bool spared = true; spared && !dec;) {
        const Helper helper = TakeHelper(spared);
        if (helper.pid < 0) break;
        dec.reset(new ProcessDecoder(helper.pid, helper.socket));
        if (!dec->Send(command.data(), command.size()) || !dec->Receive(&header, sizeof header))
            dec.reset();
    }
    ReadySpareHelper();
    if (!dec) return nullptr;  // the helper failed
    outcome = header.outcome;
    if (header.outcome != DecodeOutcome::kOpened) return nullptr;
    if (header.rate <= 0 || header.lengthFrames < 0) {
        outcome = DecodeOutcome::kNone;
        return nullptr;
    }
    dec->rate_ = header.rate;
    dec->length_ = header.lengthFrames;
    return dec;
}

ProcessDecoder::~ProcessDecoder() {
    EndHelper({pid_, socket_});
}

bool ProcessDecoder::Send(const void* data, std::size_t size) {
    // No SIGPIPE when the helper has gone: the player must not die with it.
    broken_ = broken_ || !MoveAll(const_cast<char*>(static_cast<const char*>(data)), size,
                                  [this](char* p, std::size_t n) {
                                      return send(socket_, p, n, MSG_NOSIGNAL);
                                  });
    return !broken_;
}

bool ProcessDecoder::Receive(void* data, std::size_t size) {
    broken_ = broken_ || !MoveAll(static_cast<char*>(data), size, [this](char* p, std::size_t n) {
                  return recv(socket_, p, n, 0);
              });
    return !broken_;
}

std::size_t ProcessDecoder::Read(float* out, std::size_t maxFrames) {
    std::size_t total = 0;
    while (total < maxFrames && !broken_) {
        const auto ask =
            static_cast<std::uint32_t>(std::min<std::size_t>(maxFrames - total, kDecodeMaxFrames));
        char command[1 + sizeof ask];
        command[0] = kDecodeRead;
        std::memcpy(command + 1, &ask, sizeof ask);
        std::uint32_t got = 0;
        if (!Send(command, sizeof command) || !Receive(&got, sizeof got)) break;
        if (got > ask) {
            broken_ = true;
            break;
        }
        if (!Receive(out + 2 * total, got * 2 * sizeof(float))) break;
        total += got;
        if (got == 0) break;  // the end of the file
    }
    return total;
}

bool ProcessDecoder::SeekTo(std::int64_t frame) {
    char command[1 + sizeof frame];
    command[0] = kDecodeSeek;
    std::memcpy(command + 1, &frame, sizeof frame);
    std::uint8_t ok = 0;
    if (!Send(command, sizeof command) || !Receive(&ok, sizeof ok)) return false;
    return ok != 0;
}

}  // namespace tavimo
