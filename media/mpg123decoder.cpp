#include "media/mpg123decoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "common/files.h"

namespace tavimo {

namespace {

void LogMpg123(const char* call, mpg123_handle* handle, int err) {
    std::fprintf(stderr, "tavimo media: %s: %s\n", call,
                 handle ? mpg123_strerror(handle) : mpg123_plain_strerror(err));
}

// The most a decoder reads past its last audio frame before it takes the file as ended. The
// resync that looks for the next frame walks byte by byte; without this bound a song followed by
// gigabytes of zeros held the opening thread for minutes while it was scanned; 4 MB takes about
// 80 ms here, and no real file has such a gap between frames (tags are skipped by a seek).
constexpr std::uint64_t kMaxBytesWithoutFrames = 4u << 20;

// The file as libmpg123 reads it, through a buffer of our own: left to itself it makes two
// read calls per frame, which for the scan of a five-minute song are 23,000 system calls and
// most of the time that opening takes.
class BufferedFile {
public:
    static BufferedFile* Open(const std::string& path) {
        long long size = 0;
        const int fd = OpenRegularFile(path, &size);
        if (fd < 0) return nullptr;
        return new BufferedFile(fd, static_cast<off_t>(size));
    }
    ~BufferedFile() { ::close(fd_); }

    static mpg123_ssize_t Read(void* self, void* out, std::size_t count) {
        return static_cast<BufferedFile*>(self)->ReadAt(static_cast<char*>(out), count);
    }
    static off_t Seek(void* self, off_t offset, int whence) {
        return static_cast<BufferedFile*>(self)->SeekTo(offset, whence);
    }
    static void Close(void* self) { delete static_cast<BufferedFile*>(self); }

    // The handle that reads this file, whose frame count tells when a frame was found.
    void WatchFrames(mpg123_handle* handle) { handle_ = handle; }

private:
    static constexpr std::size_t kBufferBytes = 64 * 1024;

    BufferedFile(int fd, off_t size) : fd_(fd), size_(size), buffer_(kBufferBytes) {}

    mpg123_ssize_t ReadAt(char* out, std::size_t count) {
        // mpg123_tellframe only reads the handle's frame counter, which is safe from within its
        // read callback. Once too much was read without a frame, the file ends there for good,
        // so that the scan and the playback agree on the length.
        if (handle_) {
            const off_t frame = mpg123_tellframe(handle_);
            if (frame != lastFrame_) {
                lastFrame_ = frame;
                readSinceFrame_ = 0;
            }
            if (readSinceFrame_ >= kMaxBytesWithoutFrames) size_ = std::min(size_, pos_);
        }
        if (pos_ >= size_) return 0;
        count = std::min<std::size_t>(count, static_cast<std::size_t>(size_ - pos_));
        std::size_t done = 0;
        while (done < count) {
            if (pos_ < bufferStart_ || pos_ >= bufferStart_ + static_cast<off_t>(bufferFill_)) {
                const ssize_t n = pread(fd_, buffer_.data(), buffer_.size(), pos_);
                if (n < 0) {
                    if (errno == EINTR) continue;
                    return done > 0 ? static_cast<mpg123_ssize_t>(done) : -1;
                }
                bufferStart_ = pos_;
                bufferFill_ = static_cast<std::size_t>(n);
                if (n == 0) break;  // end of file
            }
            const auto at = static_cast<std::size_t>(pos_ - bufferStart_);
            const std::size_t take = std::min(count - done, bufferFill_ - at);
            std::memcpy(out + done, buffer_.data() + at, take);
            done += take;
            pos_ += static_cast<off_t>(take);
        }
        readSinceFrame_ += done;
        return static_cast<mpg123_ssize_t>(done);
    }

    off_t SeekTo(off_t offset, int whence) {
        off_t base = 0;
        if (whence == SEEK_CUR)
            base = pos_;
        else if (whence == SEEK_END)
            base = size_;
        else if (whence != SEEK_SET)
            return -1;
        if (offset < -base) return -1;
        pos_ = base + offset;
        return pos_;
    }

    int fd_;
    off_t size_;  // the file's size, or where too long a stretch without frames began
    std::vector<char> buffer_;
    mpg123_handle* handle_ = nullptr;
    off_t lastFrame_ = -1;
    std::uint64_t readSinceFrame_ = 0;
    off_t bufferStart_ = 0;
    std::size_t bufferFill_ = 0;
    off_t pos_ = 0;
};

}  // namespace

std::unique_ptr<Mpg123Decoder> Mpg123Decoder::Open(const std::string& utf8Path) {
    static std::once_flag initOnce;
    // mpg123_init is a no-op since 1.27 but still required by older libraries.
    std::call_once(initOnce, [] { mpg123_init(); });

    int err = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &err);
    if (!handle) {
        LogMpg123("mpg123_new", nullptr, err);
        return nullptr;
    }
    std::unique_ptr<Mpg123Decoder> dec(new Mpg123Decoder(handle));

