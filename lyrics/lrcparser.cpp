#include "lyrics/lrcparser.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace tavimo {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The usual tag, "mm:ss" or "mm:ss.xx" in ASCII digits, at the head of s: the bytes it spans,
// and its time as the general reading below would give it, or 0 when s does not start so.
std::size_t ReadPlainTag(std::string_view s, std::int32_t& ms) {
    std::size_t p = 0;
    std::uint64_t minutes = 0;
    for (; p < s.size() && IsDigit(s[p]); ++p) minutes = minutes * 10 + (s[p] - '0');
    if (p == 0 || p > 9 || p >= s.size() || s[p] != ':') return 0;
    std::uint64_t mantissa = 0;
    int digits = 0;
    int fraction = 0;
    for (++p; p < s.size() && IsDigit(s[p]); ++p, ++digits) mantissa = mantissa * 10 + (s[p] - '0');
    if (p < s.size() && s[p] == '.') {
        for (++p; p < s.size() && IsDigit(s[p]); ++p, ++digits, ++fraction)
            mantissa = mantissa * 10 + (s[p] - '0');
    }
    if (digits == 0 || digits > 15) return 0;
    double seconds = static_cast<double>(mantissa);
    if (fraction > 0) seconds /= kPow10[fraction];
    ms = ToInt32(static_cast<double>(minutes) * 60000.0 + seconds * 1000.0);
    return p;
}

// A plain tag and its closing "]" starting at i: its time and the position of the "]". Such a
// tag is ASCII throughout, so its "]" is the first one a character scan would find.
bool PlainTagAt(std::string_view text, std::size_t i, std::int32_t& ms, std::size_t& close) {
    const std::size_t length = ReadPlainTag(text.substr(i), ms);
    if (length == 0 || i + length >= text.size() || text[i + length] != ']') return false;
    close = i + length;
    return true;
}

// The number at the head of s exactly as ReadNumber reads it. The plain forms that tags hold
// ("12", "02.01", "-1.5", "ti") are read here without allocating; the rest goes to ReadNumber.
double TagNumber(std::string_view s) {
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
    double value = static_cast<double>(mantissa);
    if (fraction > 0) value /= kPow10[fraction];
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

// ASCII bytes that mean nothing to the line scan.
constexpr auto kPlainByte = [] {
    std::array<bool, 256> plain{};
    for (int b = 0; b < 0x80; ++b) plain[b] = b != '[' && b != ']' && b != '\r';
    return plain;
}();

// Sorts keys by their high half, keeping equal ones in the order they come (their low halves
// rise already): byte passes of a radix sort, skipping a byte that every key shares.
void SortKeys(std::vector<std::uint64_t>& keys) {
    if (keys.size() < 256) {
        std::sort(keys.begin(), keys.end());
        return;
    }
    std::vector<std::uint64_t> buffer(keys.size());
    for (int shift = 32; shift < 64; shift += 8) {
        std::size_t start[256] = {};
        for (const std::uint64_t key : keys) ++start[key >> shift & 0xFF];
        if (start[keys[0] >> shift & 0xFF] == keys.size()) continue;
        std::size_t sum = 0;
        for (std::size_t& s : start) sum += std::exchange(s, sum);
        for (const std::uint64_t key : keys) buffer[start[key >> shift & 0xFF]++] = key;
        keys.swap(buffer);
    }
}

// Marked positions counted below a given one. With few queries a bitmap is cheaper (marking is
// one store, counting a pass over n / 64 block counts); with many, a Fenwick tree bounds both.
class PositionCounter {
public:
    void Reset(std::size_t n, std::size_t queries) {
        useTree_ = queries > 64 && queries * (n / 64 + 1) > 16 * n;
        if (useTree_) {
            tree_.Reset(n, false);
        } else {
            bits_.assign(n / 64 + 1, 0);
            blockCounts_.assign(n / 64 + 1, 0);
        }
    }
    void Add(std::size_t pos) {
        if (useTree_) {
            tree_.Add(pos, 1);
        } else {
            bits_[pos / 64] |= std::uint64_t{1} << (pos % 64);
            ++blockCounts_[pos / 64];
        }
    }
    std::int32_t Prefix(std::size_t end) const {
        if (useTree_) return tree_.Prefix(end);
        std::int32_t sum = 0;
        for (std::size_t b = 0; b < end / 64; ++b) sum += blockCounts_[b];
        const std::uint64_t below = (std::uint64_t{1} << (end % 64)) - 1;
        return sum + __builtin_popcountll(bits_[end / 64] & below);
    }

private:
    bool useTree_ = false;
    Fenwick tree_;
    std::vector<std::uint64_t> bits_;
    std::vector<std::int32_t> blockCounts_;
};

// The first byte at or after i that the line scan must look at: "[", "]", CR, or a byte of
// 0x80 or above (which may start a character of several bytes).
std::size_t NextSpecial(std::string_view text, std::size_t i) {
#if defined(__SSE2__)
    const __m128i open = _mm_set1_epi8('['), close = _mm_set1_epi8(']'), cr = _mm_set1_epi8('\r');
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const __m128i hit = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, close)),
            _mm_or_si128(_mm_cmpeq_epi8(v, cr), v));  // v: its own top bit marks 0x80 and up
        const int mask = _mm_movemask_epi8(hit);
        if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
