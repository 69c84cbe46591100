#include "lyrics/lrcparser.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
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
    // Most tags are "m:ss.xx]" with one to three digits of minutes: read those without the
    // loops, with the same arithmetic.
    const char* t = text.data() + i;
    const std::size_t left = text.size() - i;
    std::size_t m = 0;
    int minutes = 0;
    for (; m < 3 && m < left && IsDigit(t[m]); ++m) minutes = minutes * 10 + (t[m] - '0');
    if (m > 0 && m + 7 <= left && t[m] == ':' && IsDigit(t[m + 1]) && IsDigit(t[m + 2]) &&
        t[m + 3] == '.' && IsDigit(t[m + 4]) && IsDigit(t[m + 5]) && t[m + 6] == ']') {
        const int hundredths = (t[m + 1] - '0') * 1000 + (t[m + 2] - '0') * 100 +
                               (t[m + 4] - '0') * 10 + (t[m + 5] - '0');
        if (minutes > 0) {
            // The double arithmetic below gives exactly this for every minute from 1 to 999 and
            // every hundredth (checked over all of them); only the first minute has the values
            // it truncates down, [00:02.01] giving 2009.
            ms = minutes * 60000 + hundredths * 10;
        } else {
            ms = static_cast<std::int32_t>(static_cast<double>(hundredths) / 100.0 * 1000.0);
        }
        close = i + m + 6;
        return true;
    }
    if (m == 0) return false;  // a tag starts with a digit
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

// Bytes that mean nothing to the line scan: all but "[", "]" and CR.
constexpr auto kPlainByte = [] {
    std::array<bool, 256> plain{};
    for (int b = 0; b < 256; ++b) plain[b] = b != '[' && b != ']' && b != '\r';
    return plain;
}();

// Sorts entry indexes by time, keeping entries of equal time in the order they come: a radix
// sort of the times less the smallest, in as few passes of up to 11 bits as their range needs
// (two for a song of up to an hour and more), with every pass's counts taken in one read.
void SortByTime(std::vector<std::uint32_t>& order, const std::vector<std::int32_t>& times) {
    const std::size_t n = order.size();
    if (n < 256) {
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return times[a] < times[b]; });
        return;
    }
    std::int32_t low = times[order[0]], high = low;
    for (const std::uint32_t i : order) {
        low = std::min(low, times[i]);
        high = std::max(high, times[i]);
    }
    const auto range = static_cast<std::uint32_t>(static_cast<std::int64_t>(high) - low);
    const int bits = range == 0 ? 0 : 32 - __builtin_clz(range);
    const int passes = (bits + 10) / 11;
    if (passes == 0) return;
    const int width = (bits + passes - 1) / passes;
    const std::uint64_t mask = (std::uint64_t{1} << width) - 1;
    // (time less the smallest, index) in one integer, so that a pass moves both at once.
    std::vector<std::uint64_t> items(n);
    std::vector<std::uint32_t> counts(static_cast<std::size_t>(passes) << width);
    for (std::size_t j = 0; j < n; ++j) {
        const auto key =
            static_cast<std::uint64_t>(static_cast<std::int64_t>(times[order[j]]) - low);
        items[j] = key << 32 | order[j];
        for (int p = 0; p < passes; ++p) {
            ++counts[(static_cast<std::size_t>(p) << width) + (key >> (p * width) & mask)];
        }
    }
    std::vector<std::uint64_t> buffer(n);
    for (int p = 0; p < passes; ++p) {
        std::uint32_t* start = counts.data() + (static_cast<std::size_t>(p) << width);
        std::uint32_t sum = 0;
        for (std::uint64_t d = 0; d <= mask; ++d) sum += std::exchange(start[d], sum);
        const int shift = 32 + p * width;
        for (const std::uint64_t item : items) buffer[start[item >> shift & mask]++] = item;
        items.swap(buffer);
    }
    for (std::size_t j = 0; j < n; ++j) order[j] = static_cast<std::uint32_t>(items[j]);
}

// Stable sort of entry indexes by time, for lyrics whose times mostly rise: the entries that
// no later entry undercuts are in order already; only the others (a chorus line's later tags)
// are sorted, and the two merged. `order` holds 0..n-1 on entry.
void OrderByTime(std::vector<std::uint32_t>& order, const std::vector<std::int32_t>& times) {
    const std::size_t n = order.size();
    std::vector<std::uint32_t> rest;
    std::size_t inOrder = n;  // order[inOrder, n) gets the entries in order, by position
    std::int32_t lowest = std::numeric_limits<std::int32_t>::max();
    for (std::size_t i = n; i-- > 0;) {
        if (times[i] <= lowest) {
            order[--inOrder] = static_cast<std::uint32_t>(i);
            lowest = times[i];
        } else {
            rest.push_back(static_cast<std::uint32_t>(i));
        }
    }
    if (rest.size() > n / 2) {  // mostly out of order: one sort of everything
        for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
        SortByTime(order, times);
        return;
    }
    std::reverse(rest.begin(), rest.end());
    SortByTime(rest, times);
    // Both runs are ordered by (time, position), which is the stable order.
    std::size_t a = inOrder, b = 0, out = 0;
    while (b < rest.size()) {
        const std::uint32_t y = rest[b];
        if (a < n &&
            (times[order[a]] < times[y] || (times[order[a]] == times[y] && order[a] < y))) {
            order[out++] = order[a++];
        } else {
            order[out++] = y;
            ++b;
        }
    }
    // What is left of the run in order is in place already: out == a from here on.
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

// The first "[", "]" or CR at or after i. It may be the second byte of a character; the
// caller asks StartsCharacter.
std::size_t NextSpecial(std::string_view text, std::size_t i) {
#if defined(__SSE2__)
    const __m128i open = _mm_set1_epi8('['), close = _mm_set1_epi8(']'), cr = _mm_set1_epi8('\r');
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const __m128i hit = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, close)), _mm_cmpeq_epi8(v, cr));
        const int mask = _mm_movemask_epi8(hit);
        if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
