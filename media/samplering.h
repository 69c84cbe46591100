#pragma once

// Single-producer single-consumer ring of stereo float frames: the playback thread writes, the
// audio callback reads, neither ever blocks. Clear() is only safe while neither side runs.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>

namespace tavimo {

class SampleRing {
public:
    // capacityFrames must be a power of two.
    // The storage is left uninitialised (nothing is read before it was written), so that its
    // pages take no memory until the first song fills them.
    explicit SampleRing(std::size_t capacityFrames)
        : data_(new float[capacityFrames * 2]), mask_(capacityFrames - 1) {}

    std::size_t Capacity() const { return mask_ + 1; }
    std::size_t Available() const {
        return write_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire);
    }
    std::size_t Free() const { return Capacity() - Available(); }

    // Producer side.
    std::size_t Write(const float* frames, std::size_t count) {
        const std::size_t w = write_.load(std::memory_order_relaxed);
        count = std::min(count, Capacity() - (w - read_.load(std::memory_order_acquire)));
        Copy(data_.get(), w, frames, count, true);
        write_.store(w + count, std::memory_order_release);
        return count;
    }

    // Consumer side.
    std::size_t Read(float* frames, std::size_t count) {
        const std::size_t r = read_.load(std::memory_order_relaxed);
        count = std::min(count, write_.load(std::memory_order_acquire) - r);
        Copy(frames, r, data_.get(), count, false);
        read_.store(r + count, std::memory_order_release);
        return count;
    }

    void Clear() {
        read_.store(0, std::memory_order_relaxed);
        write_.store(0, std::memory_order_release);
    }

private:
    // Copies count frames between the ring (at frame index `at`) and a flat buffer.
    void Copy(float* dst, std::size_t at, const float* src, std::size_t count, bool intoRing) {
        const std::size_t start = at & mask_;
        const std::size_t first = std::min(count, Capacity() - start);
        if (intoRing) {
            std::memcpy(dst + start * 2, src, first * 2 * sizeof(float));
            std::memcpy(dst, src + first * 2, (count - first) * 2 * sizeof(float));
        } else {
            std::memcpy(dst, src + start * 2, first * 2 * sizeof(float));
            std::memcpy(dst + first * 2, src, (count - first) * 2 * sizeof(float));
        }
    }

    std::unique_ptr<float[]> data_;
    const std::size_t mask_;
    std::atomic<std::size_t> write_{0};  // frames ever written; producer stores
    std::atomic<std::size_t> read_{0};   // frames ever read; consumer stores
};

}  // namespace tavimo
