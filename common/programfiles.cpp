#include "common/programfiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace tavimo {

namespace {

std::string ExecutableDirectory() {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string path(buf, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

// mkdir -p, quietly.
void MakeDirectories(const std::string& dir) {
    for (std::size_t i = 1; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') mkdir(dir.substr(0, i).c_str(), 0755);
    }
}

}  // namespace

LocalText ResolveProgramDirectory() {
    if (const char* home = std::getenv("TAVIMO_HOME"); home && *home) {
        std::string dir = home;
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        MakeDirectories(dir);
        return Utf8ToLocal(dir);
    }
    const std::string exeDir = ExecutableDirectory();
    if (!exeDir.empty() && access(exeDir.c_str(), W_OK) == 0) return Utf8ToLocal(exeDir);
    std::string config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
        config = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        config = std::string(home) + "/.config";
    } else {
        config = "/tmp";
    }
    const std::string dir = config + "/tavimo";
    MakeDirectories(dir);
    return Utf8ToLocal(dir);
}

LocalText ProgramFiles::PlaylistFile() const {
    return dir + "/" + Local("Tavimo音乐播放器默认列表.ini");
}
LocalText ProgramFiles::SettingsFile() const {
    return dir + "/" + Local("Tavimo音乐播放器配置文件.ini");
}
LocalText ProgramFiles::SkinFile() const {
    return dir + "/" + Local("Tavimo音乐播放器图片");
}

}  // namespace tavimo
