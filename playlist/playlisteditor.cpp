#include "playlist/playlisteditor.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <utility>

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

// Name order ignoring letter case, as the original file system listed a folder; names that differ
// only in case (possible here) keep a fixed order.
bool NameLess(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(FoldCase(a[i]));
        const auto cb = static_cast<unsigned char>(FoldCase(b[i]));
        if (ca != cb) return ca < cb;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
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
    std::string folderUtf8 = LocalToUtf8(folder);
    if (folderUtf8.empty()) return {};
    if (folderUtf8.back() != '/') folderUtf8 += '/';
    DIR* dir = opendir(folderUtf8.c_str());
    if (!dir) return {};
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (EndsWithMp3IgnoringCase(name) && !IsFolder(folderUtf8, *entry)) names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end(), NameLess);
    std::vector<LocalText> local;
    local.reserve(names.size());
    for (const std::string& name : names) local.push_back(Utf8ToLocal(name));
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
    for (const LocalText& path : paths) list_.AddSongEntry(path);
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
    std::vector<LocalText> links(names.size(), kNoLyricLink);
    list_.AddSongEntries(std::move(names), std::move(links));
    Save();
    list_.SelectRow(list_.Count() - 1);
}

void PlaylistEditor::AddDroppedFile(const LocalText& path) {
    const LocalText ending = RightBytes(path, 3);
    if (ending != "mp3" && ending != "MP3") return;
    list_.AddSongEntry(path);
    Save();
    playSongAt_(list_.Count());
}

void PlaylistEditor::AddDroppedFiles(const std::vector<LocalText>& paths) {
    for (const LocalText& path : paths) AddDroppedFile(path);
}

void PlaylistEditor::AddCommandLineFiles(const std::vector<LocalText>& args) {
    AddDroppedFiles(args);
    if (!args.empty()) playSongAt_(list_.Count());
}

void PlaylistEditor::RemoveSelectedSong() {
    const int row = list_.SelectedRow();
    if (row < 0) return;
    const int index = row + 1;
    if (index == list_.CurrentIndex()) media_.Stop();
    // The model moves the current index down with its song, or clears it with the song.
    list_.RemoveSong(index);
    Save();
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
}

}  // namespace tavimo
