/*
 * Checks how stored files are read, set aside and cleaned up, using real FIFOs, links and file
 * locks in a temporary folder. The first test maps kinds of entry to the status that
 * readStoredFile reports. The next two contrast moveAside, which frees the path, with copyAside,
 * which leaves the file there. The last one shows that a lock decides whether a leftover temporary
 * is removed.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/files/AtomicFile.h"
#include "platform/files/WholeFile.h"
#include "testsupport/TestSupport.h"

namespace glimmora::files {
namespace {

namespace fs = std::filesystem;
using Status = StoredFileRead::Status;

TEST(StoredFile, OnlyARegularFileIsReadAndNothingBlocks) {
    testsupport::TempDir dir;
    ASSERT_TRUE(writeFileAtomically(dir.path() / "file", "bytes"));
    fs::create_directory(dir.path() / "folder");
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    fs::create_symlink(dir.path() / "fifo", dir.path() / "link-to-fifo");
    fs::create_symlink(dir.path() / "file", dir.path() / "link-to-file");
    fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");

    // A dangling link counts as failed and not as missing, because the link itself is there. Bytes
    // stay empty for each status other than read.
    const struct {
        const char* name;
        Status status;
        const char* bytes;
    } cases[] = {
        {"file", Status::read, "bytes"},         {"link-to-file", Status::read, "bytes"},
        {"missing", Status::missing, ""},        {"folder", Status::notRegular, ""},
        {"fifo", Status::notRegular, ""},        {"link-to-fifo", Status::notRegular, ""},
        {"dangling", Status::failed, ""},
    };
    for (const auto& c : cases) {
        const StoredFileRead read = readStoredFile(dir.path() / c.name);
        EXPECT_EQ(read.status, c.status) << c.name;
        EXPECT_EQ(read.bytes, c.bytes) << c.name;
    }
}

TEST(StoredFile, MoveAsideTakesAFolderOrAFifoOutOfTheWay) {
    testsupport::TempDir dir;
    const fs::path folder = dir.path() / "defaults.json";
    // The inner folder shows later that the whole tree moved, not just an empty folder of the same
    // name.
    fs::create_directories(folder / "inside");
    const auto moved = moveAside(folder);
    ASSERT_TRUE(moved);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::is_directory(*moved / "inside"));
    // rfind with start position 0 can match only at the beginning, so this is a prefix test.
    EXPECT_EQ(moved->filename().string().rfind("defaults.json.damaged-", 0), 0u);

    ASSERT_EQ(::mkfifo(folder.c_str(), 0600), 0);
    const auto second = moveAside(folder);
    ASSERT_TRUE(second);
    // Both moves start from the same name and may fall within the same second, so the time alone
    // would not keep the two targets apart.
    EXPECT_NE(*second, *moved);
    EXPECT_FALSE(fs::exists(folder));
}

TEST(StoredFile, CopyAsideKeepsTheFileInPlace) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "defaults.json";
    ASSERT_TRUE(writeFileAtomically(file, "{\"a\":1}"));
    const auto copy = copyAside(file);
    ASSERT_TRUE(copy);
    EXPECT_EQ(readWholeFile(*copy), "{\"a\":1}");
    EXPECT_EQ(readWholeFile(file), "{\"a\":1}");
}

TEST(AtomicFile, TemporariesLeftByAKilledWriterAreRemovedButALiveWritersAreNot) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "imageTagCache";
    ASSERT_TRUE(writeFileAtomically(file, "kept"));
    const fs::path stale = dir.path() / (temporaryPrefix(file) + "a1B2c3");
    const fs::path live = dir.path() / (temporaryPrefix(file) + "x9Y8z7");
    const fs::path other = dir.path() / ".defaults.json.tmp-q1w2e3";
    // The ending has eleven characters where the others have six, so the file is not taken for a
    // temporary although its prefix matches.
    const fs::path lookalike = dir.path() / (temporaryPrefix(file) + "toolongname");
    for (const auto& p : {stale, live, other, lookalike}) std::ofstream(p) << "partial";
    // This name has the right prefix and a six-character ending, but a FIFO must not be counted as
    // a removed temporary.
    ASSERT_EQ(::mkfifo((dir.path() / (temporaryPrefix(file) + "fifo01")).c_str(), 0600), 0);

    const int holder = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // The lock is what marks a writer as alive. flock locks belong to the open file description,
    // so this one also holds against another open in the same process.
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    // The count is 1 for stale alone.
    EXPECT_EQ(removeStaleTemporaries(file), 1u);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(other));  // another file's: its own store cleans it
    EXPECT_TRUE(fs::exists(lookalike));
    EXPECT_EQ(readWholeFile(file), "kept");
    ::close(holder);
    // Closing the descriptor released the lock, so the file that was spared before is now removed.
    EXPECT_EQ(removeStaleTemporaries(file), 1u);
    EXPECT_FALSE(fs::exists(live));
}

}  // namespace
}  // namespace glimmora::files
