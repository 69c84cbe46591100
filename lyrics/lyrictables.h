#pragma once

// The lyric tables: entry k has the start time LyricTimes()[k] (milliseconds, ascending) and the
// text LyricText(k) (local text). Indexes here are 0-based. The texts live in one buffer, so
// that building the tables of a long file costs no allocation per line.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/localtext.h"

namespace tavimo {

class LyricTables {
public:
    using TextId = std::size_t;

    // Stores a text that entries can then share (a line with several tags is stored once).
    TextId AddText(std::string_view text) {
        textSpans_.push_back({chars_.size(), text.size()});
        chars_.append(text);
        return textSpans_.size() - 1;
    }
    // Appending the time and the text together is what keeps the two tables of equal length.
    void AddEntry(std::int32_t timeMs, TextId text) {
        times_.push_back(timeMs);
        entryTexts_.push_back(text);
    }
    void Append(std::int32_t timeMs, std::string_view text) { AddEntry(timeMs, AddText(text)); }
    void Reserve(std::size_t entries) {
        times_.reserve(entries);
        entryTexts_.reserve(entries);
    }

    const std::vector<std::int32_t>& LyricTimes() const { return times_; }
    // The text of entry k (0-based); valid as long as the tables live.
    std::string_view LyricText(std::size_t k) const {
        const Span span = textSpans_[entryTexts_[k]];
        return std::string_view(chars_).substr(span.offset, span.length);
    }
    std::size_t Count() const { return times_.size(); }
    bool Empty() const { return times_.empty(); }

    friend bool operator==(const LyricTables& a, const LyricTables& b) {
        if (a.times_ != b.times_) return false;
        for (std::size_t k = 0; k < a.Count(); ++k) {
            if (a.LyricText(k) != b.LyricText(k)) return false;
        }
        return true;
    }
    friend bool operator!=(const LyricTables& a, const LyricTables& b) { return !(a == b); }

private:
    struct Span {
        std::size_t offset;
        std::size_t length;
    };
    std::vector<std::int32_t> times_;
    std::vector<TextId> entryTexts_;  // parallel to times_
    std::vector<Span> textSpans_;     // into chars_
    std::string chars_;               // every stored text, one after the other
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
