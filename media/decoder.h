#pragma once

// A song file decoded to stereo 32-bit float frames at the file's own sample rate. Frame numbers
// count from the first decoded sample of the file; seeking lands on the exact frame.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "common/localtext.h"

namespace tavimo {

class Decoder {
public:
    virtual ~Decoder() = default;

    virtual int SampleRate() const = 0;
    // Total frames of the file, known at open (an MP3 is scanned completely for it).
    virtual std::int64_t LengthFrames() const = 0;
    // Fills `out` with up to maxFrames interleaved stereo frames; 0 only at the end of the file.
    // Damaged stretches inside the file are skipped.
    virtual std::size_t Read(float* out, std::size_t maxFrames) = 0;
    // The next Read starts exactly at `frame` (clamped to 0..LengthFrames()). False when the
    // file cannot be positioned; the decoder then reads as ended.
    virtual bool SeekTo(std::int64_t frame) = 0;
    // The decoder broke down (its helper stalled or died) rather than reaching the file's end.
    virtual bool Failed() const { return false; }
    // From any thread, while another may be inside Read or SeekTo: ends the decoding at once, so
    // that a closing player does not wait for it; the decoder then reads as failed.
    virtual void Abort() {}
    // Reaps a helper process that has ended meanwhile (the decoder then reads as failed).
    virtual void ReapIfGone() {}
    // The decoding runs in a helper process, which ReapIfGone looks after.
    virtual bool HasHelper() const { return false; }
};

// Opens a song file, recognising MP3, WAV and WMA from its content (never from its name). Null
// when the file is missing, unreadable, or holds nothing that decodes.
std::unique_ptr<Decoder> OpenDecoder(const LocalText& path);

// Starts the decoding helper for the next song that needs FFmpeg, unless one waits already; it
// loads FFmpeg on its own while the caller goes on. For a player that expects such a song, and
// after a song that took the waiting helper (HasHelper): the start holds the caller for a few
// milliseconds, so it is best made where no one waits for it.
void PrepareDecodingHelper();

// Reaps a decoding helper that ended while it waited for a song, so that it does not linger as
// a zombie. Cheap; for a thread that wakes now and then anyway.
void ReapWaitingDecodingHelper();
// A decoding helper waits for the next song (and would need reaping should it end).
bool DecodingHelperWaiting();
// `wake` is called, from the thread that made it so, whenever a decoding helper starts to wait
// for a song: a thread that sleeps while nothing needs it can then look after the helper. It
// must stay valid until removed.
void AddHelperWaitingListener(const std::function<void()>* wake);
void RemoveHelperWaitingListener(const std::function<void()>* wake);

// Opens the file with FFmpeg (in the decoding helper), MP3 included: the path OpenDecoder falls
// back to when libmpg123 refuses an MP3.
std::unique_ptr<Decoder> OpenFfmpegDecoder(const LocalText& path);

}  // namespace tavimo
