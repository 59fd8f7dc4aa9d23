/*
 * Tests how the screenshot folder is chosen, written and parsed. The order of sources is checked
 * with an in-memory store and a fake tool, so the person's own settings are not touched. The
 * GSettings class runs against a schema compiled into a temporary folder, with values kept in
 * memory. The test of the shared instances puts both back afterwards, since they outlive it.
 */
#include "platform/screencapture/ScreenshotLocation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "platform/screencapture/FakeScreenshotToolFolder.h"
#include "platform/screencapture/ScreenshotToolFolder.h"
#include "platform/screencapture/ScreenshotToolSettings.h"
#include "testsupport/TestSupport.h"

namespace glimmora::screencapture {
namespace {

using defaults::Value;
using testsupport::TempDir;

TEST(ScreenshotToolFolderSetting, ReadsPathsTildesAndFileUrisOnly) {
    struct Case {
        std::string text;
        std::optional<std::string> folder;
    };
    const Case cases[] = {
        {"", std::nullopt},
        {"/srv/shots", "/srv/shots"},
        {"~", "/home/a"},
        {"~/Pictures/Shots", "/home/a/Pictures/Shots"},
        {"file:///srv/My%20Shots", "/srv/My Shots"},
        {"file:///srv/50%25", "/srv/50%"},
        {"file://otherhost/srv", std::nullopt},
        {"smb://server/share", std::nullopt},
        {"Pictures", std::nullopt},
        {"~someone/Pictures", std::nullopt},
    };
    for (const Case& c : cases) {
        // The raw text is added to the message so that a failure shows which row it came from.
        EXPECT_EQ(GnomeScreenshotFolder::folderFromSetting(c.text, "/home/a"), c.folder) << c.text;
    }
}

TEST(ScreenshotLocation, TheToolsSettingThenTheStandInStoreThenTheDefault) {
    auto store = StoredScreenshotToolSettings::inMemory();
    // The fake starts with a setting but no value, so folder() is absent and the choice moves on
    // to the store, which is still empty too.
    FakeScreenshotToolFolder tool;

    ScreenshotLocation location = readScreenshotLocation(*store, &tool);
    EXPECT_EQ(location.origin, LocationOrigin::fallback);
    EXPECT_EQ(location.path, defaultScreenshotFolder());
    EXPECT_FALSE(location.isKnownSaveLocation());

    store->setValue(kLocationKey, Value::text("/srv/looked-at"));
    location = readScreenshotLocation(*store, &tool);
    EXPECT_EQ(location, (ScreenshotLocation{"/srv/looked-at", LocationOrigin::standInStore}));
    EXPECT_FALSE(location.isKnownSaveLocation());

    // The store still holds "/srv/looked-at", so this shows that the tool's folder wins over a
    // stored one.
    tool.value = "/srv/saved";
    location = readScreenshotLocation(*store, &tool);
    EXPECT_EQ(location, (ScreenshotLocation{"/srv/saved", LocationOrigin::screenshotTool}));
    EXPECT_TRUE(location.isKnownSaveLocation());

    // Without a tool, or with a tool whose setting is gone, the store speaks.
    EXPECT_EQ(readScreenshotLocation(*store, nullptr).origin, LocationOrigin::standInStore);
    // The fake's value is still "/srv/saved"; only the missing setting hides it.
    tool.hasSetting = false;
    EXPECT_EQ(readScreenshotLocation(*store, &tool).origin, LocationOrigin::standInStore);
}

TEST(ScreenshotLocation, StoredValuesOfAnotherTypeOrEmptyCountAsUnset) {
    auto store = StoredScreenshotToolSettings::inMemory();
    // The boolean and the integer have no text, and the empty text is refused by its own check;
    // with no tool, all three must reach the fallback.
    for (const Value& value : {Value::boolean(true), Value::text(""), Value::integer(3)}) {
        store->setValue(kLocationKey, value);
        EXPECT_EQ(readScreenshotLocation(*store, nullptr).origin, LocationOrigin::fallback);
    }
}

TEST(ScreenshotLocation, WritingStoresItInBothPlacesAndSaysWhetherTheToolTookIt) {
    auto store = StoredScreenshotToolSettings::inMemory();
    FakeScreenshotToolFolder tool;
    EXPECT_TRUE(writeScreenshotLocation(*store, &tool, "/srv/new"));
    EXPECT_EQ(tool.writes, std::vector<std::string>{"/srv/new"});
    ASSERT_TRUE(store->value(kLocationKey));
    EXPECT_EQ(*store->value(kLocationKey)->asText(), "/srv/new");
    // The write reached the tool, so the next read takes the folder from there and not from the
    // copy in the store.
    EXPECT_TRUE(readScreenshotLocation(*store, &tool).isKnownSaveLocation());

    FakeScreenshotToolFolder noTool;
    noTool.hasSetting = false;
    // False only means that the tool did not take the path; the read below still finds it in the
    // store.
    EXPECT_FALSE(writeScreenshotLocation(*store, &noTool, "/srv/other"));
    EXPECT_TRUE(noTool.writes.empty());
    EXPECT_EQ(readScreenshotLocation(*store, &noTool), (ScreenshotLocation{"/srv/other", LocationOrigin::standInStore}));
    // A null tool gives the same outcome as one without a setting: the store alone is changed.
    EXPECT_FALSE(writeScreenshotLocation(*store, nullptr, "/srv/third"));
    EXPECT_EQ(*store->value(kLocationKey)->asText(), "/srv/third");
}

TEST(ScreenshotLocation, TheSharedOnesAreReplaceable) {
    auto store = StoredScreenshotToolSettings::inMemory();
    auto tool = std::make_shared<FakeScreenshotToolFolder>();
    ScreenshotToolSettings::setShared(store);
    ScreenshotToolFolder::setShared(tool);
    // Returns true only if the call went through the fake tool set above.
    EXPECT_TRUE(setCurrentScreenshotLocation("/srv/shared"));
    EXPECT_EQ(currentScreenshotLocation(), (ScreenshotLocation{"/srv/shared", LocationOrigin::screenshotTool}));
    // Clears the process-wide instances so that later tests do not see these; the checks above are
    // EXPECT ones, which do not return early and skip this.
    ScreenshotToolSettings::setShared(nullptr);
    ScreenshotToolFolder::setShared(nullptr);
}

// A compiled schema of our own with the one key, in a temporary folder.
class GnomeScreenshotFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The stream is a temporary that closes at the end of this statement, so the schema is
        // fully on disk before the compiler runs.
        std::ofstream(dir.path() / "org.gnome.gnome-screenshot.gschema.xml") <<
            R"(<schemalist>
  <schema id="org.gnome.gnome-screenshot" path="/org/gnome/gnome-screenshot/">
    <key name="auto-save-directory" type="s"><default>''</default></key>
  </schema>
</schemalist>
)";
        const std::string command = "glib-compile-schemas '" + dir.path().string() + "'";
        // A failed assertion in SetUp keeps the test body from running, so a missing
        // glib-compile-schemas is reported here.
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    TempDir dir;
};

