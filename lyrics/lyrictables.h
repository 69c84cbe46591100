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
        textSpans_.push_back(MakeSpan(chars_.size(), text.size()));
        chars_.append(text);
        return textSpans_.size() - 1;
    }
    // Appending the time and the text together is what keeps the two tables of equal length.
    void AddEntry(std::int32_t timeMs, TextId text) {
        times_.push_back(timeMs);
        entryTexts_.push_back(static_cast<std::uint32_t>(text));
    }
    // Keeps a copy of `text` and returns where it starts; its pieces then become texts by their
    // place, without a copy each (the line texts of a parsed file are all pieces of the file).
    std::size_t KeepText(std::string_view text) {
        const std::size_t start = chars_.size();
        chars_.append(text);
        return start;
    }
    // The kept bytes [offset, offset + length) as a text.
    TextId AddKeptText(std::size_t offset, std::size_t length) {
        textSpans_.push_back(MakeSpan(offset, length));
        return textSpans_.size() - 1;
    }
    // Entry k becomes the one that was at order[k]; `order` is a permutation of the entries.
    // Done in place, cycle by cycle, so that a long file needs no second pair of tables.
    void ReorderEntries(std::vector<std::uint32_t> order) {
        constexpr std::uint32_t kDone = 0xFFFFFFFFu;
        for (std::size_t start = 0; start < order.size(); ++start) {
            if (order[start] == kDone) continue;
            const std::int32_t time = times_[start];
            const std::uint32_t text = entryTexts_[start];
            std::size_t k = start;
            for (;;) {
                const std::size_t from = std::exchange(order[k], kDone);
                if (from == start) break;
                times_[k] = times_[from];
                entryTexts_[k] = entryTexts_[from];
                k = from;
            }
            times_[k] = time;
            entryTexts_[k] = text;
        }
    }
    void Append(std::int32_t timeMs, std::string_view text) { AddEntry(timeMs, AddText(text)); }
    void Reserve(std::size_t entries) {
        times_.reserve(entries);
        entryTexts_.reserve(entries);
    }
    void ReserveTexts(std::size_t texts) { textSpans_.reserve(texts); }

    const std::vector<std::int32_t>& LyricTimes() const { return times_; }
    // The text of entry k (0-based); valid as long as the tables live.
    std::string_view LyricText(std::size_t k) const {
        const Span span = textSpans_[entryTexts_[k]];
        return std::string_view(chars_).substr(static_cast<std::uint32_t>(span), span >> 32);
    }
    std::size_t Count() const { return times_.size(); }

    // The file's [offset:N] in milliseconds (positive: the lyrics come earlier). Kept beside the
    // tables, which hold the tag as the entry it always was; only the view applies it.
    std::int32_t OffsetMs() const { return offsetMs_; }
    void SetOffsetMs(std::int32_t offsetMs) { offsetMs_ = offsetMs; }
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
    // A text's place in chars_: the offset in the low 32 bits, the length in the high ones.
    // Lyric files are capped far below 4 GiB; one integer is written in one store, where a
    // two-field struct went through the stack on every line of a long file.
    using Span = std::uint64_t;
    static Span MakeSpan(std::size_t offset, std::size_t length) {
        return static_cast<std::uint32_t>(offset) | std::uint64_t{length} << 32;
    }
    std::vector<std::int32_t> times_;
    std::vector<std::uint32_t> entryTexts_;  // parallel to times_
    std::vector<Span> textSpans_;            // into chars_
    std::string chars_;                      // every stored text, one after the other
    std::int32_t offsetMs_ = 0;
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
