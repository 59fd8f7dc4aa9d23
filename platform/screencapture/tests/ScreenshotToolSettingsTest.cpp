/*
 * Tests the default screenshot folder and the stored settings with HOME and XDG_CONFIG_HOME
 * pointed into temporary folders. Each folder case builds a small home and config tree, switches
 * the environment to it, and compares the chosen folder with the expected one. The store tests
 * check that values keep their type, where the file lies, and that a second opening reads back
 * what the first one wrote.
 */
#include "platform/screencapture/ScreenshotToolSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "testsupport/ScopedDefault.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TestSupport.h"

namespace glimmora::screencapture {
namespace {

namespace fs = std::filesystem;
using defaults::Value;
using testsupport::TempDir;

// Points HOME and XDG_CONFIG_HOME (unset without one) into a temporary folder for one test,
// and back after.
struct HomeAndConfig {
    // An absent configHome is passed on as a null pointer, which stands for an unset variable.
    HomeAndConfig(const fs::path& home, const std::optional<fs::path>& configHome)
        : home_("HOME", home.c_str()), configHome_("XDG_CONFIG_HOME", configHome ? configHome->c_str() : nullptr) {}
    testsupport::ScopedEnvironment home_;
    testsupport::ScopedEnvironment configHome_;
};

// One row of the table below: the folders to make, the user-dirs.dirs text, and the folder that
// must be chosen.
struct FolderCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::vector<std::string> folders;        // made under home
    std::optional<std::string> userDirs;     // contents of user-dirs.dirs ("@" stands for home)
    std::string expected;                    // under home
};

class DefaultScreenshotFolder : public ::testing::TestWithParam<FolderCase> {};

// The one test body behind the table; it runs once for each row, with a fresh temporary folder
// each time.
TEST_P(DefaultScreenshotFolder, PrefersScreenshotsThenPicturesThenDesktop) {
    const FolderCase& c = GetParam();
    TempDir dir;
    fs::path home = dir.path() / "home";
    fs::path config = dir.path() / "config";
    fs::create_directories(home);
    fs::create_directories(config);
    for (const std::string& folder : c.folders) fs::create_directories(home / folder);
    // Without userDirs no file is written, which covers a desktop that has no user-dirs.dirs.
    if (c.userDirs) {
        std::string text = *c.userDirs;
        // Needed because an absolute path cannot be written in the table: the temporary folder is
        // known only at run time. The search starts from the front each time, so the home path
        // must hold no "@" itself.
        for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, home.string());
        // The temporary stream closes at the end of the statement, so the whole text is on disk
        // before it is read.
        std::ofstream(config / "user-dirs.dirs") << text;
    }
    HomeAndConfig environment(home, config);
    EXPECT_EQ(defaultScreenshotFolder(), (home.string() + "/" + c.expected));
}

