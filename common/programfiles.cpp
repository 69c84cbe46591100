/*
 * Works out where the program keeps its files and which decoding helper to run.
 * ResolveProgramDirectory gathers environment variables, the executable's directory, whether that
 * directory is writable and whether the program is installed into ProgramDirectoryInputs. It hands
 * them to ChooseProgramDirectory, which decides without touching the file system, then creates the
 * chosen directory unless it is the executable's own. ProgramFiles builds each file's path from
 * that directory plus a fixed name converted from UTF-8 to local text.
 */
#include "common/programfiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "common/filenames.h"

namespace tavimo {

std::string ExecutableDirectory() {
    char buf[PATH_MAX];
    // One byte less than the buffer is allowed because readlink adds no terminating zero; the
    // string is built from the returned length instead, and failure (-1) or an empty result gives
    // an empty directory.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string path(buf, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    // A binary at "/x" has its slash at 0 and gets "/" rather than an empty directory; a path with
    // no slash gives empty. Example: "/usr/bin/tavimo" gives "/usr/bin".
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

namespace {

// mkdir -p, quietly.
void MakeDirectories(const std::string& dir) {
    // Calls mkdir on every prefix that ends before a slash and on the whole path, so "/a/b" makes
    // "/a" then "/a/b"; starting at 1 skips the empty prefix of an absolute path. Every mkdir
    // error, an existing directory included, is ignored.
    for (std::size_t i = 1; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') mkdir(dir.substr(0, i).c_str(), 0755);
    }
}

}  // namespace

std::string ChooseProgramDirectory(const ProgramDirectoryInputs& in) {
    if (!in.tavimoHome.empty()) {
        std::string dir = in.tavimoHome;
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        return dir;
    }
    // An installed player keeps its files per user, also when root could write to its folder.
    if (!in.exeDir.empty() && in.exeDirWritable && !in.installed) return in.exeDir;
    std::string config;
    // A relative XDG_CONFIG_HOME is ignored and the choice falls through to HOME.
    if (!in.xdgConfigHome.empty() && in.xdgConfigHome.front() == '/') {
        config = in.xdgConfigHome;
    } else if (!in.home.empty()) {
        config = in.home + "/.config";
    } else {
        config = "/tmp";
    }
    return config + "/tavimo";
}

bool IsInstalledProgram() {
    const std::string exeDir = ExecutableDirectory();
    struct stat st;
    return !exeDir.empty() &&
           stat((exeDir + "/" + TAVIMO_INSTALL_MARKER_FROM_BINDIR).c_str(), &st) == 0 &&
           S_ISREG(st.st_mode);
}

std::string ChoosePartPath(bool installed, const std::string& installedPath,
                           const std::string& besidePath, bool besideExists,
                           const std::string& builtPath) {
    if (installed) return installedPath;
    return besideExists ? besidePath : builtPath;
}

std::string ChooseHelperPath(bool installed, const std::string& exeDir, bool besideExists,
                             const std::string& builtPath) {
    // The same path serves as both the installed and the beside path, so an installed program uses
    // it even when besideExists is false.
    const std::string beside = exeDir + "/tavimo-decode";
    return ChoosePartPath(installed, beside, beside, besideExists, builtPath);
}

LocalText ResolveProgramDirectory() {
    const auto env = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    ProgramDirectoryInputs in;
    in.tavimoHome = env("TAVIMO_HOME");
    in.exeDir = ExecutableDirectory();
    in.exeDirWritable = !in.exeDir.empty() && access(in.exeDir.c_str(), W_OK) == 0;
    in.installed = IsInstalledProgram();
    in.xdgConfigHome = env("XDG_CONFIG_HOME");
    in.home = env("HOME");
    const std::string dir = ChooseProgramDirectory(in);
    // The executable's directory already exists; any other choice is created quietly, so a failure
    // only shows when a file is written there.
    if (dir != in.exeDir) MakeDirectories(dir);
    return FsToLocal(dir);
}

LocalText ProgramFiles::PlaylistFile() const {
    // The literal is converted to local text on every call, and dir is assumed to have no trailing
    // "/".
    return dir + "/" + Local("Tavimo音乐播放器默认列表.ini");
}
LocalText ProgramFiles::SettingsFile() const {
    return dir + "/" + Local("Tavimo音乐播放器配置文件.ini");
}
LocalText ProgramFiles::SkinFile() const {
    return dir + "/" + Local("Tavimo音乐播放器图片");
}
LocalText ProgramFiles::LyricOffsetsFile() const {
    return dir + "/" + Local("Tavimo音乐播放器歌词偏移.ini");
}
LocalText ProgramFiles::LyricOutlineFile() const {
    return dir + "/" + Local("Tavimo音乐播放器文字描边.ini");
}

}  // namespace tavimo
