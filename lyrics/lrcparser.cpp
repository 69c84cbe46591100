#include "lyrics/lrcparser.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace tavimo {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The number at the head of s exactly as ReadNumber reads it. The plain forms that tags hold
// ("12", "02.01", "-1.5", "ti") are read here without allocating; the rest goes to ReadNumber.
double TagNumber(std::string_view s) {
    static const double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::size_t p = 0;
    bool negative = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
    std::uint64_t mantissa = 0;
    int digits = 0;
    int fraction = 0;
    for (; p < s.size() && IsDigit(s[p]); ++p, ++digits) mantissa = mantissa * 10 + (s[p] - '0');
    if (p < s.size() && s[p] == '.') {
        for (++p; p < s.size() && IsDigit(s[p]); ++p, ++digits, ++fraction)
            mantissa = mantissa * 10 + (s[p] - '0');
    }
    if (digits == 0) {
        // No number when the text starts with an ASCII character that can neither start one
        // nor be skipped before one.
        if (s.empty()) return 0.0;
        const auto c = static_cast<unsigned char>(s[0]);
        const bool plain = c < 0x80 && c != ' ' && !(c >= '\t' && c <= '\r') && c != '+' &&
                           c != '-' && c != '.' && !IsDigit(s[0]);
        return plain ? 0.0 : ReadNumber(s);
    }
    // An exponent or a full-width character could extend the number: leave those to ReadNumber.
    const bool ends = p == s.size() || (static_cast<unsigned char>(s[p]) < 0x80 && s[p] != 'e' &&
                                        s[p] != 'E' && s[p] != '.');
    if (digits > 15 || !ends) return ReadNumber(s);
    // Both operands are exact, so the one rounding of the division gives the correctly rounded
    // value of the decimal, which is what strtod returns.
    const double value = static_cast<double>(mantissa) / kPow10[fraction];
    return negative ? -value : value;
}

// Counts of marked positions, with prefix sums and selection by rank in O(log n).
class Fenwick {
public:
    void Reset(std::size_t n, bool marked) {
        tree_.assign(n + 1, 0);
        if (marked) {
            for (std::size_t i = 1; i <= n; ++i) tree_[i] = static_cast<std::int32_t>(i & (~i + 1));
        }
    }
    void Add(std::size_t pos, std::int32_t delta) {
        for (std::size_t i = pos + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
    }
    // Marked positions below `end`.
    std::int32_t Prefix(std::size_t end) const {
        std::int32_t sum = 0;
        for (std::size_t i = end; i > 0; i -= i & (~i + 1)) sum += tree_[i];
        return sum;
    }
    // The marked position of 0-based rank `rank`; the rank must exist.
    std::size_t Select(std::int32_t rank) const {
        std::size_t pos = 0;
        std::size_t step = 1;
        while (step * 2 < tree_.size()) step *= 2;
        for (; step > 0; step /= 2) {
            if (pos + step < tree_.size() && tree_[pos + step] <= rank) {
                pos += step;
                rank -= tree_[pos];
            }
        }
        return pos;
    }

private:
    std::vector<std::int32_t> tree_;
};

}  // namespace

std::int32_t ParseTimeTag(std::string_view tag) {
    // Colons that a split would find (on character boundaries); "12:" and "1:2:" lose their
    // empty last piece like every split does.
    std::size_t colon[2] = {std::string_view::npos, std::string_view::npos};
    int colons = 0;
    for (std::size_t i = 0; i < tag.size() && colons <= 2; i += CharLength(tag, i)) {
        if (tag[i] == ':') {
            if (colons < 2) colon[colons] = i;
            ++colons;
        }
    }
    const bool twoPieces =
        (colons == 1 && colon[0] + 1 < tag.size()) || (colons == 2 && colon[1] + 1 == tag.size());
    double ms;
    if (twoPieces) {
        const std::size_t end = colons == 1 ? tag.size() : colon[1];
        ms = TagNumber(tag.substr(0, colon[0])) * 60000.0 +
             TagNumber(tag.substr(colon[0] + 1, end - colon[0] - 1)) * 1000.0;
    } else {
        ms = TagNumber(tag) * 1000.0;
    }
    return ToInt32(ms);
}