// The rows go from no configuration to configured folders and then to lines the parser must skip.
// In "configuredButMissing" the existing Pictures folder is not used, because the configured
// Bilder replaces it and, being absent, leads to Desktop. In "configuredAsHome" the pictures
// folder is home itself, so its Screenshots folder is chosen.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultScreenshotFolder,
    ::testing::Values(
        FolderCase{"screenshotsInPictures", {"Pictures/Screenshots", "Desktop"}, std::nullopt, "Pictures/Screenshots"},
        FolderCase{"picturesOnly", {"Pictures", "Desktop"}, std::nullopt, "Pictures"},
        FolderCase{"desktopWhenNoPictures", {"Desktop"}, std::nullopt, "Desktop"},
        FolderCase{"desktopEvenWhenMissing", {}, std::nullopt, "Desktop"},
        FolderCase{"configuredRelativeToHome",
                   {"Pictures/Screenshots", "Bilder/Screenshots"},
                   "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                   "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
                   "Bilder/Screenshots"},
        FolderCase{"configuredWithoutScreenshots", {"Bilder"}, "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "Bilder"},
        FolderCase{"configuredButMissing", {"Pictures"}, "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "Desktop"},
        FolderCase{"configuredAbsolute", {"elsewhere/Images"}, "XDG_PICTURES_DIR=\"@/elsewhere/Images\"\n",
                   "elsewhere/Images"},
        FolderCase{"configuredAsHome", {"Screenshots"}, "XDG_PICTURES_DIR=\"$HOME/\"\n", "Screenshots"},
        FolderCase{"commentedOutIsIgnored", {"Pictures"}, "#XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "Pictures"},
        FolderCase{"lastAssignmentWins", {"A", "B"},
                   "XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", "B"},
        FolderCase{"unquotedIsIgnored", {"Pictures", "Bilder"}, "XDG_PICTURES_DIR=$HOME/Bilder\n", "Pictures"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DefaultScreenshotFolder, FileNamedScreenshotsIsNoFolder) {
    TempDir dir;
    fs::create_directories(dir.path() / "Pictures");
    // A plain file with the right name must not pass the folder check, so the choice falls back to
    // Pictures.
    std::ofstream(dir.path() / "Pictures" / "Screenshots") << "not a folder";
    // The config folder is never made, so there is no user-dirs.dirs and Pictures under home is
    // used.
    HomeAndConfig environment(dir.path(), dir.path() / "config");
    EXPECT_EQ(defaultScreenshotFolder(), (dir.path() / "Pictures").string());
}

TEST(StoredScreenshotToolSettings, KeepsEachValueWithItsType) {
    auto settings = StoredScreenshotToolSettings::inMemory();
    EXPECT_FALSE(settings->value(kLocationKey));
    EXPECT_FALSE(settings->value(kShowThumbnailKey));

    settings->setValue(kLocationKey, Value::text("/home/u/Shots"));
    settings->setValue(kShowThumbnailKey, Value::boolean(false));
    // Read with the literal name and not the constant, so a changed key, which would lose values
    // already stored, fails here.
    EXPECT_EQ(settings->value("location"), Value::text("/home/u/Shots"));
    EXPECT_EQ(settings->value("show-thumbnail"), Value::boolean(false));

    // Whatever type was stored comes back as it was; deciding what counts is the caller's.
    settings->setValue(kShowThumbnailKey, Value::integer(1));
    EXPECT_EQ(settings->value(kShowThumbnailKey), Value::integer(1));
}

TEST(StoredScreenshotToolSettings, DefaultStoreIsAFileOfItsOwnInTheConfigFolder) {
    TempDir dir;
    // Neither folder is made by the test, so the store has to create the config path when it
    // writes.
    HomeAndConfig environment(dir.path() / "home", dir.path() / "config");
    fs::path expected = dir.path() / "config" / "glimmora" / "com.apple.screencapture.json";
    EXPECT_EQ(screenshotToolSettingsFilePath(), expected.string());

    // The store is a temporary dropped at the end of this statement, so the value must be on disk
    // by then; the check further down opens the settings anew to read it.
    StoredScreenshotToolSettings::openDefault()->setValue(kLocationKey, Value::text("/tmp/shots"));
    EXPECT_TRUE(fs::exists(expected));
    EXPECT_EQ(StoredScreenshotToolSettings::openDefault()->value(kLocationKey), Value::text("/tmp/shots"));
    // Not in the application's own defaults.
    EXPECT_FALSE(fs::exists(dir.path() / "config" / "glimmora" / "defaults.json"));
}

TEST(StoredScreenshotToolSettings, ConfigFolderFallsBackToHome) {
    TempDir dir;
    // With XDG_CONFIG_HOME unset the path has to come from HOME plus ".config".
    HomeAndConfig environment(dir.path(), std::nullopt);
    EXPECT_EQ(screenshotToolSettingsFilePath(),
              (dir.path() / ".config" / "glimmora" / "com.apple.screencapture.json").string());
}

TEST(ScreenshotToolSettings, SharedIsReplaceable) {
    auto replacement = StoredScreenshotToolSettings::inMemory();
    // Puts the replacement in place for the length of this test.
    testsupport::ScopedDefault<&ScreenshotToolSettings::setShared> shared{replacement};
    // Written through shared() and read from the replacement itself, which shows that both are the
    // same object.
    ScreenshotToolSettings::shared()->setValue(kShowThumbnailKey, Value::boolean(true));
    EXPECT_EQ(replacement->value(kShowThumbnailKey), Value::boolean(true));
    EXPECT_EQ(ScreenshotToolSettings::shared(), replacement);
}

}  // namespace
}  // namespace glimmora::screencapture