#endif
    while (i < text.size() && kPlainByte[static_cast<unsigned char>(text[i])]) ++i;
    return i;
}

// CharLength without a call for the common ASCII byte.
inline std::size_t Step(std::string_view text, std::size_t i) {
    return static_cast<unsigned char>(text[i]) < 0x80 ? 1 : CharLength(text, i);
}

// Only a text that starts or ends with a byte of a space (0x20, or A1 of A1 A1) can lose
// anything to trimming; most lyric lines do not.
LyricTables::TextId AddTrimmedText(LyricTables& tables, std::string_view text) {
    auto spaceByte = [](char c) { return c == ' ' || static_cast<unsigned char>(c) == 0xA1; };
    if (text.empty() || (!spaceByte(text.front()) && !spaceByte(text.back()))) {
        return tables.AddText(text);
    }
    return tables.AddText(TrimSpaces(text));
}

// The exchange sort (for each i, swap in every later entry smaller than entry i) leaves the
// entries of one time x in this order: scan the input; an entry of time x joins the tail of a
// queue, an entry of a smaller time moves the queue's head to its tail, larger times do nothing.
// Each group of equal times is replayed from that description: counts over input positions
// give the smaller entries between two equal ones (the rotations), and the queue is unwound
// from its end, each entry taking its final slot by rank among the slots still free.
std::vector<std::uint32_t> EntryOrder(const std::vector<std::int32_t>& times) {
    const std::size_t n = times.size();
    std::vector<std::uint32_t> order(n);
    if (std::is_sorted(times.begin(), times.end())) {  // nothing smaller ever follows: no swap
        for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
        return order;
    }
    // (time, position) as one key: the time biased to unsigned in the high half. Positions fit
    // in 32 bits: every entry needs a "]" of the text, and lyric files are capped at 8 MiB.
    std::vector<std::uint64_t> keys(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto biased = static_cast<std::uint32_t>(times[i]) ^ 0x80000000u;
        keys[i] = static_cast<std::uint64_t>(biased) << 32 | i;
    }
    SortKeys(keys);
    for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(keys[i]);

    // Rotations need counts only for entries that share their time with another.
    auto sameTime = [&](std::size_t a, std::size_t b) { return keys[a] >> 32 == keys[b] >> 32; };
    std::size_t queries = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if ((i > 0 && sameTime(i, i - 1)) || (i + 1 < n && sameTime(i, i + 1))) ++queries;
    }
    PositionCounter smaller;  // positions of the entries of smaller times
    bool smallerReady = false;
    std::size_t counted = 0;  // order[0, counted) are in `smaller`
    Fenwick freeSlots;
    std::vector<std::size_t> rotations;
    std::vector<std::uint32_t> placed;
    for (std::size_t g = 0; g < n;) {
        std::size_t e = g + 1;
        while (e < n && keys[e] >> 32 == keys[g] >> 32) ++e;
        const std::size_t k = e - g;
        if (k == 1 || g == 0) {  // one entry, or nothing smaller to rotate the queue
            g = e;
            continue;
        }
        if (!smallerReady) smaller.Reset(n, queries);
        smallerReady = true;
        for (; counted < g; ++counted) smaller.Add(order[counted]);
        rotations.resize(k);
        for (std::size_t j = 0; j < k; ++j) {
            const std::int32_t upTo =
                j + 1 < k ? smaller.Prefix(order[g + j + 1]) : static_cast<std::int32_t>(g);
            rotations[j] = static_cast<std::size_t>(upTo - smaller.Prefix(order[g + j] + 1));
        }
        bool rotated = false;
        for (std::size_t j = 0; j < k; ++j) rotated = rotated || rotations[j] % (j + 1) != 0;
        if (rotated) {
            // Unwind: before the last rotations the queue's tail held the entry that joined
            // last. `start` maps queue places to free slots: place p is free slot start + p.
            placed.assign(order.begin() + g, order.begin() + e);
            freeSlots.Reset(k, true);
            std::size_t start = 0;
            for (std::size_t size = k; size >= 1; --size) {
                const std::size_t tail = size - 1 - rotations[size - 1] % size;
                const std::size_t rank = (start + tail) % size;
                const std::size_t slot = freeSlots.Select(static_cast<std::int32_t>(rank));
                order[g + slot] = placed[size - 1];
                freeSlots.Add(slot, -1);
                start = size > 1 ? rank % (size - 1) : 0;
            }
        }
        g = e;
    }
    return order;
}

}  // namespace

