#pragma once

// The lyric tables: entry k has the start time LyricTimes()[k] (milliseconds, ascending) and the
// text LyricTexts()[k] (local text). Indexes here are 0-based.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "common/localtext.h"

namespace tavimo {

class LyricTables {
public:
    // Appending both at once is what keeps the two tables of equal length.
    void Append(std::int32_t timeMs, LocalText text) {
        times_.push_back(timeMs);
        texts_.push_back(std::move(text));
    }
    void Reserve(std::size_t n) {
        times_.reserve(n);
        texts_.reserve(n);
    }

    const std::vector<std::int32_t>& LyricTimes() const { return times_; }
    const std::vector<LocalText>& LyricTexts() const { return texts_; }
    std::size_t Count() const { return times_.size(); }
    bool Empty() const { return times_.empty(); }

    friend bool operator==(const LyricTables& a, const LyricTables& b) {
        return a.times_ == b.times_ && a.texts_ == b.texts_;
    }
    friend bool operator!=(const LyricTables& a, const LyricTables& b) { return !(a == b); }

private:
    std::vector<std::int32_t> times_;
    std::vector<LocalText> texts_;
};

// The tables shared between the thread that loads a lyric file and the lyrics view. A loader
// builds new tables aside and puts them in place in one step; a reader takes a snapshot that
// stays whole and unchanged for as long as it holds it.
class LyricStore {
public:
    LyricStore() : tables_(std::make_shared<const LyricTables>()) {}

    std::shared_ptr<const LyricTables> Snapshot() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return tables_;
    }

    void Replace(LyricTables tables) {
        auto next = std::make_shared<const LyricTables>(std::move(tables));
        std::lock_guard<std::mutex> lock(mutex_);
        tables_.swap(next);
        // The old tables are released after the unlock, when `next` goes out of scope.
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const LyricTables> tables_;  // guarded by mutex_; never null
};

}  // namespace tavimo
