/*
 * Checks how applications are found for a file type, using small .desktop files and mimeapps.list
 * files written to a temporary directory. The fixture points the XDG variables at that directory,
 * so each lookup reads the test's own user and system trees. Tests then change one list or
 * variable and compare the resulting ids, where order matters as much as content. The later tests
 * need no fixture: they cover the XDG defaults, the type chosen from a file name, and the mail
 * service found on PATH.
 */
#include "platform/sharing/ApplicationsForFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TestSupport.h"

namespace glimmora::sharing {
namespace {

using testsupport::ScopedEnvironment;

namespace fs = std::filesystem;
using Ids = std::vector<std::string>;

// Replaces a file that already exists, which lets a test overwrite a list written by the fixture.
// The temporary stream closes at the end of its statement, so the text is written out before the
// caller goes on to a lookup.
void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// For "UserViewer" this gives the name "UserViewer", the German name "UserViewer (de)", the icon
// "UserViewer-icon" and the command "UserViewer %f". extra lands after the last key, so it must
// consist of whole lines.
std::string app(const std::string& name, const std::string& mimeTypes, const std::string& extra = {}) {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nName[de]=" + name + " (de)\nIcon=" + name +
           "-icon\nExec=" + name + " %f\nMimeType=" + mimeTypes + "\n" + extra;
}

// A user's and a system's XDG tree, made the process's XDG locations for the test.
class ApplicationsForFileTest : public ::testing::Test {
protected:
    // LC_ALL and LC_MESSAGES take precedence over LANG, so both are cleared to let LANG alone
    // decide which Name is read. A test can then switch language by overriding LANG only.
    ApplicationsForFileTest()
        : dataHome_("XDG_DATA_HOME", (root_.path() / "home/share").c_str()),
          dataDirs_("XDG_DATA_DIRS", (root_.path() / "system/share").c_str()),
          configHome_("XDG_CONFIG_HOME", (root_.path() / "home/config").c_str()),
          configDirs_("XDG_CONFIG_DIRS", (root_.path() / "system/config").c_str()),
          desktop_("XDG_CURRENT_DESKTOP", "TestDE"),
          lcAll_("LC_ALL", nullptr),
          lcMessages_("LC_MESSAGES", nullptr),
          lang_("LANG", "C") {
        const fs::path user = root_.path() / "home/share/applications";
        const fs::path system = root_.path() / "system/share/applications";
        write(user / "user-viewer.desktop", app("UserViewer", "image/png;"));
        // The subfolder becomes part of the id, so lookups know this file as
        // "vendor-editor.desktop".
        write(user / "vendor/editor.desktop", app("Editor", "image/png;image/gif;"));
        // Shares its id with the valid system entry below. The user's tree is more important, so
        // Hidden=true here removes the application altogether instead of uncovering the system's
        // copy.
        write(user / "masked.desktop", "[Desktop Entry]\nType=Application\nName=Masked\nExec=masked %f\nHidden=true\n");
        write(system / "masked.desktop", app("Masked", "image/png;"));
        write(system / "system-viewer.desktop", app("SystemViewer", "image/png;image/jpeg;"));
        // Declares only text/plain, so it can reach image/png solely through the lists below.
        write(system / "added-only.desktop", app("AddedOnly", "text/plain;"));
        write(system / "removed.desktop", app("Removed", "image/png;"));
        // From here to link.desktop each entry claims image/png but has one reason to be left out:
        // NoDisplay, Terminal, a TryExec program that does not exist, the wrong desktop by either
        // key, an Exec with an open quote, or a Type other than Application.
        write(system / "hidden-menu.desktop", app("HiddenMenu", "image/png;", "NoDisplay=true\n"));
        write(system / "terminal.desktop", app("Terminal", "image/png;", "Terminal=true\n"));
        write(system / "missing-tryexec.desktop", app("MissingTry", "image/png;", "TryExec=/nonexistent/program\n"));
        write(system / "elsewhere.desktop", app("Elsewhere", "image/png;", "OnlyShowIn=OtherDE;\n"));
        write(system / "not-here.desktop", app("NotHere", "image/png;", "NotShowIn=TestDE;\n"));
        write(system / "bad-exec.desktop",
              "[Desktop Entry]\nType=Application\nName=Bad\nExec=bad \"open %f\nMimeType=image/png;\n");
        write(system / "link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nURL=x\nMimeType=image/png;\n");
        write(system / "pdf-reader.desktop", app("PdfReader", "application/pdf;"));
        // The default is the first usable candidate: not-installed.desktop has no file and
        // removed.desktop is taken away below, so added-only.desktop wins.
        write(root_.path() / "home/config/mimeapps.list",
              "[Default Applications]\n"
              "image/png=not-installed.desktop;removed.desktop;added-only.desktop;\n"
              "[Added Associations]\n"
              "image/png=added-only.desktop;\n"
              "[Removed Associations]\n"
              "image/png=removed.desktop;\n");
        // For image/png this default loses to the user's list, and system-viewer.desktop keeps its
        // ordinary place. For image/jpeg the user's list says nothing, so this one applies.
        write(root_.path() / "system/config/mimeapps.list",
              "[Default Applications]\nimage/png=system-viewer.desktop\nimage/jpeg=system-viewer.desktop\n");
    }