LyricTables ParseLyricText(std::string_view text) {
    // One pass does what joining "][" into "]", turning every other "[" into a line break and
    // splitting at CR LF and then at "]" would do, without building the intermediate texts.
    std::vector<LocalText> texts;
    std::vector<TagEntry> entries;
    std::size_t pieceStart = 0;
    bool tagged = false;
    auto endLine = [&](std::size_t end) {
        if (tagged) texts.push_back(TrimSpaces(text.substr(pieceStart, end - pieceStart)));
        tagged = false;
    };
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const char c = text[i];
        if (c == ']') {
            entries.push_back(
                {ParseTimeTag(text.substr(pieceStart, i - pieceStart)), texts.size()});
            tagged = true;
            i += i + 1 < n && text[i + 1] == '[' ? 2 : 1;
            pieceStart = i;
        } else if (c == '[') {
            endLine(i);
            pieceStart = ++i;
        } else if (c == '\r' && i + 1 < n && text[i + 1] == '\n') {
            endLine(i);
            pieceStart = i += 2;
        } else {
            i += CharLength(text, i);
        }
    }
    endLine(n);
    return SortLyricEntries(entries, texts);
}

// The exchange sort (for each i, swap in every later entry smaller than entry i) leaves the
// entries of one time x in this order: scan the input; an entry of time x joins the tail of a
// queue, an entry of a smaller time moves the queue's head to its tail, larger times do nothing.
// Each group is replayed from that description: a Fenwick tree over input positions counts the
// smaller entries between two equal ones (the rotations), and the queue is unwound from its end,
// each entry taking its final slot by rank among the slots still free.
LyricTables SortLyricEntries(const std::vector<TagEntry>& entries,
                             const std::vector<LocalText>& texts) {
    const std::size_t n = entries.size();
    LyricTables tables;
    tables.Reserve(n);
    if (n == 0) return tables;

    // (time, position) as one key: the time biased to unsigned in the high half.
    std::vector<std::uint64_t> keys(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto biased = static_cast<std::uint32_t>(entries[i].timeMs) ^ 0x80000000u;
        keys[i] = static_cast<std::uint64_t>(biased) << 32 | i;
    }
    std::sort(keys.begin(), keys.end());

    Fenwick smaller;  // positions of the entries already placed, all of smaller times
    smaller.Reset(n, false);
    Fenwick freeSlots;
    std::vector<std::size_t> positions, rotations, placed;
    std::int32_t placedCount = 0;
    for (std::size_t g = 0; g < n;) {
        std::size_t e = g + 1;
        while (e < n && keys[e] >> 32 == keys[g] >> 32) ++e;
        const std::size_t k = e - g;
        positions.resize(k);
        for (std::size_t j = 0; j < k; ++j) positions[j] = keys[g + j] & 0xFFFFFFFFu;

        rotations.resize(k);
        bool rotated = false;
        for (std::size_t j = 0; j < k; ++j) {
            const std::int32_t upTo = j + 1 < k ? smaller.Prefix(positions[j + 1]) : placedCount;
            rotations[j] = static_cast<std::size_t>(upTo - smaller.Prefix(positions[j] + 1));
            rotated = rotated || (rotations[j] % (j + 1)) != 0;
        }

        placed = positions;
        if (rotated) {
            // Unwind: before the last rotations the queue's tail held the entry that joined
            // last. `start` maps queue places to free slots: place p is free slot start + p.
            freeSlots.Reset(k, true);
            std::size_t start = 0;
            for (std::size_t size = k; size >= 1; --size) {
                const std::size_t tail = size - 1 - rotations[size - 1] % size;
                const std::size_t rank = (start + tail) % size;
                const std::size_t slot = freeSlots.Select(static_cast<std::int32_t>(rank));
                placed[slot] = positions[size - 1];
                freeSlots.Add(slot, -1);
                start = size > 1 ? rank % (size - 1) : 0;
            }
        }
        for (const std::size_t p : placed) {
            tables.Append(entries[p].timeMs, texts[entries[p].textIndex]);
        }
        for (const std::size_t p : positions) smaller.Add(p, 1);
        placedCount += static_cast<std::int32_t>(k);
        g = e;
    }
    return tables;
}

}  // namespace tavimo
