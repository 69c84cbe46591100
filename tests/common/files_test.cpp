/*
 * Tests the file helpers: existence checks, reads capped by size, atomic saves (creating,
 * replacing, failing part-way, keeping modes, following links), cleanup of stale temporary files,
 * setting rejected files aside, and the choice of program folder and helper path. Each FilesTest
 * gets a fresh temporary directory. The fixture's helpers write and read bytes with plain streams,
 * so the expected content does not depend on the code under test. The entry counts catch any
 * temporary file a save leaves behind.
 */
#include "common/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <fstream>
#include <future>
#include <set>

#include "common/programfiles.h"

namespace tavimo {
namespace {

class FilesTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const {
        return dir_.path().toStdString() + "/" + name;
    }
    // Binary mode keeps embedded zero bytes exactly as given.
    static void Put(const std::string& utf8Path, const std::string& bytes) {
        std::ofstream(utf8Path, std::ios::binary) << bytes;
    }
    static std::string Get(const std::string& utf8Path) {
        std::ifstream in(utf8Path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Hidden entries are counted too, so a leftover file of any name raises the count.
    int EntryCount() const {
        return static_cast<int>(
            QDir(dir_.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                .size());
    }
    // Removed with all its content when the fixture ends, so each test starts from an empty
    // folder.
    QTemporaryDir dir_;
};

TEST_F(FilesTest, PathExistsForFilesAndFoldersOnly) {
    Put(Path("song.mp3"), "x");
    EXPECT_TRUE(PathExists(Path("song.mp3")));
    EXPECT_TRUE(PathExists(dir_.path().toStdString()));
    EXPECT_FALSE(PathExists(Path("missing.mp3")));
    EXPECT_FALSE(PathExists(""));
}

TEST_F(FilesTest, LocalTextPathsNameUtf8Files) {
    const std::string local = Path("\xB8\xE8.mp3");  // 歌.mp3 in the local code page
    Put(Path("\xE6\xAD\x8C.mp3"), "ok");
    // The path holds local-code-page bytes, yet it finds the file saved under the UTF-8 name.
    EXPECT_TRUE(PathExists(local));
    std::string out;
    ASSERT_TRUE(ReadWholeFile(local, 10, out));
    EXPECT_EQ(out, "ok");
}

TEST_F(FilesTest, ReadWholeFileHonoursTheCap) {
    Put(Path("f"), std::string("a\0b", 3));
    std::string out = "untouched";
    ASSERT_TRUE(ReadWholeFile(Path("f"), 3, out));
    EXPECT_EQ(out, std::string("a\0b", 3));
    out = "untouched";
    // The file has 3 bytes, so a cap of 2 fails. This call and the two failures after it must
    // leave out as it was, which is checked below.
    EXPECT_FALSE(ReadWholeFile(Path("f"), 2, out));
    EXPECT_FALSE(ReadWholeFile(Path("missing"), 100, out));
    EXPECT_FALSE(ReadWholeFile(dir_.path().toStdString(), 100, out));
    EXPECT_EQ(out, "untouched");
    Put(Path("empty"), "");
    // A cap of 0 still admits an empty file.
    ASSERT_TRUE(ReadWholeFile(Path("empty"), 0, out));
    EXPECT_EQ(out, "");
}

TEST_F(FilesTest, AtomicWriteCreatesAndReplaces) {
    ASSERT_TRUE(WriteFileAtomic(Path("list.ini"), "first"));
    EXPECT_EQ(Get(Path("list.ini")), "first");
    // The mode is set before the second save, so the check below shows that replacing keeps it.
    chmod(Path("list.ini").c_str(), 0640);
    ASSERT_TRUE(WriteFileAtomic(Path("list.ini"), std::string("se\0cond", 7)));
    EXPECT_EQ(Get(Path("list.ini")), std::string("se\0cond", 7));
    struct stat st;
    ASSERT_EQ(stat(Path("list.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Only list.ini remains, so the temporary file was renamed rather than left next to it.
    EXPECT_EQ(EntryCount(), 1);
}

TEST_F(FilesTest, FailedWriteKeepsTheOldContentAndLeavesNoTemporaryFile) {
    Put(Path("list.ini"), "old content");
    // A file-size limit makes the write itself fail part-way, like a full disk.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Past the size limit the kernel sends SIGXFSZ, which by default ends the process. With it
    // ignored, the write returns an error instead.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // 16 bytes against a 4096-byte save makes the write fail partway through.
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = WriteFileAtomic(Path("list.ini"), std::string(4096, 'n'));
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_EQ(Get(Path("list.ini")), "old content");
    EXPECT_EQ(EntryCount(), 1);
}

TEST_F(FilesTest, FailedRenameKeepsTheTargetAndLeavesNoTemporaryFile) {
    ASSERT_TRUE(QDir(dir_.path()).mkpath("folder/inner"));
    // The target is a non-empty folder, so the final rename fails and the folder survives.
    EXPECT_FALSE(WriteFileAtomic(Path("folder"), "x"));
    EXPECT_TRUE(QDir(QString::fromStdString(Path("folder/inner"))).exists());
    EXPECT_FALSE(WriteFileAtomic(Path("no/such/dir/file"), "x"));
    EXPECT_FALSE(WriteFileAtomic("", "x"));
    // The single entry is the folder, so none of the three failed saves left a file.
    EXPECT_EQ(EntryCount(), 1);
}

// A reader that blocks fails here instead of hanging: after the deadline the FIFO gets a writer,
// which lets a blocked open() return.
TEST_F(FilesTest, SpecialFilesAreRefusedWithoutBlocking) {
    ASSERT_EQ(mkfifo(Path("fifo.lrc").c_str(), 0644), 0);
    const std::string cases[] = {Path("fifo.lrc"), dir_.path().toStdString(), "/dev/zero",
                                 "/dev/null"};
    for (const std::string& path : cases) {
        // The read runs on another thread so that a blocking open shows up as a timeout. The
        // result is true if the read succeeded or changed out.
        auto read = std::async(std::launch::async, [&] {
            std::string out = "untouched";
            const bool ok = ReadWholeFile(path, 1 << 20, out);
            return ok || out != "untouched";
        });
        if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << path << " blocked";
            // A non-blocking open for writing succeeds only while a reader holds the FIFO open.
            // That open releases the stuck reader, so get() below can return.
            const int unblock = open(Path("fifo.lrc").c_str(), O_WRONLY | O_NONBLOCK);
            if (unblock >= 0) close(unblock);
        }
        EXPECT_FALSE(read.get()) << path;
        EXPECT_EQ(OpenRegularFile(path), -1) << path;
    }
}

TEST_F(FilesTest, NewFilesFollowTheUmaskAndReplacedOnesDropSpecialBits) {
    // With umask 027 the new file must come out as 0640: no group write and nothing for others.
    const mode_t saved = umask(027);
    const bool created = WriteFileAtomic(Path("new.ini"), "x");
    umask(saved);
    ASSERT_TRUE(created);
    struct stat st;
    ASSERT_EQ(stat(Path("new.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // 07757 adds setuid, setgid and sticky bits. After the save the mode is 0757, so the
    // permission bits stay and the special bits are dropped.
    ASSERT_EQ(chmod(Path("new.ini").c_str(), 07757), 0);
    ASSERT_TRUE(WriteFileAtomic(Path("new.ini"), "y"));
    ASSERT_EQ(stat(Path("new.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0757u);
}

TEST_F(FilesTest, SavesGoThroughSymbolicLinks) {
    ASSERT_TRUE(QDir(dir_.path()).mkpath("elsewhere"));
    Put(Path("elsewhere/real.ini"), "old");
    // A relative link, and a link to that link.
    ASSERT_EQ(symlink("elsewhere/real.ini", Path("link.ini").c_str()), 0);
    ASSERT_EQ(symlink(Path("link.ini").c_str(), Path("link2.ini").c_str()), 0);
    ASSERT_TRUE(WriteFileAtomic(Path("link2.ini"), "new"));
    struct stat st;
    ASSERT_EQ(lstat(Path("link.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(lstat(Path("link2.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(Get(Path("elsewhere/real.ini")), "new");
    // One file in the target's folder means the save left no temporary file beside the real
    // target.
    EXPECT_EQ(QDir(dir_.path() + "/elsewhere").entryList(QDir::Files | QDir::Hidden).size(), 1);

    // A dangling link gets its target created.
    ASSERT_EQ(symlink("elsewhere/later.ini", Path("dangling.ini").c_str()), 0);
    ASSERT_TRUE(WriteFileAtomic(Path("dangling.ini"), "made"));
    EXPECT_EQ(Get(Path("elsewhere/later.ini")), "made");
}

TEST_F(FilesTest, StaleTemporaryFilesOfOurPatternAreRemoved) {
    // Writes the file, then moves both its access and modification times back by the given number
    // of seconds.
    const auto age = [this](const std::string& name, long seconds) {
        Put(Path(name), "partial");
        const timespec past[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, Path(name).c_str(), past, 0), 0);
    };
    age("list.ini.tmp-a1B2c3", 600);   // stale: removed
    age("list.ini.tmp-d4E5f6", 10);    // a save running now: kept
    age("list.ini.tmp-toolong", 600);  // not our pattern: kept
    age("other.ini.tmp-a1B2c3", 600);  // another file's: kept
    Put(Path("list.ini"), "the list");
    // With a 300-second limit, the 600-second file is removed and the 10-second one stays. The
    // file with the longer suffix stays because it does not fit the pattern, and other.ini's file
    // stays because it belongs to another name.
    RemoveStaleTemporaryFiles(Path("list.ini"), 300);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"list.ini", "list.ini.tmp-d4E5f6", "list.ini.tmp-toolong",
                           "other.ini.tmp-a1B2c3"}));
}

TEST_F(FilesTest, SettingAsideKeepsTheFileUnderADatedName) {
    // With nothing to move, the call reports success.
    EXPECT_TRUE(SetRejectedFileAside(Path("missing.ini")));  // nothing in the way
    Put(Path("list.ini"), "one");
    ASSERT_TRUE(SetRejectedFileAside(Path("list.ini")));
    Put(Path("list.ini"), "two");  // a second one within the same second gets its own name
    ASSERT_TRUE(SetRejectedFileAside(Path("list.ini")));
    const QStringList names = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden);
    // Two separate names show that two set-asides in the same second do not overwrite each other.
    ASSERT_EQ(names.size(), 2);
    std::set<std::string> contents;
    for (const QString& name : names) {
        EXPECT_TRUE(name.startsWith("list.ini.bad-")) << name.toStdString();
        contents.insert(Get(Path(name.toStdString())));
    }
    EXPECT_EQ(contents, (std::set<std::string>{"one", "two"}));
}

}  // namespace
}  // namespace tavimo

namespace tavimo {
namespace {

TEST(ProgramDirectory, ChoosesTheFolderForTheFiles) {
    struct Case {
        ProgramDirectoryInputs in;
        std::string expected;
    } cases[] = {
        {{"/t/home/", "/opt/p", true, true, "/x", "/h"}, "/t/home"},
        {{"", "/opt/p", true, false, "/x", "/h"}, "/opt/p"},
        {{"", "/opt/p", false, false, "/x", "/h"}, "/x/tavimo"},
        // Installed: root may write to the folder, the files still go per user.
        {{"", "/usr/local/bin", true, true, "", "/root"}, "/root/.config/tavimo"},
        {{"", "/opt/tavimo/bin", true, true, "/cfg", "/h"}, "/cfg/tavimo"},
        {{"", "/usr/bin", false, true, "relative", "/h"}, "/h/.config/tavimo"},
        {{"", "", false, false, "", ""}, "/tmp/tavimo"},
    };
    // The cases show that a trailing slash is dropped from the first value, a relative value falls
    // back to the home folder's .config, and all-empty inputs end at /tmp/tavimo.
    for (const Case& c : cases) EXPECT_EQ(ChooseProgramDirectory(c.in), c.expected);
}

TEST(ProgramDirectory, AnInstalledPlayerRunsOnlyItsOwnHelper) {
    // installed, helper beside, expected
    EXPECT_EQ(ChooseHelperPath(true, "/usr/bin", true, "/src/build/tavimo-decode"),
              "/usr/bin/tavimo-decode");
    // When installed, the helper path is always the one beside the program, even when that file is
    // missing. Only an uninstalled player with no helper beside it uses the build path.
    EXPECT_EQ(ChooseHelperPath(true, "/usr/bin", false, "/src/build/tavimo-decode"),
              "/usr/bin/tavimo-decode");  // missing: the song fails, nothing else is run
    EXPECT_EQ(ChooseHelperPath(false, "/src/build/app", false, "/src/build/tavimo-decode"),
              "/src/build/tavimo-decode");
    EXPECT_EQ(ChooseHelperPath(false, "/portable", true, "/src/build/tavimo-decode"),
              "/portable/tavimo-decode");
}

}  // namespace
}  // namespace tavimo
