/*
 * Checks which services are offered for a list of files or for a piece of text, and the exact
 * argument vectors those services would run. The fixture builds a temporary tree with one
 * application entry and one executable named xdg-email, then points the environment at it, so what
 * the machine has installed does not affect the results. Services are listed and their arguments
 * built, but no program is started.
 */
#include "platform/sharing/DesktopSharingServicesProvider.h"
#include "platform/sharing/TextSharingService.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TestSupport.h"

namespace glimmora::sharing {
namespace {

using testsupport::ScopedEnvironment;

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

class DesktopSharingServicesProviderTest : public ::testing::Test {
protected:
    DesktopSharingServicesProviderTest()
        : dataHome_("XDG_DATA_HOME", (root_.path() / "share").c_str()),
          dataDirs_("XDG_DATA_DIRS", (root_.path() / "none").c_str()),
          configHome_("XDG_CONFIG_HOME", (root_.path() / "config").c_str()),
          configDirs_("XDG_CONFIG_DIRS", (root_.path() / "none").c_str()),
          desktop_("XDG_CURRENT_DESKTOP", nullptr),
          lang_("LANG", "C"),
          path_("PATH", (root_.path() / "bin").c_str()) {
        // The "none" directory named in the variables above is not created, so system-wide entries
        // and settings add nothing to the lists.
        fs::create_directories(root_.path() / "share/applications");
        std::ofstream(root_.path() / "share/applications/viewer.desktop")
            << "[Desktop Entry]\nType=Application\nName=Viewer\nIcon=viewer\nExec=viewer %u\nMimeType=image/png;\n";
        fs::create_directories(root_.path() / "bin");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // its mode changes. A new file has no execute bit; without owner_all a search for an
        // executable would pass it over.
        std::ofstream(root_.path() / "bin/xdg-email") << "#!/bin/false\n";
        fs::permissions(root_.path() / "bin/xdg-email", fs::perms::owner_all);
    }

    static std::vector<std::string> ids(const SharingServices& services) {
        std::vector<std::string> out;
        for (const SharingService& s : services) out.push_back(s.id);
        return out;
    }

    // Declared first because the overrides below build their values from root_.path(). Members are
    // destroyed in reverse order, so the directory also outlives them.
    testsupport::TempDir root_;
    ScopedEnvironment dataHome_, dataDirs_, configHome_, configDirs_, desktop_, lang_, path_;
    DesktopSharingServicesProvider provider_;
};

TEST_F(DesktopSharingServicesProviderTest, ApplicationsForTheTypeThenEmail) {
    const SharingServices services = provider_.sharingServicesForItems({"/shots/s 1.png"});
    EXPECT_EQ(ids(services), (Args{"viewer.desktop", "email"}));
    // The %u of the Exec line is filled with a file URL, so the space in "s 1.png" arrives as %20.
    EXPECT_EQ(services[0].arguments("/shots/s 1.png"), (Args{"viewer", "file:///shots/s%201.png"}));
}

TEST_F(DesktopSharingServicesProviderTest, AFileOfAnotherTypeCanStillBeMailed) {
    EXPECT_EQ(ids(provider_.sharingServicesForItems({"/shots/s.pdf"})), (Args{"email"}));
}

TEST_F(DesktopSharingServicesProviderTest, WithoutXdgEmailThereIsNoEmail) {
    // Overrides the fixture's PATH for the rest of this test; the application entry is found
    // through XDG_DATA_HOME and stays listed.
    ScopedEnvironment path("PATH", "/nonexistent");
    EXPECT_EQ(ids(provider_.sharingServicesForItems({"/shots/s.png"})), (Args{"viewer.desktop"}));
}

TEST_F(DesktopSharingServicesProviderTest, ServicesShareExactlyOneFile) {
    EXPECT_TRUE(provider_.sharingServicesForItems({}).empty());
    EXPECT_TRUE(provider_.sharingServicesForItems({"/a.png", "/b.png"}).empty());
    EXPECT_EQ(ids(provider_.sharingServicesForItems({"relative/a.png"})), (Args{"viewer.desktop", "email"}));
}

TEST_F(DesktopSharingServicesProviderTest, TextIsSharedByEmailWhenXdgEmailIsInstalled) {
    const std::vector<TextSharingService> services = textSharingServices();
    ASSERT_EQ(services.size(), 1u);
    EXPECT_EQ(services[0].id, "email");
    EXPECT_EQ(services[0].title, "Email");
    // The program is the full path found through PATH, and the percent sign reaches the body
    // unescaped.
    EXPECT_EQ(services[0].arguments("50% off"), (Args{(root_.path() / "bin/xdg-email").string(), "--body", "50% off"}));

    ScopedEnvironment path("PATH", "/nonexistent");
    EXPECT_TRUE(textSharingServices().empty());
}

}  // namespace
}  // namespace glimmora::sharing
