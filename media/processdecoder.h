#pragma once

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <string>

#include "media/decodeprotocol.h"
#include "media/decoder.h"

namespace tavimo {

// A song decoded by FFmpeg in a helper process (tavimo-decode), which this decoder takes over
// and ends. Reads and seeks wait on the helper; they belong on the playback thread. Every
// exchange has a time limit: a helper that misses it, or that has gone, is ended and reaped at
// once, and the decoder reads as failed.
class ProcessDecoder final : public Decoder {
public:
    // The helper recognises the content from the data; with `probe` it answers kMp3 for MP3
    // instead of decoding it. The decoder is null unless the outcome is kOpened. A decoder takes
    // the waiting helper and leaves none: PrepareSpare starts the next.
    static std::unique_ptr<ProcessDecoder> Open(const std::string& utf8Path, bool probe,
                                                DecodeOutcome& outcome);
    // A song whose rate and length the caller knows already (a plain WAV file's header tells
    // them): returns once the helper has the song, without waiting for it to open it. The first
    // Read or SeekTo waits for that; should the helper find otherwise, the decoder reads as
    // failed.
    static std::unique_ptr<ProcessDecoder> OpenKnown(const std::string& utf8Path, int rate,
                                                     std::int64_t lengthFrames);
    ~ProcessDecoder() override;
    // Starts a helper that waits for the next song, unless one does already.
    static void PrepareSpare();
    // Reaps the waiting helper when it has ended meanwhile; the next song starts a fresh one.
    static void ReapSpareIfGone();
    static bool SpareWaiting();
    // Told whenever a helper becomes the spare; see AddHelperWaitingListener.
    static void AddSpareListener(const std::function<void()>* wake);
    static void RemoveSpareListener(const std::function<void()>* wake);

    int SampleRate() const override { return rate_; }
    std::int64_t LengthFrames() const override { return length_; }
    std::size_t Read(float* out, std::size_t maxFrames) override;
    bool SeekTo(std::int64_t frame) override;
    bool Failed() const override { return broken_.load(); }
    void Abort() override;
    void ReapIfGone() override;
    bool HasHelper() const override { return true; }

private:
    ProcessDecoder(pid_t pid, int socket) : pid_(pid), socket_(socket) {}
    bool Send(const void* data, std::size_t size);
    bool Receive(void* data, std::size_t size);
    // Moves all bytes through the socket (`sending` or receiving) within the exchange's limit.
    bool Move(char* p, std::size_t size, bool sending);
    void Break();
    // Takes the helper's answer to OpenKnown's command; false when it is not the song expected.
    bool TakePendingHeader();

    pid_t pid_;             // -1 once reaped; owner's thread only
    int socket_;            // open until destruction, so that Abort may shut it from any thread
    bool stalled_ = false;  // an exchange ran out of time
    bool headerPending_ = false;  // opened with OpenKnown; the helper's answer is still to come
    int rate_ = 0;
    std::int64_t length_ = 0;
    // The helper stalled, is gone or spoke out of turn: reads as ended.
    std::atomic<bool> broken_{false};
};

}  // namespace tavimo