    // Unlimited resync: a damaged stretch in the middle is skipped instead of ending the song.
    // Whether the file is MP3 at all was decided from its content before we got here.
    // A tag is skipped by a seek instead of read: a tag of many megabytes is no audio either.
    if (mpg123_param(handle, MPG123_ADD_FLAGS,
                     MPG123_QUIET | MPG123_FORCE_STEREO | MPG123_SKIP_ID3V2, 0) != MPG123_OK ||
        mpg123_param(handle, MPG123_RESYNC_LIMIT, -1, 0) != MPG123_OK ||
        // After a seek the bit reservoir of a low-rate VBR file can reach several frames back.
        mpg123_param(handle, MPG123_PREFRAMES, 8, 0) != MPG123_OK) {
        LogMpg123("mpg123_param", handle, 0);
        return nullptr;
    }
    if (mpg123_format_none(handle) != MPG123_OK) {
        LogMpg123("mpg123_format_none", handle, 0);
        return nullptr;
    }
    const long* rates = nullptr;
    std::size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (std::size_t i = 0; i < rateCount; ++i) {
        if (mpg123_format(handle, rates[i], MPG123_STEREO, MPG123_ENC_FLOAT_32) != MPG123_OK) {
            LogMpg123("mpg123_format", handle, 0);
            return nullptr;
        }
    }
    if (mpg123_replace_reader_handle(handle, &BufferedFile::Read, &BufferedFile::Seek,
                                     &BufferedFile::Close) != MPG123_OK) {
        LogMpg123("mpg123_replace_reader_handle", handle, 0);
        return nullptr;
    }
    BufferedFile* file = BufferedFile::Open(utf8Path);
    if (!file) {
        std::fprintf(stderr, "tavimo media: open %s: %s\n", utf8Path.c_str(), std::strerror(errno));
        return nullptr;
    }
    file->WatchFrames(handle);
    // From here on the handle owns the file, and mpg123_close releases it.
    if (mpg123_open_handle(handle, file) != MPG123_OK) {
        LogMpg123("mpg123_open_handle", handle, 0);
        return nullptr;
    }
    if (mpg123_scan(handle) != MPG123_OK) {
        LogMpg123("mpg123_scan", handle, 0);
        return nullptr;
    }
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK) {
        LogMpg123("mpg123_getformat", handle, 0);
        return nullptr;
    }
    off_t length = mpg123_length(handle);
    if (rate <= 0 || channels != 2 || encoding != MPG123_ENC_FLOAT_32 || length <= 0) {
        std::fprintf(stderr, "tavimo media: %s: no MP3 audio in the file\n", utf8Path.c_str());
        return nullptr;
    }
    dec->rate_ = static_cast<int>(rate);
    dec->length_ = length;
    return dec;
}

Mpg123Decoder::~Mpg123Decoder() {
    mpg123_close(handle_);
    mpg123_delete(handle_);
}

std::size_t Mpg123Decoder::Read(float* out, std::size_t maxFrames) {
    const std::size_t frameBytes = 2 * sizeof(float);
    std::size_t total = 0;
    // Bounded so a file of nothing but garbage cannot keep the caller here.
    for (int attempts = 0; total < maxFrames && !ended_ && attempts < 64; ++attempts) {
        std::size_t done = 0;
        int rc = mpg123_read(handle_, reinterpret_cast<unsigned char*>(out + 2 * total),
                             (maxFrames - total) * frameBytes, &done);
        total += done / frameBytes;
        if (rc == MPG123_DONE) {
            ended_ = true;
        } else if (rc == MPG123_ERR) {
            LogMpg123("mpg123_read", handle_, 0);
            ended_ = true;
        } else if (rc == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            // The output format is forced; a rate change inside the file is played as it is.
            if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK) {
                LogMpg123("mpg123_getformat", handle_, 0);
                ended_ = true;
            }
        }
        if (done > 0) attempts = 0;
    }
    return total;
}

bool Mpg123Decoder::SeekTo(std::int64_t frame) {
    frame = std::clamp<std::int64_t>(frame, 0, length_);
    off_t at = mpg123_seek(handle_, static_cast<off_t>(frame), SEEK_SET);
    if (at < 0) {
        LogMpg123("mpg123_seek", handle_, static_cast<int>(at));
        ended_ = true;
        return false;
    }
    ended_ = false;
    return true;
}

}  // namespace tavimo
