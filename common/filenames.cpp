/*
 * Converts paths between file-system bytes and local text one piece between "/" at a time, with
 * the slashes kept, so both directions see the same pieces. FsToLocal hands each piece to
 * AppendLocalPiece, which keeps a piece that round-trips through UTF-8 as ordinary local text and
 * otherwise writes the marker, then the piece's GB18030 runs as they are and an escape for every
 * other byte. LocalToFs hands each piece to AppendFsPiece, which undoes that. NameCodeAt, shared
 * by both, tells a marker, an escape and ordinary text apart.
 */
#include "common/filenames.h"

#include <iconv.h>

#include <cerrno>

namespace tavimo {

namespace {

constexpr unsigned char kMarker[4] = {kNameCodeLead, 0x31, 0x81, 0x30};

void AppendEscape(LocalText& out, unsigned char byte) {
    // n runs 0 to 127. Example: byte 0xC1 gives n = 65 and the code 0x85 0x30 0x87 0x35;
    // AppendFsPiece reads 6 and 5 back and writes 0x80 + 65 = 0xC1.
    const unsigned n = byte - 0x80u;  // only bytes from 0x80 up are ever ill-formed
    out += static_cast<char>(kNameCodeLead);
    out += static_cast<char>(0x30);
    out += static_cast<char>(0x81 + n / 10);
    out += static_cast<char>(0x30 + n % 10);
}

// The marker, then the piece's GB18030 characters as they are and every other byte escaped.
void AppendRawPiece(LocalText& out, std::string_view piece) {
    // Opened once per thread. The converted output is thrown away: iconv is used only to find how
    // far the bytes form GB18030 characters. Without a converter every byte from 0x80 up is
    // escaped.
    thread_local const iconv_t cd = iconv_open("UTF-16LE", "GB18030");
    out.append(reinterpret_cast<const char*>(kMarker), sizeof kMarker);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        for (const char c : piece) {
            if (static_cast<unsigned char>(c) < 0x80)
                out += c;
            else
                AppendEscape(out, static_cast<unsigned char>(c));
        }
        return;
    }
    // Clears the state a previous piece left.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(piece.data());
    std::size_t left = piece.size();
    char sink[256];
    while (left > 0) {
        char* start = src;
        char* dst = sink;
        std::size_t room = sizeof sink;
        // When the 256-byte sink fills, iconv reports E2BIG; what it consumed has been kept, and
        // the loop goes on with an empty sink.
        const std::size_t rc = iconv(cd, &src, &left, &dst, &room);
        // iconv stops before a sequence it cannot take: what it consumed is well-formed.
        out.append(start, static_cast<std::size_t>(src - start));
        if (rc != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        // EILSEQ, or EINVAL for a character cut off at the end: the byte where iconv stopped
        // becomes an escape and conversion resumes after it.
        AppendEscape(out, static_cast<unsigned char>(*src));
        ++src;
        --left;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
}

void AppendLocalPiece(LocalText& out, std::string_view piece) {
    if (piece.empty()) return;
    LocalText local = Utf8ToLocal(piece);
    // Bytes that are not UTF-8 come back with "?" in them and fail this comparison, so they take
    // the raw form.
    if (LocalToUtf8(local) == piece) {
        out += local;
    } else {
        AppendRawPiece(out, piece);
    }
}

void AppendFsPiece(std::string& out, std::string_view piece) {
    // Without a leading marker the piece is ordinary local text.
    if (NameCodeAt(piece, 0) != 1) {
        out += LocalToUtf8(piece);
        return;
    }
    // Starts past the marker; ordinary characters were the piece's own bytes, so they are copied
    // byte for byte.
    for (std::size_t i = 4; i < piece.size();) {
        if (NameCodeAt(piece, i) == 2) {
            const auto hi = static_cast<unsigned char>(piece[i + 2]) - 0x81u;
            const auto lo = static_cast<unsigned char>(piece[i + 3]) - 0x30u;
            out += static_cast<char>(0x80 + hi * 10 + lo);
            i += 4;
        } else if (NameCodeAt(piece, i) == 1) {
            i += 4;  // a second marker is not ours to write; nothing makes one
        } else {
            const std::size_t n = CharLength(piece, i);
            out.append(piece.substr(i, n));
            i += n;
        }
    }
}

// Calls `each` with the pieces of `path` between "/", and appends a "/" between them to `out`.
template <typename Out, typename Fn>
void ForEachPiece(std::string_view path, Out& out, Fn each) {
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        // At the last piece the length is npos, which takes the rest. "/a/" gives the pieces "",
        // "a" and "", so both slashes survive.
        each(out, path.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos) break;
        out += '/';
        start = slash + 1;
    }
}

}  // namespace

int NameCodeAt(std::string_view text, std::size_t i) {
    // Fewer than four bytes left, or another lead byte, is no code.
    if (i + 4 > text.size() || static_cast<unsigned char>(text[i]) != kNameCodeLead) return 0;
    const auto b2 = static_cast<unsigned char>(text[i + 1]);
    const auto b3 = static_cast<unsigned char>(text[i + 2]);
    const auto b4 = static_cast<unsigned char>(text[i + 3]);
    if (b2 == kMarker[1] && b3 == kMarker[2] && b4 == kMarker[3]) return 1;
    // An escape holds values 0 to 127 only: third byte 0x8D with fourth byte 0x38 gives 12 * 10 +
    // 8 = 128 and is no code.
    if (b2 != 0x30 || b4 < 0x30 || b4 > 0x39 || b3 < 0x81) return 0;
    return (b3 - 0x81u) * 10 + (b4 - 0x30u) < 0x80 ? 2 : 0;
}

LocalText FsToLocal(std::string_view fsPath) {
    LocalText out;
    // Room for a marker without reallocating.
    out.reserve(fsPath.size() + 8);
    ForEachPiece(fsPath, out, AppendLocalPiece);
    return out;
}

std::string LocalToFs(std::string_view localPath) {
    std::string out;
    out.reserve(localPath.size() + 8);
    ForEachPiece(localPath, out, AppendFsPiece);
    return out;
}

}  // namespace tavimo