    fs::path path(const std::string& relative) const { return root_.path() / relative; }

    // Must stay the first member: the guards below build their values from its path, and on
    // destruction they go before the directory does.
    testsupport::TempDir root_;
    ScopedEnvironment dataHome_, dataDirs_, configHome_, configDirs_, desktop_, lcAll_, lcMessages_, lang_;
};

// For image/png the default comes first and is not repeated for its added association. The user's
// two entries follow, then the system's one usable entry.
TEST_F(ApplicationsForFileTest, DefaultFirstThenAssociationsWithoutUnusableOrRemovedEntries) {
    EXPECT_EQ(applicationIdsForMimeType("image/png", XdgLocations::fromEnvironment()),
              (Ids{"added-only.desktop", "user-viewer.desktop", "vendor-editor.desktop", "system-viewer.desktop"}));
    EXPECT_EQ(applicationIdsForMimeType("image/jpeg", XdgLocations::fromEnvironment()), (Ids{"system-viewer.desktop"}));
    EXPECT_EQ(applicationIdsForMimeType("image/gif", XdgLocations::fromEnvironment()), (Ids{"vendor-editor.desktop"}));
    EXPECT_EQ(applicationIdsForMimeType("application/pdf", XdgLocations::fromEnvironment()), (Ids{"pdf-reader.desktop"}));
    EXPECT_TRUE(applicationIdsForMimeType("image/webp", XdgLocations::fromEnvironment()).empty());
}

TEST_F(ApplicationsForFileTest, TheDesktopsOwnListComesBeforeTheGeneralOne) {
    // The desktop name is lowercased in the file name, so "TestDE" reads testde-mimeapps.list. The
    // general list still counts after it, which keeps added-only.desktop second.
    write(path("home/config/testde-mimeapps.list"), "[Default Applications]\nimage/png=user-viewer.desktop\n");
    EXPECT_EQ(applicationIdsForMimeType("image/png", XdgLocations::fromEnvironment()),
              (Ids{"user-viewer.desktop", "added-only.desktop", "vendor-editor.desktop", "system-viewer.desktop"}));
}

TEST_F(ApplicationsForFileTest, AnOlderDefaultsListStillNamesTheDefault) {
    // Deleting the lists also deletes their associations: added-only.desktop loses its link to
    // image/png, and removed.desktop comes back because nothing removes it any more.
    fs::remove(path("home/config/mimeapps.list"));
    fs::remove(path("system/config/mimeapps.list"));
    write(path("system/share/applications/defaults.list"), "[Default Applications]\nimage/png=system-viewer.desktop\n");
    EXPECT_EQ(applicationIdsForMimeType("image/png", XdgLocations::fromEnvironment()),
              (Ids{"system-viewer.desktop", "user-viewer.desktop", "vendor-editor.desktop", "removed.desktop"}));
}

TEST_F(ApplicationsForFileTest, ARemovalInAMoreImportantListBeatsAnAdditionInALesserOne) {
    // Only the system's list is replaced. The user's list still removes removed.desktop, and that
    // outweighs both this addition and the entry's own MimeType.
    write(path("system/config/mimeapps.list"), "[Added Associations]\nimage/png=removed.desktop;\n");
    const Ids ids = applicationIdsForMimeType("image/png", XdgLocations::fromEnvironment());
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "removed.desktop"), 0);
}

TEST_F(ApplicationsForFileTest, ServicesCarryTheLocalizedNameIconAndArguments) {
    ScopedEnvironment lang("LANG", "de_DE.UTF-8");
    // The test creates no such file, so the type comes from the name, and ".PNG" counts as
    // image/png. The four services are those of the first test, with user-viewer.desktop second
    // after the default.
    const SharingServices services = applicationsForFile("/shots/Bild 1.PNG", XdgLocations::fromEnvironment());
    ASSERT_EQ(services.size(), 4u);
    EXPECT_EQ(services[1].id, "user-viewer.desktop");
    EXPECT_EQ(services[1].title, "UserViewer (de)");
    EXPECT_EQ(services[1].iconName, "UserViewer-icon");
    ASSERT_TRUE(services[1].arguments);
    EXPECT_EQ(services[1].arguments("/shots/Bild 1.PNG"), (Ids{"UserViewer", "/shots/Bild 1.PNG"}));
    // No type is known for .txt, so not even added-only.desktop with its text/plain is offered.
    EXPECT_TRUE(applicationsForFile("/shots/notes.txt", XdgLocations::fromEnvironment()).empty());
}

