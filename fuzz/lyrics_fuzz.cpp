// libFuzzer target: any bytes through decoding and parsing must give sound lyric tables.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "lyrics/lrcparser.h"
#include "lyrics/lyricdecode.h"
#include "tests/lyrics/lrcreference.h"

namespace {

void Require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "broken lyric tables: %s\n", what);
        std::abort();
    }
}

// Spaces are whole characters: " " or the full-width A1 A1.
bool HasSpaceAtAnEnd(std::string_view text) {
    if (text.empty()) return false;
    std::size_t lastStart = 0;
    for (std::size_t i = 0; i < text.size(); i += tavimo::CharLength(text, i)) lastStart = i;
    auto isSpace = [](std::string_view c) { return c == " " || c == "\xA1\xA1"; };
    return isSpace(text.substr(0, tavimo::CharLength(text, 0))) || isSpace(text.substr(lastStart));
}

void Check(const tavimo::LyricTables& tables) {
    Require(tables.LyricTimes().size() == tables.Count(), "tables of unequal length");
    for (std::size_t k = 0; k < tables.Count(); ++k) {
        if (k > 0) Require(tables.LyricTimes()[k - 1] <= tables.LyricTimes()[k], "times descend");
        const std::string_view text = tables.LyricText(k);
        Require(tavimo::FindText(text, "[") == std::string_view::npos, "text holds [");
        Require(tavimo::FindText(text, "]") == std::string_view::npos, "text holds ]");
        Require(tavimo::FindText(text, "\r\n") == std::string_view::npos, "text holds CR LF");
        Require(!HasSpaceAtAnEnd(text), "text not trimmed");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const tavimo::LocalText text = tavimo::DecodeLyricBytes(bytes);
    Require(text.find('\0') == std::string_view::npos, "decoded text holds a zero byte");
    const tavimo::LyricTables tables = tavimo::ParseLyricText(text);
    Check(tables);
    // The literal parser with its quadratic sort, on inputs small enough for it.
    if (size <= 4096) {
        Require(tables == tavimo::reference::ParseLyricText(text), "differs from the reference");
    }
    // The raw bytes as local text too: decoding only ever gives well-formed GB18030, while a
    // local file may hold any bytes.
    Check(tavimo::ParseLyricText(tavimo::BytesToText(bytes)));
    return 0;
}
