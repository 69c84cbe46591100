/*
 * Turns the raw bytes of a lyric file into local text. DetectLyricEncoding chooses an encoding
 * from a byte-order mark or, failing that, from whether the content is non-ASCII, well-formed
 * UTF-8, and DecodeLyricBytes sends the bytes to the matching decoder. NextUtf8 is shared by
 * validation and by UTF-8 decoding, so both agree on where a sequence is ill-formed. Both Unicode
 * decoders first build a cleaned buffer and then convert it in a single call.
 */
#include "lyrics/lyricdecode.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavimo {

namespace {

// When valid is false, length is the number of bytes to skip so that reading resumes at the first
// byte that could start a new character.
struct Utf8Step {
    std::size_t length;  // bytes consumed: the character, or the maximal ill-formed subpart
    bool valid;
};

// The character at i. An ill-formed sequence is cut where it stops being a possible prefix of a
// well-formed one, so that "F0 9F 8E A" gives one bad sequence and then "A".
Utf8Step NextUtf8(std::string_view s, std::size_t i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    if (lead < 0x80) return {1, true};
    std::size_t trail;
    unsigned char low = 0x80, high = 0xBF;  // range of the first trail byte
    // C0 and C1 could only encode overlong ASCII, and F5 and above are never lead bytes, so they
    // fall to the last branch with stray trail bytes as one bad byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        trail = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trail = 2;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trail = 3;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        return {1, false};
    }
    for (std::size_t n = 1; n <= trail; ++n) {
        // A sequence cut off by the end of the input is one bad sequence covering the n bytes
        // present.
        if (i + n >= s.size()) return {n, false};
        const auto c = static_cast<unsigned char>(s[i + n]);
        // For F0 9F 8E 41, the bytes 9F and 8E pass and 41 fails at n = 3, so three bytes form one
        // bad sequence and 41 is then read as 'A'.
        if (c < low || c > high) return {n, false};
        // Only the first trail byte has the narrowed range; later ones accept 80..BF.
        low = 0x80;
        high = 0xBF;
    }
    return {trail + 1, true};
}

}  // namespace

bool IsWellFormedUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const Utf8Step step = NextUtf8(bytes, i);
        if (!step.valid) return false;
        i += step.length;
    }
    return true;
}

LyricEncoding DetectLyricEncoding(std::string_view bytes) {
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]);
        const auto b1 = static_cast<unsigned char>(bytes[1]);
        // Only two bytes of the mark are compared here, while DecodeUtf8Text skips the mark only
        // when all three bytes are present.
        if (b0 == 0xEF && b1 == 0xBB) return LyricEncoding::Utf8;
        if (b0 == 0xFF && b1 == 0xFE) return LyricEncoding::Utf16Le;
        if (b0 == 0xFE && b1 == 0xFF) return LyricEncoding::Utf16Be;
    }
    bool wide = false;
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            wide = true;
            break;
        }
    }
    // Pure ASCII stays Local, as does input with even one ill-formed sequence.
    return wide && IsWellFormedUtf8(bytes) ? LyricEncoding::Utf8 : LyricEncoding::Local;
}

LocalText DecodeUtf8Text(std::string_view bytes) {
    // Clean the input first so that one conversion handles the whole text.
    std::string clean;
    clean.reserve(bytes.size());
    std::size_t i = 0;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    while (i < bytes.size()) {
        const Utf8Step step = NextUtf8(bytes, i);
        if (!step.valid) {
            clean.push_back('?');
        } else if (bytes[i] != '\0') {
            clean.append(bytes.substr(i, step.length));
        }
        i += step.length;
    }
    return Utf8ToLocal(clean);
}

LocalText DecodeUtf16Text(std::string_view bytes, bool bigEndian) {
    std::u16string units;
    units.reserve(bytes.size() / 2 + 1);
    const std::size_t count = bytes.size() / 2;
    auto unitAt = [&](std::size_t k) {
        const auto a = static_cast<unsigned char>(bytes[2 * k]);
        const auto b = static_cast<unsigned char>(bytes[2 * k + 1]);
        return static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    };
    std::size_t k = 0;
    if (count > 0 && unitAt(0) == 0xFEFF) k = 1;
    for (; k < count; ++k) {
        const char16_t u = unitAt(k);
        // A high surrogate followed by a low one is copied as a pair, and k moves past both; for
        // example, LE bytes 3D D8 00 DE give D83D DE00.
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < count && unitAt(k + 1) >= 0xDC00 &&
            unitAt(k + 1) <= 0xDFFF) {
            units.push_back(u);
            units.push_back(unitAt(++k));
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            units.push_back(u'?');  // a lone surrogate
        } else if (u != 0) {
            units.push_back(u);
        }
    }
    if (bytes.size() % 2 != 0) units.push_back(u'?');  // half a unit at the end
    return Utf16ToLocal(units);
}

LocalText DecodeLyricBytes(std::string_view bytes) {
    switch (DetectLyricEncoding(bytes)) {
        case LyricEncoding::Utf8:
            return DecodeUtf8Text(bytes);
        case LyricEncoding::Utf16Le:
            return DecodeUtf16Text(bytes, false);
        case LyricEncoding::Utf16Be:
            return DecodeUtf16Text(bytes, true);
        case LyricEncoding::Local:
            break;
    }
    // Local input skips the cleaning and goes straight to BytesToText.
    return BytesToText(bytes);
}

}  // namespace tavimo