// A lookup by id applies the same exclusions as a lookup by type: the hidden user file blocks the
// system's masked.desktop, and an entry that needs a terminal is refused.
TEST_F(ApplicationsForFileTest, FindsAnApplicationByIdInTheMostImportantDirectory) {
    const auto viewer = findApplication("vendor-editor.desktop", XdgLocations::fromEnvironment());
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->name, "Editor");
    EXPECT_FALSE(findApplication("masked.desktop", XdgLocations::fromEnvironment()));
    EXPECT_FALSE(findApplication("terminal.desktop", XdgLocations::fromEnvironment()));
    EXPECT_FALSE(findApplication("nothing.desktop", XdgLocations::fromEnvironment()));
}

TEST(XdgLocationsTest, DefaultsWhenTheVariablesAreUnsetAndRelativeEntriesAreIgnored) {
    ScopedEnvironment home("HOME", "/home/tester");
    ScopedEnvironment dataHome("XDG_DATA_HOME", nullptr);
    // Only the absolute part survives, leaving /opt/share. The relative XDG_CONFIG_HOME below
    // counts as unset and falls back to .config under HOME.
    ScopedEnvironment dataDirs("XDG_DATA_DIRS", "relative/share:/opt/share");
    ScopedEnvironment configHome("XDG_CONFIG_HOME", "relative");
    ScopedEnvironment configDirs("XDG_CONFIG_DIRS", nullptr);
    ScopedEnvironment desktop("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    const XdgLocations locations = XdgLocations::fromEnvironment();
    EXPECT_EQ(locations.dataHome, "/home/tester/.local/share");
    EXPECT_EQ(locations.dataDirs, (std::vector<fs::path>{"/opt/share"}));
    EXPECT_EQ(locations.configHome, "/home/tester/.config");
    EXPECT_EQ(locations.configDirs, (std::vector<fs::path>{"/etc/xdg"}));
    EXPECT_EQ(locations.currentDesktops, (Ids{"ubuntu", "GNOME"}));

    ScopedEnvironment noDirs("XDG_DATA_DIRS", nullptr);
    // Paths compare element by element, so the trailing slashes are part of what is expected.
    EXPECT_EQ(XdgLocations::fromEnvironment().dataDirs, (std::vector<fs::path>{"/usr/local/share/", "/usr/share/"}));
}

TEST(MimeTypeForFileTest, KnowsTheTypesOfAWatchedFolder) {
    // Only the last extension counts, in either case: "s.png.txt" has no known type, and neither
    // has "png", which is a bare name without an extension.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"/a/s.png", "image/png"},  {"/a/s.PNG", "image/png"},        {"/a/s.jpg", "image/jpeg"},
        {"/a/s.JPEG", "image/jpeg"}, {"/a/s.gif", "image/gif"},       {"/a/s.pdf", "application/pdf"},
        {"/a/s.txt", ""},            {"/a/png", ""},                  {"/a/s.png.txt", ""},
    };
    for (const auto& [file, type] : cases) EXPECT_EQ(mimeTypeForFile(file), type) << file;
}

TEST(EmailServiceTest, AttachesTheFileThroughXdgEmailWhenItIsInstalled) {
    testsupport::TempDir bin;
    const fs::path program = bin.path() / "xdg-email";
    write(program, "#!/bin/false\n");
    // A newly written file has no execute permission, so it is added here to make the script pass
    // for an installed program. The script itself is never run.
    fs::permissions(program, fs::perms::owner_all);
    {
        // The first directory does not exist, so the search has to carry on to the second.
        ScopedEnvironment path("PATH", ("/nonexistent:" + bin.path().string()).c_str());
        const auto email = emailService();
        ASSERT_TRUE(email);
        EXPECT_EQ(email->id, "email");
        EXPECT_EQ(email->title, "Email");
        EXPECT_EQ(email->arguments("/shots/a b.png"), (Ids{program.string(), "--attach", "/shots/a b.png"}));
    }
    {
        ScopedEnvironment path("PATH", "/nonexistent");
        EXPECT_FALSE(emailService());
    }
}

}  // namespace
}  // namespace glimmora::sharing
