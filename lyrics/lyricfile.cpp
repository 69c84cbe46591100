#include "lyrics/lyricfile.h"

#include <string>

#include "common/files.h"
#include "lyrics/lrcparser.h"
#include "lyrics/lyricdecode.h"

namespace tavimo {

void LoadLyricFile(const LocalText& path, LyricStore& store) {
    if (!PathExists(path)) return;
    std::string bytes;
    if (!ReadWholeFile(path, kMaxLyricFileBytes, bytes)) bytes.clear();
    store.Replace(ParseLyricText(DecodeLyricBytes(bytes)));
}

}  // namespace tavimo
