#include "common/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tavimo {

bool PathExists(const LocalText& path) {
    if (path.empty()) return false;
    struct stat st;
    return stat(LocalToUtf8(path).c_str(), &st) == 0;
}

bool ReadWholeFile(const LocalText& path, std::size_t maxBytes, std::string& out) {
    if (path.empty()) return false;
    const int fd = open(LocalToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<unsigned long long>(st.st_size) <= maxBytes;
    std::string data;
    if (ok) {
        data.resize(static_cast<std::size_t>(st.st_size));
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

}  // namespace

bool WriteFileAtomic(const LocalText& path, std::string_view bytes) {
    if (path.empty()) return false;
    const std::string target = LocalToUtf8(path);
    std::string temp = target + ".tmp-XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, bytes) && fsync(fd) == 0;
    // mkostemp creates 0600: keep the mode of the file being replaced, or the usual 0644.
    struct stat old;
    const mode_t mode = stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    ok = ok && fchmod(fd, mode) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    return ok;
}

}  // namespace tavimo
