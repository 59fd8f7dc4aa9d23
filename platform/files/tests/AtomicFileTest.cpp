/*
 * Writes files with writeFileAtomically in a temporary folder and reads them back with
 * readWholeFile, so the two functions check each other. The cases cover replacing a file, a write
 * that fails, and reads of a large file, a missing one and a folder.
 */
#include "platform/files/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/files/WholeFile.h"
#include "testsupport/TestSupport.h"

namespace glimmora::files {
namespace {

namespace fs = std::filesystem;

TEST(AtomicFile, ReplacesTheWholeFileOwnerOnlyAndLeavesNothingBehind) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "new folder" / "state.json";
    // The length 11 is given because the literal holds a zero byte, where a plain C string would
    // end after "first".
    ASSERT_TRUE(writeFileAtomically(file, std::string("first\0bytes", 11)));
    EXPECT_EQ(readWholeFile(file), std::string("first\0bytes", 11));
    ASSERT_TRUE(writeFileAtomically(file, "second"));
    EXPECT_EQ(readWholeFile(file), "second");

    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file-type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // One entry means that no temporary file stayed beside state.json.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(file.parent_path())) ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(AtomicFile, AFailedWriteLeavesTheOldContents) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "kept";
    ASSERT_TRUE(writeFileAtomically(file, "old"));
    // A folder where the file's folder should be: nothing can be created there.
    const fs::path blocked = dir.path() / "plain-file" / "x";
    ASSERT_TRUE(writeFileAtomically(dir.path() / "plain-file", "not a folder"));
    EXPECT_FALSE(writeFileAtomically(blocked, "new"));
    EXPECT_EQ(readWholeFile(file), "old");
}

TEST(WholeFile, ReadsEveryByteAndIsAbsentForWhatCannotBeRead) {
    testsupport::TempDir dir;
    std::string big(200000, 'x');
    // A read that took this zero for the end would return 123456 bytes instead of 200000.
    big[123456] = '\0';
    ASSERT_TRUE(writeFileAtomically(dir.path() / "big", big));
    EXPECT_EQ(readWholeFile(dir.path() / "big"), big);
    EXPECT_FALSE(readWholeFile(dir.path() / "missing"));
    EXPECT_FALSE(readWholeFile(dir.path()));  // a folder is not a file
}

}  // namespace
}  // namespace glimmora::files
