/*
 * Checks that the two bounded readers return bytes for regular files, also through a link, and
 * nothing for other kinds of entry. One parameterised test runs both readers on each kind of entry
 * in a freshly filled folder, and a separate test covers the size limit, which the two readers
 * treat differently.
 */
#include "platform/files/RegularFile.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>

#include "testsupport/Fifo.h"
#include "testsupport/TestSupport.h"

namespace glimmora::files {
namespace {

namespace fs = std::filesystem;

struct Entry {
    // Name of an entry that SetUp makes, or of one that it leaves out on purpose, such as
    // missing.png.
    const char* name;
    bool readable;
};

class RegularFileTest : public ::testing::TestWithParam<Entry> {
protected:
    void SetUp() override {
        // The unnamed stream is closed at the end of the statement, so the bytes are in the file
        // before a test reads it.
        std::ofstream(dir.path() / "shot.png", std::ios::binary) << "\x89PNG bytes";
        ASSERT_TRUE(testsupport::makeFifo(dir.path() / "fifo.png"));
        fs::create_symlink(dir.path() / "fifo.png", dir.path() / "link-to-fifo.pdf");
        fs::create_symlink(dir.path() / "shot.png", dir.path() / "link-to-shot.png");
        // The target gone.png is not created, so this link leads nowhere.
        fs::create_symlink(dir.path() / "gone.png", dir.path() / "dangling.png");
        fs::create_directory(dir.path() / "folder.png");
    }
    testsupport::TempDir dir;
};

TEST_P(RegularFileTest, ReadsOnlyRegularFilesAndNeverWaits) {
    const fs::path file = dir.path() / GetParam().name;
    std::optional<std::string> whole, prefix;
    // Both reads run inside the helper because opening a FIFO for reading normally blocks until a
    // writer comes, which would hang the test instead of failing it.
    EXPECT_TRUE(testsupport::returnsWithoutAWriter(dir.path() / "fifo.png", [&] {
        whole = readRegularFile(file, 100);
        prefix = readRegularFilePrefix(file, 4);
    }));
    EXPECT_EQ(whole.has_value(), GetParam().readable);
    EXPECT_EQ(prefix.has_value(), GetParam().readable);
    if (GetParam().readable) {
        EXPECT_EQ(*whole, "\x89PNG bytes");
        // Four bytes are 0x89, P, N and G.
        EXPECT_EQ(*prefix, "\x89PNG");
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, RegularFileTest,
                         ::testing::Values(Entry{"shot.png", true}, Entry{"link-to-shot.png", true},
                                           Entry{"fifo.png", false}, Entry{"link-to-fifo.pdf", false},
                                           Entry{"dangling.png", false}, Entry{"folder.png", false},
                                           Entry{"missing.png", false}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 // GoogleTest accepts only letters, digits and underscores in
                                 // these names, so "link-to-fifo.pdf" becomes "link_to_fifo_pdf".
                                 // The cast is needed because isalnum is undefined for negative
                                 // char values.
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

TEST(RegularFile, AWholeReadRefusesAFileLargerThanAllowedButAPrefixIsCut) {
    testsupport::TempDir dir;
    std::ofstream(dir.path() / "big.png", std::ios::binary) << std::string(200, 'x');
    EXPECT_FALSE(readRegularFile(dir.path() / "big.png", 100));
    // The limit is inclusive: 200 bytes pass a limit of 200.
    EXPECT_EQ(readRegularFile(dir.path() / "big.png", 200), std::string(200, 'x'));
    EXPECT_EQ(readRegularFilePrefix(dir.path() / "big.png", 5), "xxxxx");
}

}  // namespace
}  // namespace glimmora::files