TEST_F(GnomeScreenshotFolderTest, ReadsAndWritesTheKeyWhenTheSchemaIsInstalled) {
    // The options are the schema folder and memoryBackend, which keeps the write below out of the
    // person's dconf settings.
    GnomeScreenshotFolder folder({dir.path().string(), true});
    ASSERT_TRUE(folder.exists());
    EXPECT_EQ(folder.folder(), std::nullopt);  // the empty default: the tool's own choice
    EXPECT_TRUE(folder.setFolder("/srv/shots"));
    EXPECT_EQ(folder.folder(), "/srv/shots");
    // A relative path is refused before GSettings is called, so the earlier value stays.
    EXPECT_FALSE(folder.setFolder("relative/path"));
    EXPECT_EQ(folder.folder(), "/srv/shots");
}

TEST_F(GnomeScreenshotFolderTest, WithoutTheSchemaThereIsNoSetting) {
    TempDir empty;
    // A folder without compiled schemas gives no schema source, so the constructor returns early
    // and the three methods answer as for a missing setting.
    GnomeScreenshotFolder folder({empty.path().string(), true});
    EXPECT_FALSE(folder.exists());
    EXPECT_EQ(folder.folder(), std::nullopt);
    EXPECT_FALSE(folder.setFolder("/srv/shots"));
}

}  // namespace
}  // namespace glimmora::screencapture
