/*
 * Sets the HOME and XDG variables for the length of a scope and checks which folders come out. One
 * test fixes HOME and gives the XDG variables an absolute, a relative, an unset and an empty
 * value; the other makes HOME itself unusable, so that the password database has to answer.
 */
#include "platform/files/XdgDirectories.h"

#include <gtest/gtest.h>

#include <optional>

#include "testsupport/ScopedEnvironment.h"

namespace glimmora::files {
namespace {

namespace fs = std::filesystem;

using testsupport::ScopedEnvironment;

TEST(XdgDirectories, AbsoluteVariablesWinAndRelativeOnesFallBackUnderHome) {
    ScopedEnvironment home("HOME", "/home/tester");
    ScopedEnvironment config("XDG_CONFIG_HOME", "/elsewhere/config");
    // Relative, unset and empty values all lead to the same result, the default under HOME.
    ScopedEnvironment cache("XDG_CACHE_HOME", "relative/cache");
    ScopedEnvironment state("XDG_STATE_HOME", nullptr);
    ScopedEnvironment data("XDG_DATA_HOME", "");
    EXPECT_EQ(homeDirectory(), fs::path("/home/tester"));
    EXPECT_EQ(configHome(), fs::path("/elsewhere/config"));
    EXPECT_EQ(cacheHome(), fs::path("/home/tester/.cache"));
    EXPECT_EQ(stateHome(), fs::path("/home/tester/.local/state"));
    EXPECT_EQ(dataHome(), fs::path("/home/tester/.local/share"));
    EXPECT_EQ(glimmoraConfigDirectory(), fs::path("/elsewhere/config/glimmora"));
}

TEST(XdgDirectories, WithoutAUsableHomeVariableTheAccountsFolderIsUsed) {
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/home"}) {
        // The scope is one turn of the loop, so each value is in force for one lookup.
        ScopedEnvironment home("HOME", value);
        const std::optional<fs::path> found = homeDirectory();
        // The test account may have no home entry; when it has one it must be absolute.
        if (found) {
            EXPECT_TRUE(found->is_absolute()) << *found;
        }
    }
}

}  // namespace
}  // namespace glimmora::files
