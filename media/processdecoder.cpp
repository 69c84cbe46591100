#include "media/processdecoder.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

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

// How long one exchange with a helper may take: decoding a read's worth takes a few
// milliseconds, opening a song some tens; a helper that takes longer is stuck.
constexpr int kExchangeLimitMs = 1000;

// Nothing of the helper's is worth waiting for: end it at once and reap it (SIGKILL also ends
// a stopped process).
void KillHelper(pid_t pid) {
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

void EndHelper(const Helper& helper) {
    close(helper.socket);
    KillHelper(helper.pid);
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

// Told when a spare appears (outside spareMutex, so that they may take their own locks).
std::mutex listenersMutex;
std::vector<const std::function<void()>*> listeners;  // guarded by listenersMutex

// A helper that found no song in a file waits for the next one: it becomes the spare, so that
// files that hold no song do not cost a helper start each.
void KeepAsSpare(const Helper& helper) {
    {
        std::lock_guard<std::mutex> lock(spareMutex);
        if (spare.pid >= 0) {
            EndHelper(helper);
            return;
        }
        spare = helper;
    }
    std::lock_guard<std::mutex> lock(listenersMutex);
    for (const auto* wake : listeners) (*wake)();
}

void ReadySpareHelper() {
    {
        std::lock_guard<std::mutex> lock(spareMutex);
        if (spare.pid > 0) return;
    }
    const Helper helper = SpawnHelper();
    if (helper.pid > 0) KeepAsSpare(helper);
}

std::string OpenCommand(const std::string& utf8Path, bool probe) {
    const auto size = static_cast<std::uint32_t>(utf8Path.size());
    std::string command(1, kDecodeOpen);
    command.push_back(probe ? 1 : 0);
    command.append(reinterpret_cast<const char*>(&size), sizeof size);
    command.append(utf8Path);
    return command;
}

}  // namespace

std::unique_ptr<ProcessDecoder> ProcessDecoder::Open(const std::string& utf8Path, bool probe,
                                                     DecodeOutcome& outcome) {
    outcome = DecodeOutcome::kNone;
    const std::string command = OpenCommand(utf8Path, probe);
    std::unique_ptr<ProcessDecoder> dec;
    DecodeHeader header{};
    // A spare may have ended while it waited (the system ending idle processes, say); a fresh
    // helper then takes the song. One that stalled on the file would stall again: no retry.
    for (bool spared = true; spared && !dec;) {
        const Helper helper = TakeHelper(spared);
        if (helper.pid < 0) break;
        dec.reset(new ProcessDecoder(helper.pid, helper.socket));
        if (dec->Send(command.data(), command.size()) && dec->Receive(&header, sizeof header))
            break;
        if (dec->stalled_) spared = false;
        dec.reset();
    }
    if (dec && header.outcome != DecodeOutcome::kOpened) {
        KeepAsSpare({std::exchange(dec->pid_, -1), std::exchange(dec->socket_, -1)});
        dec.reset();
    }
    outcome = header.outcome;
    // A helper that stalled or died is replaced here; the one that took the song is replaced by
    // whoever plays it, once its sound is under way (PrepareSpare): a start holds the calling
    // thread for milliseconds.
    if (!dec) {
        ReadySpareHelper();
        return nullptr;
    }
    if (header.rate <= 0 || header.lengthFrames < 0) {
        outcome = DecodeOutcome::kNone;
        return nullptr;
    }
    dec->rate_ = header.rate;
    dec->length_ = header.lengthFrames;
    return dec;
}

std::unique_ptr<ProcessDecoder> ProcessDecoder::OpenKnown(const std::string& utf8Path, int rate,
                                                          std::int64_t lengthFrames) {
    const std::string command = OpenCommand(utf8Path, false);
    // A spare that ended while it waited refuses the command; a fresh helper then takes it.
    for (bool spared = true; spared;) {
        const Helper helper = TakeHelper(spared);
        if (helper.pid < 0) break;
        std::unique_ptr<ProcessDecoder> dec(new ProcessDecoder(helper.pid, helper.socket));
        if (dec->Send(command.data(), command.size())) {
            dec->rate_ = rate;
            dec->length_ = lengthFrames;
            dec->headerPending_ = true;
            return dec;
        }
    }
    return nullptr;
}

bool ProcessDecoder::TakePendingHeader() {
    headerPending_ = false;
    DecodeHeader header{};
    if (!Receive(&header, sizeof header)) return false;
    if (header.outcome != DecodeOutcome::kOpened || header.rate != rate_) {
        std::fprintf(stderr,
                     "tavimo media: the decoding helper did not find the song its header "
                     "told of\n");
        Break();
        return false;
    }
    return true;
}

void ProcessDecoder::PrepareSpare() {
    ReadySpareHelper();
}

void ProcessDecoder::ReapSpareIfGone() {
    std::lock_guard<std::mutex> lock(spareMutex);
    if (spare.pid < 0) return;
    pollfd fd{spare.socket, POLLIN | POLLRDHUP, 0};
    // A waiting helper says nothing: any sign on its socket means it has gone.
    if (poll(&fd, 1, 0) == 1 && (fd.revents & (POLLHUP | POLLRDHUP | POLLERR)))
        EndHelper(std::exchange(spare, Helper{}));
}

bool ProcessDecoder::SpareWaiting() {
    std::lock_guard<std::mutex> lock(spareMutex);
    return spare.pid > 0;
}

void ProcessDecoder::AddSpareListener(const std::function<void()>* wake) {
    std::lock_guard<std::mutex> lock(listenersMutex);
    listeners.push_back(wake);
}

void ProcessDecoder::RemoveSpareListener(const std::function<void()>* wake) {
    std::lock_guard<std::mutex> lock(listenersMutex);
    listeners.erase(std::remove(listeners.begin(), listeners.end(), wake), listeners.end());
}

ProcessDecoder::~ProcessDecoder() {
    if (socket_ >= 0) close(socket_);
    if (pid_ > 0) KillHelper(pid_);
}

void ProcessDecoder::Abort() {
    broken_.store(true);
    // Wakes a Read or SeekTo waiting on the helper; the descriptor itself stays valid.
    shutdown(socket_, SHUT_RDWR);
}

void ProcessDecoder::ReapIfGone() {
    if (pid_ <= 0) return;
    pollfd fd{socket_, POLLIN | POLLRDHUP, 0};
    if (poll(&fd, 1, 0) == 1 && (fd.revents & (POLLHUP | POLLRDHUP | POLLERR))) Break();
}

void ProcessDecoder::Break() {
    broken_.store(true);
    if (pid_ > 0) KillHelper(std::exchange(pid_, -1));
}

bool ProcessDecoder::Move(char* p, std::size_t size, bool sending) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kExchangeLimitMs);
    while (size > 0 && !broken_.load()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd fd{socket_, static_cast<short>(sending ? POLLOUT : POLLIN), 0};
        const int ready = left > 0 ? poll(&fd, 1, static_cast<int>(left) + 1) : 0;
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            if (ready == 0) {
                std::fprintf(stderr, "tavimo media: the decoding helper stalled\n");
                stalled_ = true;
            }
            break;
        }
        // No SIGPIPE when the helper has gone: the player must not die with it.
        const ssize_t n = sending ? send(socket_, p, size, MSG_NOSIGNAL | MSG_DONTWAIT)
                                  : recv(socket_, p, size, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n <= 0) break;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    if (size > 0) Break();
    return size == 0;
}

