/*
 * Pins down the exact bytes of quoted Exec arguments, then the entry around them and the two path
 * helpers. The quoting cases are a table of inputs and expected file contents run through one
 * parameterized test.
 */
#include "platform/autostart/AutostartEntry.h"

#include <gtest/gtest.h>

#include <string>

namespace glimmora::autostart {
namespace {

struct QuoteCase {
    std::string argument;
    std::string inFile;
};

class QuoteExecArgumentTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteExecArgumentTest, QuotesAndEscapesForTheExecKey) {
    EXPECT_EQ(quoteExecArgument(GetParam().argument), GetParam().inFile);
}

// The expected column uses raw literals, so its backslashes are those of the file. The single
// backslash in back\slash is doubled by quoting and again by the value escapes, giving four; the
// newline ends up as the two characters \n.
INSTANTIATE_TEST_SUITE_P(
    Arguments, QuoteExecArgumentTest,
    ::testing::Values(QuoteCase{"/usr/bin/glimmora", R"("/usr/bin/glimmora")"},
                      QuoteCase{"/opt/My Apps/glimmora", R"("/opt/My Apps/glimmora")"},
                      QuoteCase{"/home/a/$HOME/g", R"("/home/a/\\$HOME/g")"},
                      QuoteCase{"/tmp/say \"hi\"", R"("/tmp/say \\"hi\\"")"},
                      QuoteCase{"/tmp/`id`", R"("/tmp/\\`id\\`")"},
                      QuoteCase{"/tmp/back\\slash", R"("/tmp/back\\\\slash")"},
                      QuoteCase{"/tmp/100%/g", R"("/tmp/100%%/g")"},
                      QuoteCase{"/tmp/%f", R"("/tmp/%%f")"},
                      QuoteCase{"/tmp/new\nline", R"("/tmp/new\nline")"},
                      QuoteCase{"/tmp/it's;&|<>*?#()~", R"("/tmp/it's;&|<>*?#()~")"}));

TEST(AutostartEntryTest, EntryLaunchesTheExecutable) {
    const std::string text = autostartEntryText("/opt/My Apps/glimmora");
    // rfind from position 0 can match only at the very start, so this is a prefix check.
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
    // The newlines on both sides tie the match to a whole line.
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
    EXPECT_NE(text.find("\nName=Glimmora\n"), std::string::npos);
    EXPECT_NE(text.find("\nExec=\"/opt/My Apps/glimmora\"\n"), std::string::npos);
}

TEST(AutostartEntryTest, EntryLivesInTheAutostartFolder) {
    EXPECT_EQ(autostartEntryPath("/home/u/.config"), "/home/u/.config/autostart/glimmora.desktop");
}

TEST(AutostartEntryTest, CurrentExecutableIsThisTest) {
    const auto exe = currentExecutable();
    ASSERT_FALSE(exe.empty());
    EXPECT_TRUE(exe.is_absolute());
    // This depends on the name of the test binary, so renaming the build target means changing
    // this string.
    EXPECT_NE(exe.filename().string().find("autostart_tests"), std::string::npos);
}

}  // namespace
}  // namespace glimmora::autostart