#endif
    while (i < text.size() && kPlainByte[static_cast<unsigned char>(text[i])]) ++i;
    return i;
}

// Whether a character starts at p, given `from`, a character start at or before p. When none
// does, `from` moves to the start of the character after the one that holds p.
bool StartsCharacter(std::string_view text, std::size_t& from, std::size_t p) {
    // A character of several bytes has a lead of 0x80 or above and at most three bytes after
    // it, so with three ASCII bytes before p (or the start of the text) none runs across p.
    auto ascii = [&](std::size_t k) { return static_cast<unsigned char>(text[k]) < 0x80; };
    if ((p < 1 || ascii(p - 1)) && (p < 2 || ascii(p - 2)) && (p < 3 || ascii(p - 3))) {
        return true;
    }
    std::size_t j = from;
    while (j < p) j += CharLength(text, j);
    if (j == p) return true;
    from = j;
    return false;
}

// The piece [start, end) of the kept text, trimmed. Only a piece that starts or ends with a
// byte of a space (0x20, or A1 of A1 A1) can lose anything to trimming; most lyric lines do not.
LyricTables::TextId AddTrimmedPiece(LyricTables& tables, std::size_t kept, std::string_view text,
                                    std::size_t start, std::size_t end) {
    auto spaceByte = [](char c) { return c == ' ' || static_cast<unsigned char>(c) == 0xA1; };
    if (start < end && (spaceByte(text[start]) || spaceByte(text[end - 1]))) {
        const std::string_view piece = TrimmedPiece(text.substr(start, end - start));
        start = static_cast<std::size_t>(piece.data() - text.data());
        end = start + piece.size();
    }
    return tables.AddKeptText(kept + start, end - start);
}

// The exchange sort (for each i, swap in every later entry smaller than entry i) leaves the
// entries of one time x in this order: scan the input; an entry of time x joins the tail of a
// queue, an entry of a smaller time moves the queue's head to its tail, larger times do nothing.
// Each group of equal times is replayed from that description: counts over input positions
// give the smaller entries between two equal ones (the rotations), and the queue is unwound
// from its end, each entry taking its final slot by rank among the slots still free.
std::vector<std::uint32_t> EntryOrder(const std::vector<std::int32_t>& times) {
    const std::size_t n = times.size();
    // Positions fit in 32 bits: every entry needs a "]" of the text, and lyric files are
    // capped at 8 MiB.
    std::vector<std::uint32_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
    if (std::is_sorted(times.begin(), times.end())) return order;  // nothing smaller follows
    OrderByTime(order, times);

    // Rotations need counts only for entries that share their time with another.
    auto sameTime = [&](std::size_t a, std::size_t b) {
        return times[order[a]] == times[order[b]];
    };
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
        while (e < n && sameTime(e, g)) ++e;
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
    // Line texts go straight into the tables; the entries follow once they are ordered.
    // Every line text is a piece of the text, so the tables keep one copy of it.
    LyricTables tables;
    const std::size_t kept = tables.KeepText(text);
    // Entries go in in file order and are put in time order at the end.
    const auto closes = static_cast<std::size_t>(std::count(text.begin(), text.end(), ']'));
    tables.Reserve(closes);
    tables.ReserveTexts(closes);  // a text needs at least one tag
    std::size_t texts = 0;
    std::size_t pieceStart = 0;
    bool tagged = false;
    auto endLine = [&](std::size_t end) {
        if (tagged) {
            AddTrimmedPiece(tables, kept, text, pieceStart, end);
            ++texts;
        }
        tagged = false;
    };
    const std::size_t n = text.size();
    std::size_t i = 0;
    auto closeTag = [&](std::size_t close, std::int32_t ms) {
        tables.AddEntry(ms, texts);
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
        std::size_t from = i;  // every place the scan resumes at starts a character
        i = NextSpecial(text, i);
        if (i == n) break;
        if (!StartsCharacter(text, from, i)) {  // a trail byte
            i = from;
            continue;
        }
        const char c = text[i];
        if (c == ']') {
            closeTag(i, ParseTimeTag(text.substr(pieceStart, i - pieceStart)));
        } else if (c == '[') {
            endLine(i);
            pieceStart = ++i;
        } else if (i + 1 < n && text[i + 1] == '\n') {  // CR LF
            endLine(i);
            i += 2;
            if (i < n && text[i] == '[') ++i;  // the usual start of the next line
            pieceStart = i;
        } else {
            ++i;  // a CR without LF
        }
    }
    endLine(n);

    const std::vector<std::int32_t>& times = tables.LyricTimes();
    if (!std::is_sorted(times.begin(), times.end())) tables.ReorderEntries(EntryOrder(times));
    return tables;
}

LyricTables SortLyricEntries(const std::vector<TagEntry>& entries,
                             const std::vector<LocalText>& texts) {
    LyricTables tables;
    for (const LocalText& text : texts) tables.AddText(text);
    tables.Reserve(entries.size());
    for (const TagEntry& entry : entries) tables.AddEntry(entry.timeMs, entry.textIndex);
    tables.ReorderEntries(EntryOrder(tables.LyricTimes()));
    return tables;
}

}  // namespace tavimo
