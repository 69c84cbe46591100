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
    const auto ascii = [&text](std::size_t i) {
        return static_cast<unsigned char>(text[i]) < 0x80;
    };
    // Byte matches come from the library's search; each is accepted only on a character
    // boundary, found by walking characters from a boundary close before it. A position after
    // three ASCII bytes is one (a character is at most four bytes, and only its first byte is
    // 0x80 or above), so a walk is short even when the match ends a line of megabytes.
    std::size_t boundary = from;
    for (;;) {
        const std::size_t hit = text.find(needle, boundary);
        if (hit == std::string_view::npos) return hit;
        std::size_t i = hit;
        while (i > boundary && !(i - boundary >= 3 && ascii(i - 1) && ascii(i - 2) && ascii(i - 3)))
            --i;
        while (i < hit) i += CharLength(text, i);
        if (i == hit) return hit;
        boundary = i;  // the match began inside a character: go on from the character after it
    }
}

std::vector<std::string_view> SplitTextViews(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    if (text.empty()) return pieces;
    std::size_t start = 0;
    for (std::size_t hit; (hit = FindText(text, separator, start)) != std::string_view::npos;) {
        pieces.push_back(text.substr(start, hit - start));
        start = hit + separator.size();
    }
    if (start < text.size()) pieces.push_back(text.substr(start));
    return pieces;
}

std::vector<LocalText> SplitText(std::string_view text, std::string_view separator) {
    const std::vector<std::string_view> views = SplitTextViews(text, separator);
    return std::vector<LocalText>(views.begin(), views.end());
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

// Where glibc's GB18030 differs from GB18030-2005: 24 private-use code points that 2005 gives
// two-byte codes (the codes the original platform's GBK uses for them) have no code at all in
// glibc, which gives those two-byte codes to other characters instead; 2005 gives these others
// four-byte codes. Converted here by 2005 both ways, so that every character survives a round
// trip and GBK text reads as it did.
struct Gb2005Code {
    char32_t privateUse;
    std::uint16_t twoByte;
    char32_t moved;
    std::uint32_t fourByte;
};
constexpr Gb2005Code kGb2005Codes[] = {
    {0xE78D, 0xA6D9, 0x0FE10, 0x84318236}, {0xE78E, 0xA6DA, 0x0FE12, 0x84318238},
    {0xE78F, 0xA6DB, 0x0FE11, 0x84318237}, {0xE790, 0xA6DC, 0x0FE13, 0x84318239},
    {0xE791, 0xA6DD, 0x0FE14, 0x84318330}, {0xE792, 0xA6DE, 0x0FE15, 0x84318331},
    {0xE793, 0xA6DF, 0x0FE16, 0x84318332}, {0xE794, 0xA6EC, 0x0FE17, 0x84318333},
    {0xE795, 0xA6ED, 0x0FE18, 0x84318334}, {0xE796, 0xA6F3, 0x0FE19, 0x84318335},
    {0xE816, 0xFE51, 0x20087, 0x95329031}, {0xE817, 0xFE52, 0x20089, 0x95329033},
    {0xE818, 0xFE53, 0x200CC, 0x95329730}, {0xE81E, 0xFE59, 0x09FB4, 0x82359037},
    {0xE826, 0xFE61, 0x09FB5, 0x82359038}, {0xE82B, 0xFE66, 0x09FB6, 0x82359039},
    {0xE82C, 0xFE67, 0x09FB7, 0x82359130}, {0xE831, 0xFE6C, 0x215D7, 0x9536B937},
    {0xE832, 0xFE6D, 0x09FB8, 0x82359131}, {0xE83B, 0xFE76, 0x2298F, 0x9630BA35},
    {0xE843, 0xFE7E, 0x09FB9, 0x82359132}, {0xE854, 0xFE90, 0x09FBA, 0x82359133},
    {0xE855, 0xFE91, 0x241FE, 0x9635B630}, {0xE864, 0xFEA0, 0x09FBB, 0x82359134},
};

// A character of the table found in the input: where, how many bytes, which code point.
struct Special {
    std::size_t pos = 0, len = 0;
    char32_t cp = 0;
};

bool InTable(char32_t cp) {
    for (const Gb2005Code& c : kGb2005Codes) {
        if (c.privateUse == cp || c.moved == cp) return true;
    }
    return false;
}

bool FindInLocal(std::string_view text, std::size_t from, Special& found) {
    for (std::size_t i = from; i < text.size();) {
        const std::size_t n = CharLength(text, i);
        const auto lead = static_cast<unsigned char>(text[i]);
        if ((n == 2 && (lead == 0xA6 || lead == 0xFE)) ||
            (n == 4 && lead >= 0x82 && lead <= 0x96)) {
            std::uint32_t code = 0;
            for (std::size_t k = 0; k < n; ++k)
                code = (code << 8) | static_cast<unsigned char>(text[i + k]);
            for (const Gb2005Code& c : kGb2005Codes) {
                if ((n == 2 && c.twoByte == code) || (n == 4 && c.fourByte == code)) {
                    found = {i, n, n == 2 ? c.privateUse : c.moved};
                    return true;
                }
            }
        }
        i += n;
    }
    return false;
}

bool FindInUtf8(std::string_view text, std::size_t from, Special& found) {
    for (std::size_t i = from; i < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead != 0xE9 && lead != 0xEE && lead != 0xEF && lead != 0xF0) continue;
        const std::size_t n = lead == 0xF0 ? 4 : 3;
        if (i + n > text.size()) return false;
        char32_t cp = lead & (lead == 0xF0 ? 0x07 : 0x0F);
        bool ok = true;
        for (std::size_t k = 1; k < n; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            ok = ok && (b & 0xC0) == 0x80;
            cp = (cp << 6) | (b & 0x3F);
        }
        if (ok && InTable(cp)) {
            found = {i, n, cp};
            return true;
        }
    }
    return false;
}

