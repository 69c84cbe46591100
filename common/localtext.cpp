#include "common/localtext.h"

#include <iconv.h>
#include <locale.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "common/filenames.h"

namespace tavimo {

std::size_t FindText(std::string_view text, std::string_view needle, std::size_t from) {
    if (needle.empty()) return std::string_view::npos;
    for (std::size_t i = from; i < text.size(); i += CharLength(text, i)) {
        if (text.compare(i, needle.size(), needle) == 0) return i;
    }
    return std::string_view::npos;
}

std::vector<LocalText> SplitText(std::string_view text, std::string_view separator) {
    std::vector<LocalText> pieces;
    if (text.empty()) return pieces;
    std::size_t start = 0;
    for (std::size_t hit; (hit = FindText(text, separator, start)) != std::string_view::npos;) {
        pieces.emplace_back(text.substr(start, hit - start));
        start = hit + separator.size();
    }
    if (start < text.size()) pieces.emplace_back(text.substr(start));
    return pieces;
}

LocalText ReplaceText(std::string_view text, std::string_view from, std::string_view to) {
    LocalText out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t hit; (hit = FindText(text, from, start)) != std::string_view::npos;) {
        out.append(text.substr(start, hit - start));
        out.append(to);
        start = hit + from.size();
    }
    out.append(text.substr(start));
    return out;
}

LocalText LeftBytes(std::string_view text, std::size_t n) {
    return LocalText(text.substr(0, n));
}

LocalText RightBytes(std::string_view text, std::size_t n) {
    return n >= text.size() ? LocalText(text) : LocalText(text.substr(text.size() - n));
}

namespace {

// 0 when no space character starts at i, else its length.
std::size_t SpaceAt(std::string_view text, std::size_t i) {
    if (text[i] == ' ') return 1;
    if (i + 1 < text.size() && static_cast<unsigned char>(text[i]) == 0xA1 &&
        static_cast<unsigned char>(text[i + 1]) == 0xA1)
        return 2;
    return 0;
}

}  // namespace

LocalText TrimSpaces(std::string_view text) {
    return LocalText(TrimmedPiece(text));
}

std::string_view TrimmedPiece(std::string_view text) {
    std::size_t begin = 0;
    for (std::size_t n; begin < text.size() && (n = SpaceAt(text, begin)) != 0;) begin += n;
    // Trailing spaces only end on a character boundary, so walk forward from the start.
    std::size_t end = begin;
    for (std::size_t i = begin; i < text.size();) {
        const std::size_t n = CharLength(text, i);
        if (SpaceAt(text, i) == 0) end = i + n;
        i += n;
    }
    return text.substr(begin, end - begin);
}

LocalText BytesToText(std::string_view bytes) {
    return LocalText(bytes.substr(0, bytes.find('\0')));
}

namespace {

// The ASCII character a local character stands for in a number: itself, a full-width form
// (A3 A1..A3 FE, U+FF01..U+FF5E) or the full-width space; 0 for anything else.
char NumberChar(std::string_view text, std::size_t i, std::size_t len) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (len == 1) return lead < 0x80 ? static_cast<char>(lead) : 0;
    if (len != 2) return 0;
    const auto trail = static_cast<unsigned char>(text[i + 1]);
    if (lead == 0xA1 && trail == 0xA1) return ' ';
    if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE) return static_cast<char>(trail - 0x80);
    return 0;
}

bool IsCSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    return c;
}

}  // namespace

double ReadNumber(std::string_view text) {
    // Map to ASCII until the first character that cannot be part of the number.
    std::string ascii;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = CharLength(text, i);
        const char c = NumberChar(text, i, len);
        if (c == 0) break;
        ascii.push_back(c);
        i += len;
    }
    std::size_t p = 0;
    while (p < ascii.size() && IsCSpace(ascii[p])) ++p;
    const std::size_t start = p;
    if (p < ascii.size() && (ascii[p] == '+' || ascii[p] == '-')) ++p;
    std::size_t digits = 0;
    while (p < ascii.size() && IsDigit(ascii[p])) ++p, ++digits;
    if (p < ascii.size() && ascii[p] == '.') {
        ++p;
        while (p < ascii.size() && IsDigit(ascii[p])) ++p, ++digits;
    }
    if (digits == 0) return 0.0;
    if (p < ascii.size() && (ascii[p] == 'e' || ascii[p] == 'E')) {
        std::size_t q = p + 1;
        if (q < ascii.size() && (ascii[q] == '+' || ascii[q] == '-')) ++q;
        if (q < ascii.size() && IsDigit(ascii[q])) {
            while (q < ascii.size() && IsDigit(ascii[q])) ++q;
            p = q;
        }
    }
    const std::string number = ascii.substr(start, p - start);
    // strtod in the C locale: the user's locale must not change the decimal point.
    return strtod_l(number.c_str(), nullptr, CLocale());
}

std::int32_t ToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

namespace {

// One converter per direction and thread: iconv_open is far dearer than a short conversion.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts in; an ill-formed or incomplete input sequence skips `unit` bytes and emits
    // `replacement`. With `nameCodes` (local text in), the codes of a lossless file name are
    // taken as such: the marker shows as nothing, an escaped byte as one replacement.
    std::string Run(std::string_view in, std::size_t unit, std::string_view replacement,
                    bool nameCodes = false) {
        std::string out;
        if (cd_ == reinterpret_cast<iconv_t>(-1) || in.empty()) return out;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out.resize(in.size() * 2 + 16);
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        std::size_t used = 0;
        while (true) {
            char* dst = out.data() + used;
            std::size_t dstLeft = out.size() - used;
            const std::size_t rc = srcLeft == 0 ? iconv(cd_, nullptr, nullptr, &dst, &dstLeft)
                                                : iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            used = out.size() - dstLeft;
            if (rc != static_cast<std::size_t>(-1)) {
                if (srcLeft == 0) break;
                continue;
            }
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            // EILSEQ: replace one unit and go on; EINVAL: the input ends inside a sequence,
            // which is one ill-formed sequence.
            const int code =
                nameCodes ? NameCodeAt(in, static_cast<std::size_t>(src - in.data())) : 0;
            std::size_t skip = (errno == EINVAL || unit > srcLeft) ? srcLeft : unit;
            if (code != 0) skip = 4;
            src += skip;
            srcLeft -= skip;
            if (code != 1) {
                if (out.size() - used < replacement.size()) out.resize(out.size() * 2 + 16);
                out.replace(used, replacement.size(), replacement);
                used += replacement.size();
            }
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        out.resize(used);
        return out;
    }

private:
    iconv_t cd_;
};

const char kLocalCode[] = "GB18030";

}  // namespace

std::string LocalToUtf8(std::string_view local) {
    thread_local Converter c("UTF-8", kLocalCode);
    return c.Run(local, 1, "?", true);
}

LocalText Utf8ToLocal(std::string_view utf8) {
    thread_local Converter c(kLocalCode, "UTF-8");
    return c.Run(utf8, 1, "?");
}

std::u16string LocalToUtf16(std::string_view local) {
    thread_local Converter c("UTF-16LE", kLocalCode);
    const std::string bytes = c.Run(local, 1, std::string_view("?\0", 2), true);
    std::u16string out(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    return out;
}

LocalText Utf16ToLocal(std::u16string_view utf16) {
    thread_local Converter c(kLocalCode, "UTF-16LE");
    std::string bytes(utf16.size() * 2, '\0');
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        bytes[2 * i] = static_cast<char>(utf16[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(utf16[i] >> 8);
    }
    return c.Run(bytes, 2, "?");
}

}  // namespace tavimo
