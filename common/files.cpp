#include "common/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "common/filenames.h"

namespace tavimo {

bool PathExists(const LocalText& path) {
    // No character of local text takes more than four bytes, so a longer text is a longer path
    // than any that names a file; it is not converted for nothing.
    if (path.empty() || path.size() > 4 * PATH_MAX) return false;
    struct stat st;
    return stat(LocalToFs(path).c_str(), &st) == 0;
}

int OpenRegularFile(const std::string& fsPath, long long* size) {
    if (fsPath.empty()) return -1;
    const int fd = open(fsPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    // Reads of a regular file never block anyway; clear the flag for callers that hand the
    // descriptor on.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (size) *size = static_cast<long long>(st.st_size);
    return fd;
}

bool ReadWholeFile(const LocalText& path, std::size_t maxBytes, std::string& out) {
    if (path.empty()) return false;
    long long size = 0;
    const int fd = OpenRegularFile(LocalToFs(path), &size);
    if (fd < 0) return false;
    bool ok = static_cast<unsigned long long>(size) <= maxBytes;
    std::string data;
    if (ok) {
        data.resize(static_cast<std::size_t>(size));
        std::size_t got = 0;
        // Read one byte past the size seen, to catch a file that grew meanwhile.
        char extra;
        while (ok) {
            char* dst = got < data.size() ? data.data() + got : &extra;
            const std::size_t want = got < data.size() ? data.size() - got : 1;
            const ssize_t n = read(fd, dst, want);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ok = false;
            if (n <= 0) break;
            if (got >= data.size()) {
                if (data.size() + 1 > maxBytes) ok = false;
                data.push_back(extra);
            }
            got += static_cast<std::size_t>(n);
        }
        data.resize(got);
    }
    close(fd);
    if (ok) out.swap(data);
    return ok;
}

namespace {

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The process's umask, read without changing it (umask() would race with other threads).
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
    }
    return 022;
}

// The file a path finally names after following symbolic links (also a dangling one, whose
// target the save then creates), so that a save replaces the target and keeps the link.
std::string FollowLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        char buf[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), buf, sizeof buf);
        if (n <= 0 || n >= static_cast<ssize_t>(sizeof buf)) return path;
        std::string target(buf, static_cast<std::size_t>(n));
        if (target.front() != '/') {
            const std::size_t slash = path.rfind('/');
            if (slash != std::string::npos) target.insert(0, path.substr(0, slash + 1));
        }
        path = std::move(target);
    }
    return path;
}

}  // namespace

bool WriteFileAtomic(const LocalText& path, std::string_view bytes) {
    if (path.empty()) return false;
    const std::string target = FollowLinks(LocalToFs(path));
    std::string temp = target + ".tmp-XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, bytes) && fsync(fd) == 0;
    // mkostemp creates 0600. A replaced file keeps its permissions, but never setuid, setgid or
    // sticky; a new one gets what open() would give it.
    struct stat old;
    const mode_t mode =
        stat(target.c_str(), &old) == 0 ? (old.st_mode & 0777) : (0666 & ~CurrentUmask());
    ok = ok && fchmod(fd, mode) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    return ok;
}

bool SetRejectedFileAside(const LocalText& path) {
    const std::string fsPath = LocalToFs(path);
    struct stat st;
    if (lstat(fsPath.c_str(), &st) != 0) return errno == ENOENT;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, ".bad-%Y%m%d-%H%M%S", &local);
    // Never over an earlier rejected file of the same second.
    for (int n = 1; n < 100; ++n) {
        std::string aside = fsPath + stamp;
        if (n > 1) aside += "-" + std::to_string(n);
        if (renameat2(AT_FDCWD, fsPath.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno == EINVAL) {
            // A file system without RENAME_NOREPLACE: check first, then rename.
            struct stat taken;
            if (lstat(aside.c_str(), &taken) == 0) continue;
            return rename(fsPath.c_str(), aside.c_str()) == 0;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

void RemoveStaleTemporaryFiles(const LocalText& path, long minAgeSeconds) {
    const std::string target = FollowLinks(LocalToFs(path));
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string prefix =
        (slash == std::string::npos ? target : target.substr(slash + 1)) + ".tmp-";
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // Exactly mkostemp's pattern: the prefix and six characters.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string full = (slash == std::string::npos ? "" : folder) + name;
        struct stat st;
        if (lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            now - st.st_mtime >= minAgeSeconds)
            unlink(full.c_str());
    }
    closedir(dir);
}

}  // namespace tavimo
