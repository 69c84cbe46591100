/*
 * Loads one lyric file into a LyricStore: it reads the bytes, decodes them, parses the tables,
 * attaches the offset tag's value and swaps the result in as one step.
 */
#include "lyrics/lyricfile.h"

#include <string>

#include "common/files.h"
#include "lyrics/lrcparser.h"
#include "lyrics/lyricdecode.h"
#include "lyrics/lyrictiming.h"

namespace tavimo {

void LoadLyricFile(const LocalText& path, LyricStore& store) {
    if (!PathExists(path)) return;
    std::string bytes;
    if (!ReadWholeFile(path, kMaxLyricFileBytes, bytes)) bytes.clear();
    const LocalText text = DecodeLyricBytes(bytes);
    LyricTables tables = ParseLyricText(text);
    tables.SetOffsetMs(ReadLyricOffset(text));
    store.Replace(std::move(tables));
}

}  // namespace tavimo
