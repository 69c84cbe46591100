/*
 * Reads timing from lyric text: the [offset:N] tag, per-word <mm:ss.xx> tags, and the line that a
 * playback position falls in. Times are 32-bit milliseconds, while sums are done in 64 bits and
 * passed through Saturate, so out-of-range values clamp instead of wrapping. Scans over whole
 * texts advance by CharLength, so a bracket byte is only tested at the positions it gives.
 */
#include "lyrics/lyrictiming.h"

#include <algorithm>
#include <climits>

namespace tavimo {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::int32_t Saturate(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// A whole number with an optional sign and blanks around it; false for anything else.
bool ReadWholeNumber(std::string_view text, std::int64_t& value) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return false;
    std::int64_t n = 0;
    for (const char c : text) {
        if (!IsDigit(c)) return false;
        // Far beyond any song; kept from overflowing.
        n = std::min<std::int64_t>(n * 10 + (c - '0'), std::int64_t{1} << 40);
    }
    value = negative ? -n : n;
    return true;
}

// The tag at text[i] ('<'): its time and its length, or false when it is no word tag.
bool ReadWordTag(std::string_view text, std::size_t i, std::int32_t& timeMs, std::size_t& length) {
    std::size_t k = i + 1;
    // Reads a run of digits at k and moves k past all of them; only the first nine digits enter
    // the value, so a long run cannot overflow.
    const auto number = [&](std::int64_t& value, std::size_t& digits) {
        value = 0;
        digits = 0;
        while (k < text.size() && IsDigit(text[k])) {
            if (digits < 9) value = value * 10 + (text[k] - '0');
            ++digits;
            ++k;
        }
        return digits > 0;
    };
    std::int64_t minutes, seconds, fraction = 0;
    std::size_t digits;
    if (!number(minutes, digits) || k >= text.size() || text[k] != ':') return false;
    ++k;
    if (!number(seconds, digits)) return false;
    if (k < text.size() && (text[k] == '.' || text[k] == ':')) {
        ++k;
        std::size_t fractionDigits;
        if (!number(fraction, fractionDigits)) return false;
        // Tenths, hundredths or thousandths; further digits are below a millisecond.
        for (; fractionDigits < 3; ++fractionDigits) fraction *= 10;
        for (; fractionDigits > 3 && fraction > 0; --fractionDigits) fraction /= 10;
    }
    if (k >= text.size() || text[k] != '>') return false;
    timeMs = Saturate(minutes * 60000 + seconds * 1000 + fraction);
    length = k + 1 - i;
    return true;
}

}  // namespace

std::int32_t ReadLyricOffset(std::string_view text) {
    static constexpr std::string_view kKey = "offset";
    std::int64_t offset = 0;
    for (std::size_t i = 0; i < text.size(); i += CharLength(text, i)) {
        if (text[i] != '[') continue;
        std::size_t k = i + 1;
        while (k < text.size() && text[k] == ' ') ++k;
        // Any later tag has even fewer bytes left, so the scan stops.
        if (text.size() - k < kKey.size()) break;
        bool key = true;
        for (std::size_t j = 0; j < kKey.size(); ++j) key = key && Lower(text[k + j]) == kKey[j];
        if (!key) continue;
        k += kKey.size();
        while (k < text.size() && text[k] == ' ') ++k;
        if (k >= text.size() || text[k] != ':') continue;
        const std::size_t close = text.find(']', k);
        // With no ']' after this point, no later tag can close either.
        if (close == std::string_view::npos) break;
        std::int64_t value;
        // Each well-formed offset tag overwrites the one before, so the last one wins, and a
        // malformed value keeps the earlier result; for example, "[ Offset : -500 ]" reads -500.
        if (ReadWholeNumber(text.substr(k + 1, close - k - 1), value)) offset = value;
    }
    return Saturate(offset);
}

std::int32_t ShiftedPosition(std::int32_t positionMs, std::int64_t offsetMs) {
    // Adding in 64 bits keeps a large offset from wrapping before the clamp.
    return Saturate(std::int64_t{positionMs} + offsetMs);
}

std::int32_t CurrentLineAt(const LyricTables& tables, std::int32_t positionMs) {
    // The times ascend, so the first time after the position is found by bisection.
    const std::vector<std::int32_t>& times = tables.LyricTimes();
    // upper_bound counts the entries timed at or before the position, so the result is the 1-based
    // number of the current line, or 0 before the first; for times {1000, 5000}, position 5000
    // gives 2 and position 999 gives 0.
    return static_cast<std::int32_t>(std::upper_bound(times.begin(), times.end(), positionMs) -
                                     times.begin());
}

std::vector<WordSegment> SplitWordTags(std::string_view text) {
    std::vector<WordSegment> segments;
    WordSegment current;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); i += CharLength(text, i)) {
        std::int32_t time;
        std::size_t length;
        if (text[i] != '<' || !ReadWordTag(text, i, time, length)) continue;
        current.text = text.substr(start, i - start);
        // A segment that is still untimed and empty is dropped, so a line that opens with a tag
        // begins with that tag's segment.
        if (current.startMs != WordSegment::kUntimed || !current.text.empty()) {
            segments.push_back(current);
        }
        current.startMs = time;
        start = i + length;
        i = start - 1;  // the loop steps one byte on: the tag is ASCII
    }
    // The text after the last tag is always added, even when empty; for example, "<00:01.00>Hi
    // <00:02.00>there" gives (1000, "Hi ") and (2000, "there").
    current.text = text.substr(start);
    segments.push_back(current);
    return segments;
}

bool HasWordTags(std::string_view text) {
    if (text.find('<') == std::string_view::npos) return false;
    const std::vector<WordSegment> segments = SplitWordTags(text);
    // SplitWordTags always returns at least one segment, so front() exists; a single untimed
    // segment means no valid tag was found.
    return segments.size() > 1 || segments.front().startMs != WordSegment::kUntimed;
}

}  // namespace tavimo
