/*
 * Tests loading lyric files from disk into a LyricStore, and the store's snapshot behaviour under
 * a concurrent writer. The fixture writes raw bytes into a temporary directory with Put, loads
 * them with LoadLyricFile, and checks what Snapshot returns. Previous seeds the store with a
 * single entry at 42 ms, so a test can tell a load that left the tables alone from one that
 * replaced or emptied them. The final test replaces tables from one thread while reading snapshots
 * on another, and fails if any read mixes two versions.
 */
#include "lyrics/lyricfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <atomic>
#include <fstream>
#include <thread>

#include "tests/lyrics/utf16bytes.h"

namespace tavimo {
namespace {

class LyricFileTest : public ::testing::Test {
protected:
    // Paths are local text; the folder of a temporary dir is plain ASCII.
    LocalText Path(const LocalText& name) const { return dir_.path().toStdString() + "/" + name; }
    // Binary mode keeps CR LF pairs and zero bytes exactly as given, and the local-text path is
    // converted to UTF-8 for the file system.
    static void Put(const LocalText& path, const std::string& bytes) {
        std::ofstream(LocalToUtf8(path), std::ios::binary) << bytes;
    }
    // Tables with one entry, to tell "left alone" from "emptied".
    static LyricTables Previous() {
        LyricTables tables;
        tables.Append(42, "old");
        return tables;
    }
    QTemporaryDir dir_;
    LyricStore store_;
};

TEST_F(LyricFileTest, ReadsEveryEncoding) {
    const LocalText expectedText = "\xD6\xD0\xCE\xC4";  // 中文 in GBK
    const struct {
        const char* name;
        std::string bytes;
    } fixtures[] = {
        {"gbk", "[00:01.00]\xD6\xD0\xCE\xC4\r\n[00:02.00]B"},
        {"utf8-bom", "\xEF\xBB\xBF[00:01.00]\xE4\xB8\xAD\xE6\x96\x87\r\n[00:02.00]B"},
        {"utf8", "[00:01.00]\xE4\xB8\xAD\xE6\x96\x87\r\n[00:02.00]B"},
        {"utf16le", "\xFF\xFE" + Utf16Bytes(u"[00:01.00]\u4E2D\u6587\r\n[00:02.00]B", false)},
        {"utf16be", "\xFE\xFF" + Utf16Bytes(u"[00:01.00]\u4E2D\u6587\r\n[00:02.00]B", true)},
    };
    for (const auto& f : fixtures) {
        Put(Path(f.name), f.bytes);
        // Every fixture loads into the same store_, so a count of 2 after a later fixture shows
        // that a successful load replaces the tables rather than adding to them.
        LoadLyricFile(Path(f.name), store_);
        const auto tables = store_.Snapshot();
        ASSERT_EQ(tables->Count(), 2u) << f.name;
        // Times are milliseconds, so [00:01.00] becomes 1000.
        EXPECT_EQ(tables->LyricTimes()[0], 1000) << f.name;
        EXPECT_EQ(tables->LyricText(0), expectedText) << f.name;
        EXPECT_EQ(tables->LyricTimes()[1], 2000) << f.name;
        EXPECT_EQ(tables->LyricText(1), "B") << f.name;
    }
}

TEST_F(LyricFileTest, MissingFileLeavesTheTablesAlone) {
    store_.Replace(Previous());
    LoadLyricFile(Path("missing.lrc"), store_);
    EXPECT_EQ(*store_.Snapshot(), Previous());
    // An empty path behaves like a missing file.
    LoadLyricFile("", store_);
    EXPECT_EQ(*store_.Snapshot(), Previous());
}

TEST_F(LyricFileTest, EmptyOrUnreadableFileEmptiesTheTables) {
    Put(Path("empty.lrc"), "");
    // A directory with a lyric-file name exists but cannot be read as a file, so it empties the
    // tables where a missing file does not.
    ASSERT_EQ(mkdir(LocalToUtf8(Path("folder.lrc")).c_str(), 0755), 0);
    for (const char* name : {"empty.lrc", "folder.lrc"}) {
        store_.Replace(Previous());
        LoadLyricFile(Path(name), store_);
        EXPECT_TRUE(store_.Snapshot()->Empty()) << name;
    }
}

TEST_F(LyricFileTest, FilesOverEightMebibytesCountAsUnreadable) {
    // Sparse files: the tag at the start, zero bytes after it (which end the local text).
    for (const std::size_t size : {kMaxLyricFileBytes, kMaxLyricFileBytes + 1}) {
        const LocalText path = Path("big" + std::to_string(size) + ".lrc");
        Put(path, "[00:01]A");
        // Extending with truncate pads the file with zero bytes up to exactly size bytes, so the
        // parsed text stays "[00:01]A" whatever the size.
        ASSERT_EQ(truncate(LocalToUtf8(path).c_str(), static_cast<off_t>(size)), 0);
        store_.Replace(Previous());
        LoadLyricFile(path, store_);
        EXPECT_EQ(store_.Snapshot()->Count(), size <= kMaxLyricFileBytes ? 1u : 0u) << size;
    }
}

TEST_F(LyricFileTest, PathIsLocalText) {
    const LocalText path = Path("\xB8\xE8.lrc");  // 歌.lrc
    Put(path, "[00:03]x");
    LoadLyricFile(path, store_);
    EXPECT_EQ(store_.Snapshot()->LyricTimes(), std::vector<std::int32_t>{3000});
}

TEST(LyricStoreTest, ReadersSeeWholeTablesOnly) {
    LyricStore store;
    const auto before = store.Snapshot();
    // Version v has v % 50 entries, all with time v and text v: any mix of two versions shows.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (std::int32_t v = 1; v <= 2000; ++v) {
            LyricTables tables;
            for (std::int32_t k = 0; k < v % 50; ++k) tables.Append(v, std::to_string(v));
            store.Replace(std::move(tables));
        }
        done = true;
    });
    bool whole = true;
    for (int reads = 0; whole && (!done || reads < 100); ++reads) {
        const auto tables = store.Snapshot();
        for (std::size_t k = 0; k < tables->Count(); ++k) {
            const std::int32_t v = tables->LyricTimes()[k];
            // Version 123, for example, must show 23 entries, each at 123 ms with text "123"; a
            // torn table breaks the count or the text.
            whole = whole && static_cast<std::int32_t>(tables->Count()) == v % 50 &&
                    tables->LyricText(k) == std::to_string(v);
        }
    }
    writer.join();
    EXPECT_TRUE(whole);
    EXPECT_TRUE(before->Empty());  // a snapshot never changes under its holder
    // The last version, 2000, has 2000 % 50 = 0 entries.
    EXPECT_EQ(store.Snapshot()->Count(), 2000u % 50);
}

}  // namespace
}  // namespace tavimo