bool ProcessDecoder::Send(const void* data, std::size_t size) {
    return Move(const_cast<char*>(static_cast<const char*>(data)), size, true);
}

bool ProcessDecoder::Receive(void* data, std::size_t size) {
    return Move(static_cast<char*>(data), size, false);
}

std::size_t ProcessDecoder::Read(float* out, std::size_t maxFrames) {
    if (headerPending_ && !TakePendingHeader()) return 0;
    std::size_t total = 0;
    while (total < maxFrames && !broken_.load()) {
        const auto ask =
            static_cast<std::uint32_t>(std::min<std::size_t>(maxFrames - total, kDecodeMaxFrames));
        char command[1 + sizeof ask];
        command[0] = kDecodeRead;
        std::memcpy(command + 1, &ask, sizeof ask);
        std::uint32_t got = 0;
        if (!Send(command, sizeof command) || !Receive(&got, sizeof got)) break;
        if (got > ask) {
            Break();
            break;
        }
        if (!Receive(out + 2 * total, got * 2 * sizeof(float))) break;
        total += got;
        if (got == 0) break;  // the end of the file
    }
    return total;
}

bool ProcessDecoder::SeekTo(std::int64_t frame) {
    if (headerPending_ && !TakePendingHeader()) return false;
    char command[1 + sizeof frame];
    command[0] = kDecodeSeek;
    std::memcpy(command + 1, &frame, sizeof frame);
    std::uint8_t ok = 0;
    if (!Send(command, sizeof command) || !Receive(&ok, sizeof ok)) return false;
    return ok != 0;
}

}  // namespace tavimo