std::int32_t ParseTimeTag(std::string_view tag) {
    std::int32_t plain;
    if (ReadPlainTag(tag, plain) == tag.size() && !tag.empty()) return plain;
    // Colons that a split would find (on character boundaries); "12:" and "1:2:" lose their
    // empty last piece like every split does.
    std::size_t colon[2] = {std::string_view::npos, std::string_view::npos};
    int colons = 0;
    for (std::size_t i = 0; i < tag.size() && colons <= 2; i += Step(tag, i)) {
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
    // Line texts go straight into the tables; the entries follow once they are ordered.
    LyricTables tables;
    std::vector<std::int32_t> times;  // of the entries, in file order
    std::vector<LyricTables::TextId> textIds;
    const auto closes = static_cast<std::size_t>(std::count(text.begin(), text.end(), ']'));
    times.reserve(closes);
    textIds.reserve(closes);
    std::size_t texts = 0;
    std::size_t pieceStart = 0;
    bool tagged = false;
    auto endLine = [&](std::size_t end) {
        if (tagged) {
            AddTrimmedText(tables, text.substr(pieceStart, end - pieceStart));
            ++texts;
        }
        tagged = false;
    };
    const std::size_t n = text.size();
    std::size_t i = 0;
    auto closeTag = [&](std::size_t close, std::int32_t ms) {
        times.push_back(ms);
        textIds.push_back(texts);
        tagged = true;
        i = close + (close + 1 < n && text[close + 1] == '[' ? 2 : 1);
        pieceStart = i;
    };
    while (i < n) {
        std::int32_t ms;
        std::size_t close;
        if (i == pieceStart && PlainTagAt(text, i, ms, close)) {
            closeTag(close, ms);
            continue;
        }
        i = NextSpecial(text, i);
        if (i == n) break;
        const char c = text[i];
        if (c == ']') {
            closeTag(i, ParseTimeTag(text.substr(pieceStart, i - pieceStart)));
        } else if (c == '[') {
            endLine(i);
            pieceStart = ++i;
        } else if (c == '\r' && i + 1 < n && text[i + 1] == '\n') {
            endLine(i);
            i += 2;
            if (i < n && text[i] == '[') ++i;  // the usual start of the next line
            pieceStart = i;
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            // A run of multibyte characters in one go: each starts where the last one ended.
            do {
                i += CharLength(text, i);
            } while (i < n && static_cast<unsigned char>(text[i]) >= 0x80);
        } else {
            ++i;  // a CR without LF
        }
    }
    endLine(n);

    tables.Reserve(times.size());
    for (const std::uint32_t p : EntryOrder(times)) tables.AddEntry(times[p], textIds[p]);
    return tables;
}

LyricTables SortLyricEntries(const std::vector<TagEntry>& entries,
                             const std::vector<LocalText>& texts) {
    LyricTables tables;
    for (const LocalText& text : texts) tables.AddText(text);
    std::vector<std::int32_t> times;
    for (const TagEntry& entry : entries) times.push_back(entry.timeMs);
    tables.Reserve(entries.size());
    for (const std::uint32_t p : EntryOrder(times)) {
        tables.AddEntry(entries[p].timeMs, entries[p].textIndex);
    }
    return tables;
}

}  // namespace tavimo