// UTF-16LE bytes.
bool FindInUtf16(std::string_view bytes, std::size_t from, Special& found) {
    const auto unit = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(bytes[i]) |
                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
    };
    for (std::size_t i = from; i + 1 < bytes.size(); i += 2) {
        const char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                const char32_t cp = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                if (InTable(cp)) {
                    found = {i, 4, cp};
                    return true;
                }
                i += 2;
            }
        } else if (InTable(u)) {
            found = {i, 2, u};
            return true;
        }
    }
    return false;
}

void EmitLocal(char32_t cp, std::string& out) {
    for (const Gb2005Code& c : kGb2005Codes) {
        if (c.privateUse == cp) {
            out += static_cast<char>(c.twoByte >> 8);
            out += static_cast<char>(c.twoByte & 0xFF);
            return;
        }
        if (c.moved == cp) {
            for (int shift = 24; shift >= 0; shift -= 8)
                out += static_cast<char>((c.fourByte >> shift) & 0xFF);
            return;
        }
    }
}

void EmitUtf8(char32_t cp, std::string& out) {
    if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    }
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
}

void EmitUtf16(char32_t cp, std::string& out) {
    const auto put = [&out](char32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    if (cp < 0x10000) {
        put(cp);
    } else {
        put(0xD800 + ((cp - 0x10000) >> 10));
        put(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
}

// Converts with iconv between the characters of the table, which are converted here.
template <typename Find, typename Emit>
std::string ConvertAround(Converter& c, std::string_view in, std::size_t unit,
                          std::string_view replacement, bool nameCodes, Find find, Emit emit) {
    Special found;
    if (!find(in, 0, found)) return c.Run(in, unit, replacement, nameCodes);
    std::string out;
    std::size_t start = 0;
    do {
        out += c.Run(in.substr(start, found.pos - start), unit, replacement, nameCodes);
        emit(found.cp, out);
        start = found.pos + found.len;
    } while (find(in, start, found));
    out += c.Run(in.substr(start), unit, replacement, nameCodes);
    return out;
}

}  // namespace

std::string LocalToUtf8(std::string_view local) {
    thread_local Converter c("UTF-8", kLocalCode);
    return ConvertAround(c, local, 1, "?", true, FindInLocal, EmitUtf8);
}

LocalText Utf8ToLocal(std::string_view utf8) {
    thread_local Converter c(kLocalCode, "UTF-8");
    return ConvertAround(c, utf8, 1, "?", false, FindInUtf8, EmitLocal);
}

std::u16string LocalToUtf16(std::string_view local) {
    thread_local Converter c("UTF-16LE", kLocalCode);
    const std::string bytes =
        ConvertAround(c, local, 1, std::string_view("?\0", 2), true, FindInLocal, EmitUtf16);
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
    return ConvertAround(c, bytes, 2, "?", false, FindInUtf16, EmitLocal);
}

}  // namespace tavimo
