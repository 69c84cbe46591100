#include "playlist/playlisteditor.h"

#include <dirent.h>
#include <locale.h>
#include <sys/stat.h>
#include <wctype.h>

#include <algorithm>
#include <string>
#include <utility>

#include "common/filenames.h"
#include "common/programfiles.h"
#include "playlist/playlistfile.h"

namespace tavimo {

namespace {

char FoldCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EndsWithMp3IgnoringCase(const std::string& name) {
    static constexpr char kSuffix[] = ".mp3";
    if (name.size() < 4) return false;
    for (std::size_t i = 0; i < 4; ++i) {
        if (FoldCase(name[name.size() - 4 + i]) != kSuffix[i]) return false;
    }
    return true;
}

// One UTF-8 character at name[i]: its length, or 0 when the bytes there are not UTF-8.
std::size_t DecodeUtf8(const std::string& name, std::size_t i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(name[i]);
    const std::size_t n = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 ? 2 : 0;
    if (n == 0 || b0 > 0xF4 || i + n > name.size()) return 0;
    cp = b0 & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(name[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

void EncodeUtf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The name upper-cased for the folder order, as the original system compares names: ASCII a-z
// and the Unicode upper-casing of every other character; bytes that are not UTF-8 stay as they
// are. `[`, `_` and the like thus sort after the letters.
std::string UpperCaseKey(const std::string& name) {
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    std::string key;
    key.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        char32_t cp = 0;
        const std::size_t n = c < 0x80 ? 0 : DecodeUtf8(name, i, cp);
        if (n == 0) {
            key += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
            ++i;
            continue;
        }
        if (utf8) cp = static_cast<char32_t>(towupper_l(static_cast<wint_t>(cp), utf8));
        EncodeUtf8(cp, key);
        i += n;
    }
    return key;
}

bool IsFolder(const std::string& folderUtf8, const dirent& entry) {
    if (entry.d_type == DT_DIR) return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
    // A link to a folder counts as a folder; a dangling link is no folder.
    struct stat st;
    const std::string full = folderUtf8 + entry.d_name;
    return stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::vector<LocalText> FindMp3Files(const LocalText& folder) {
    std::string folderUtf8 = LocalToFs(folder);
    if (folderUtf8.empty()) return {};
    if (folderUtf8.back() != '/') folderUtf8 += '/';
    DIR* dir = opendir(folderUtf8.c_str());
    if (!dir) return {};
    // Upper-cased key, then the name's bytes.
    std::vector<std::pair<std::string, std::string>> names;
    while (const dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (EndsWithMp3IgnoringCase(name) && !IsFolder(folderUtf8, *entry))
            names.emplace_back(UpperCaseKey(name), std::move(name));
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    std::vector<LocalText> local;
    local.reserve(names.size());
    for (const auto& name : names) local.push_back(FsToLocal(name.second));
    return local;
}

PlaylistEditor::PlaylistEditor(Playlist& list, MediaPlayer& media, Dialogs& dialogs,
                               const ProgramFiles& files, std::function<void(int)> playSongAt)
    : list_(list),
      media_(media),
      dialogs_(dialogs),
      files_(files),
      playSongAt_(std::move(playSongAt)) {}

void PlaylistEditor::Save() const {
    SavePlaylist(list_, files_.PlaylistFile(), &files_.playlistRejected);
}

void PlaylistEditor::AddFiles() {
    const std::vector<LocalText> paths =
        dialogs_.OpenFiles(Local("打开MP3文件"), Local("MP3文件（*.mp3）|*.mp3"), true);
    for (const LocalText& path : paths) {
        if (PlaylistFileCanHold(path)) list_.AddSongEntry(path);
    }
    Save();
    list_.SelectRow(list_.Count() - 1);
}

void PlaylistEditor::AddFolder() {
    LocalText folder = dialogs_.BrowseFolder(Local("添加文件夹"));
    if (folder.empty()) return;
    if (RightBytes(folder, 1) != "/") folder += "/";
    std::vector<LocalText> names = FindMp3Files(folder);
    if (names.empty()) {
        dialogs_.Message(Local("没有找到MP3文件！"));
        return;
    }
    for (LocalText& name : names) name.insert(0, folder);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const LocalText& path) { return !PlaylistFileCanHold(path); }),
                names.end());
    if (names.empty()) return;
    std::vector<LocalText> links(names.size(), kNoLyricLink);
    list_.AddSongEntries(std::move(names), std::move(links));
    Save();
    list_.SelectRow(list_.Count() - 1);
}

bool PlaylistEditor::AcceptsDroppedFile(const LocalText& path) {
    const LocalText ending = RightBytes(path, 3);
    return (ending == "mp3" || ending == "MP3") && PlaylistFileCanHold(path);
}

void PlaylistEditor::AddDroppedFile(const LocalText& path) {
    AddDroppedFiles({path});
}

int PlaylistEditor::AppendDroppedSongs(const std::vector<LocalText>& paths) {
    std::vector<LocalText> songs;
    for (const LocalText& path : paths) {
        if (AcceptsDroppedFile(path)) songs.push_back(path);
    }
    const int added = static_cast<int>(songs.size());
    if (added == 0) return 0;
    std::vector<LocalText> links(songs.size(), kNoLyricLink);
    list_.AddSongEntries(std::move(songs), std::move(links));
    // One save for the whole batch: the file ends up with the same bytes as after a save per
    // song, without writing the growing list again for every one of them.
    Save();
    return added;
}

void PlaylistEditor::AddDroppedFiles(const std::vector<LocalText>& paths) {
    // Each accepted song would start and be replaced by the next at once: only the last one
    // is started.
    if (AppendDroppedSongs(paths) > 0) playSongAt_(list_.Count());
}

void PlaylistEditor::AddCommandLineFiles(const std::vector<LocalText>& args) {
    AppendDroppedSongs(args);
    if (!args.empty()) playSongAt_(list_.Count());
}

void PlaylistEditor::RemoveSelectedSong() {
    const int row = list_.SelectedRow();
    if (row < 0) return;
    const int index = row + 1;
    const bool stops = index == list_.CurrentIndex();
    if (stops) media_.Stop();
    // The model moves the current index down with its song, or clears it with the song.
    list_.RemoveSong(index);
    Save();
    if (stops && songStopped_) songStopped_();
}

void PlaylistEditor::RemoveAllSongs() {
    if (list_.Count() == 0) {
        dialogs_.Message(Local("没有项目，无法删除！"));
        return;
    }
    if (dialogs_.Message(Local("真的要删除全部项目吗？"), Local("询问："), kMbYesNo) !=
        kAnswerYes) {
        return;
    }
    media_.Stop();
    list_.Clear();
    Save();
    if (songStopped_) songStopped_();
}

}  // namespace tavimo
