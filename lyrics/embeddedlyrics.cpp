/*
 * Finds lyrics inside a song's ID3v2 tag. ReadEmbeddedLyrics reads only the tag's bytes from the
 * file, sized from its header, and ParseEmbeddedLyrics hands them to TagLib under a process-wide
 * lock. Frames are tried in the order SYLT, then USLT, then lyric-named TXXX, and the first that
 * yields entries fills the tables. SYLT lines are ordered by SortLyricEntries. Lyric text carrying
 * LRC time tags goes through the LRC parser, with the offset read from the text applied.
 */
#include "lyrics/embeddedlyrics.h"

#include <id3v2framefactory.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <synchronizedlyricsframe.h>
#include <tbytevectorstream.h>
#include <textidentificationframe.h>
#include <unistd.h>
#include <unsynchronizedlyricsframe.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

#include "common/filenames.h"
#include "common/files.h"
#include "lyrics/lrcparser.h"
#include "lyrics/lyrictiming.h"

namespace tavimo {

namespace {

// An ID3v2 header is 10 bytes, and so is the optional footer.
constexpr std::size_t kHeaderBytes = 10;

LocalText ToLocal(const TagLib::String& text) {
    return Utf8ToLocal(text.to8Bit(true));
}

// A SYLT text as one lyric line: without line breaks and control characters, trimmed.
LocalText LineText(const TagLib::String& text) {
    LocalText line;
    for (const char c : ToLocal(text)) {
        // Bytes below 0x20 and 0x7F are dropped; bytes from 0x80 up are kept, so characters of
        // several bytes stay whole.
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) line += c;
    }
    return TrimSpaces(line);
}

bool FromSynchronised(const TagLib::ID3v2::SynchronizedLyricsFrame& frame, LyricTables& tables) {
    if (frame.timestampFormat() != TagLib::ID3v2::SynchronizedLyricsFrame::AbsoluteMilliseconds) {
        return false;  // times in MPEG frames depend on the stream; rare enough to pass over
    }
    std::vector<TagEntry> entries;
    std::vector<LocalText> texts;
    for (const auto& line : frame.synchedText()) {
        texts.push_back(LineText(line.text));
        // Times beyond the int32 range are clamped to INT32_MAX.
        const std::int32_t time =
            line.time > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(line.time);
        // Each line gets its own text, and its entry points at the text just added.
        entries.push_back({time, texts.size() - 1});
    }
    // A frame with no lines is passed over, leaving the tables untouched for the next frame.
    if (entries.empty()) return false;
    // Ordered as parsed entries are, equal times included.
    tables = SortLyricEntries(entries, texts);
    return true;
}

bool FromLyricText(const TagLib::String& lyrics, LyricTables& tables) {
    const LocalText text = ToLocal(lyrics);
    // Text without any time tag, such as plain unsynchronised lyrics, is rejected before parsing.
    if (!HasLrcTimeTags(text)) return false;
    LyricTables parsed = ParseLyricText(text);
    if (parsed.Empty()) return false;
    parsed.SetOffsetMs(ReadLyricOffset(text));
    tables = std::move(parsed);
    return true;
}

// The tag's whole length from its header, or 0 when the bytes start no ID3v2 tag.
std::size_t TagLength(std::string_view header) {
    if (header.size() < kHeaderBytes || header.substr(0, 3) != "ID3") return 0;
    std::size_t size = 0;
    for (std::size_t i = 6; i < 10; ++i) {
        const auto b = static_cast<unsigned char>(header[i]);
        // The size is stored seven bits per byte, so a byte with its top bit set means no tag.
        // Size bytes 00 00 02 01 give 2 << 7 | 1 = 257, so the tag spans 267 bytes, or 277 when
        // flag 0x10 of byte 5 announces a footer.
        if (b & 0x80) return 0;
        size = size << 7 | b;
    }
    const bool footer = static_cast<unsigned char>(header[5]) & 0x10;
    return kHeaderBytes + size + (footer ? kHeaderBytes : 0);
}

bool ReadFully(int fd, char* data, std::size_t length) {
    std::size_t got = 0;
    while (got < length) {
        const ssize_t n = read(fd, data + got, length - got);
        // An interrupted read is retried; an end of file or any other error before all bytes
        // arrive fails.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool HasLrcTimeTags(std::string_view text) {
    for (std::size_t i = text.find('['); i != std::string_view::npos; i = text.find('[', i + 1)) {
        std::size_t k = i + 1;
        while (k < text.size() && text[k] >= '0' && text[k] <= '9') ++k;
        // A "[" counts only when digits follow it and then a colon: "[00:12.34]" counts, while
        // "[ar:x]" and "[:05]" do not.
        if (k > i + 1 && k < text.size() && text[k] == ':') return true;
    }
    return false;
}

bool ParseEmbeddedLyrics(std::string_view tagBytes, LyricTables& tables) {
    // Bytes that start no tag are turned away before the lock and TagLib are reached.
    if (TagLength(tagBytes) == 0) return false;
    // A search on the UI thread (a lyrics window opening) can overlap one on the search thread;
    // TagLib's shared frame factory and text internals are not documented as thread-safe.
    static std::mutex taglib;
    std::lock_guard<std::mutex> lock(taglib);
    TagLib::ByteVector bytes(tagBytes.data(), static_cast<unsigned int>(tagBytes.size()));
    TagLib::ByteVectorStream stream(bytes);
    // The stream holds only the tag, and the final false skips reading audio properties.
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    if (!file.isOpen() || !file.hasID3v2Tag()) return false;
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
    if (!tag) return false;
    // Within each frame kind, the first frame that yields lyrics wins and later frames are not
    // looked at.
    for (TagLib::ID3v2::Frame* frame : tag->frameList("SYLT")) {
        const auto* sylt = dynamic_cast<TagLib::ID3v2::SynchronizedLyricsFrame*>(frame);
        if (sylt && FromSynchronised(*sylt, tables)) return true;
    }
    for (TagLib::ID3v2::Frame* frame : tag->frameList("USLT")) {
        const auto* uslt = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame*>(frame);
        if (uslt && FromLyricText(uslt->text(), tables)) return true;
    }
    // Some taggers (FFmpeg's "lyrics", other players' "UNSYNCEDLYRICS") keep the same text in a
    // user-defined text frame.
    for (TagLib::ID3v2::Frame* frame : tag->frameList("TXXX")) {
        const auto* txxx = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
        // The first field holds the description and the second the value, so a frame with fewer
        // than two fields is skipped.
        if (!txxx || txxx->fieldList().size() < 2) continue;
        // The description is compared upper-cased, so "lyrics" and "Lyrics" match as well.
        const TagLib::String name = txxx->description().upper();
        if (name != "USLT" && name != "LYRICS" && name != "UNSYNCEDLYRICS") continue;
        if (FromLyricText(txxx->fieldList()[1], tables)) return true;
    }
    return false;
}

bool ReadEmbeddedLyrics(const LocalText& songPath, LyricTables& tables) {
    if (songPath.empty()) return false;
    long long size = 0;
    const int fd = OpenRegularFile(LocalToFs(songPath), &size);
    if (fd < 0) return false;
    std::string bytes(kHeaderBytes, '\0');
    bool ok =
        size >= static_cast<long long>(kHeaderBytes) && ReadFully(fd, bytes.data(), kHeaderBytes);
    const std::size_t length = ok ? TagLength(bytes) : 0;
    // The tag must fit both the size cap and the file: a header announcing more bytes than the
    // file holds is not read.
    ok = length > 0 && length <= kMaxEmbeddedTagBytes && static_cast<long long>(length) <= size;
    if (ok) {
        // Resizing keeps the header bytes already read and the rest of the tag is read after them;
        // a length of 267 reads 257 more bytes.
        bytes.resize(length);
        ok = ReadFully(fd, bytes.data() + kHeaderBytes, length - kHeaderBytes);
    }
    // The descriptor is closed on every path before parsing.
    close(fd);
    return ok && ParseEmbeddedLyrics(bytes, tables);
}

}  // namespace tavimo
