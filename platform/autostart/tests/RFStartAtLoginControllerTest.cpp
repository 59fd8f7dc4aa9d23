/*
 * Exercises the login switch against real files in a temporary folder and a store in memory,
 * checking after each change that the entry and the key agree, or that a failed change left the
 * key alone. Failures are provoked by putting the wrong kind of file system object in the way. The
 * last two tests use the shared instance instead, the final one with the environment and the
 * standard store replaced for a while.
 */
#include "platform/autostart/RFStartAtLoginController.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/autostart/AutostartEntry.h"
#include "testsupport/ScopedDefault.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TestSupport.h"

namespace glimmora::autostart {
namespace {

namespace fs = std::filesystem;
using defaults::UserDefaults;

// A file that cannot be opened reads as an empty string, so a missing entry shows up as a failed
// search in the caller.
std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

class RFStartAtLoginControllerTest : public ::testing::Test {
protected:
    testsupport::TempDir temp;
    std::shared_ptr<UserDefaults> store = UserDefaults::inMemory();
    // Members are initialized in declaration order, so temp has to come before config, and the
    // controller after everything it is given. The folder itself is not created here, which leaves
    // that to enabling.
    fs::path config = temp.path() / "config";
    // The space and the dollar sign make the path depend on correct quoting.
    const fs::path executable = "/opt/Glimmora $1/bin/glimmora";
    RFStartAtLoginController controller{store, config, executable};
};

TEST_F(RFStartAtLoginControllerTest, EnableWritesTheEntryAndTheKey) {
    controller.enableStartAtLogin();

    const fs::path entry = config / "autostart" / "glimmora.desktop";
    EXPECT_EQ(controller.entryPath(), entry);
    ASSERT_TRUE(fs::is_regular_file(entry));
    // Once the C++ literal is read, two backslashes stand before $1: quoting adds one and the
    // value escapes double it.
    EXPECT_NE(readFile(entry).find("\nExec=\"/opt/Glimmora \\\\$1/bin/glimmora\"\n"), std::string::npos)
        << readFile(entry);
    EXPECT_TRUE(store->boolForKey("LaunchAtLoginKey"));
    EXPECT_TRUE(controller.hasStartAtLogin());
    // Nothing but the entry is left in the folder (no temporary file).
    EXPECT_EQ(std::distance(fs::directory_iterator(config / "autostart"), fs::directory_iterator()), 1);
}

TEST_F(RFStartAtLoginControllerTest, EnableTwiceReplacesTheEntry) {
    controller.enableStartAtLogin();
    // The second call finds the entry already in place and has to write over it without failing.
    controller.enableStartAtLogin();
    EXPECT_TRUE(fs::is_regular_file(controller.entryPath()));
    EXPECT_TRUE(controller.hasStartAtLogin());
}

TEST_F(RFStartAtLoginControllerTest, DisableRemovesTheEntryAndClearsTheKey) {
    controller.enableStartAtLogin();
    controller.disableStartAtLogin();

    EXPECT_FALSE(fs::exists(controller.entryPath()));
    // boolForKey is false for an absent key too, so this check is what proves that false was
    // really stored.
    ASSERT_TRUE(store->objectForKey("LaunchAtLoginKey").has_value());
    EXPECT_FALSE(store->boolForKey("LaunchAtLoginKey"));
    EXPECT_FALSE(controller.hasStartAtLogin());
}

TEST_F(RFStartAtLoginControllerTest, DisableWithoutAnEntrySucceeds) {
    // Starting from true shows that the key is cleared even though there is no file to remove.
    store->setBool("LaunchAtLoginKey", true);
    controller.disableStartAtLogin();
    ASSERT_TRUE(store->objectForKey("LaunchAtLoginKey").has_value());
    EXPECT_FALSE(controller.hasStartAtLogin());
}

TEST_F(RFStartAtLoginControllerTest, EnableFailureLeavesTheKeyUnchanged) {
    // A regular file where the config folder should be means autostart/ cannot be created below
    // it, so the write must fail.
    std::ofstream(config) << "not a folder";

    controller.enableStartAtLogin();
    // A failed enable must not store even a false.
    EXPECT_FALSE(store->objectForKey("LaunchAtLoginKey").has_value());
    EXPECT_FALSE(controller.hasStartAtLogin());

    // The same failure again, now over a key that is already present.
    store->setBool("LaunchAtLoginKey", false);
    controller.enableStartAtLogin();
    EXPECT_FALSE(controller.hasStartAtLogin());
    EXPECT_TRUE(fs::is_regular_file(config));
}

TEST_F(RFStartAtLoginControllerTest, DisableFailureLeavesTheKeyUnchanged) {
    controller.enableStartAtLogin();
    // Something that cannot be removed as a file stands where the entry goes.
    fs::remove(controller.entryPath());
    // The child matters: fs::remove deletes an empty folder, but fails on one with contents, and
    // that error is not among those the controller lets pass.
    fs::create_directories(controller.entryPath() / "child");

    controller.disableStartAtLogin();
    EXPECT_TRUE(controller.hasStartAtLogin());
    EXPECT_TRUE(fs::is_directory(controller.entryPath()));
}

TEST_F(RFStartAtLoginControllerTest, HasStartAtLoginReadsOnlyTheKey) {
    EXPECT_FALSE(controller.hasStartAtLogin());

    // An entry written by someone else does not count; the key decides.
    fs::create_directories(config / "autostart");
    std::ofstream(controller.entryPath()) << "[Desktop Entry]\n";
    EXPECT_FALSE(controller.hasStartAtLogin());

    // The reverse case: the key is set and the entry is gone, yet the answer is true.
    store->setBool("LaunchAtLoginKey", true);
    fs::remove(controller.entryPath());
    EXPECT_TRUE(controller.hasStartAtLogin());
}

TEST(RFStartAtLoginControllerSharedTest, SharedInstanceIsOneObjectAcrossThreads) {
    // Sized up front so that each thread writes its own element and the vector never reallocates;
    // no lock is needed.
    std::vector<RFStartAtLoginController*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = &RFStartAtLoginController::sharedInstance(); });
    }
    // Joining makes the threads' writes visible before they are compared.
    for (auto& t : threads) {
        t.join();
    }
    for (auto* controller : seen) {
        EXPECT_EQ(controller, seen.front());
    }
}

TEST(RFStartAtLoginControllerSharedTest, SharedInstanceUsesTheUsersConfigFolderAndStore) {
    testsupport::TempDir temp;
    auto store = UserDefaults::inMemory();
    std::string text;
    bool enabled = false;
    // Both flags start at the value that fails the checks, so they pass only if the block below
    // sets them.
    bool entryLeft = true;
    const fs::path entry = temp.path() / "autostart" / "glimmora.desktop";
    {
        // The two overrides last until the end of this block. The shared instance may already
        // exist from an earlier test and still sees them, because it looks up folder and store at
        // each call. The results are copied out and checked after the overrides have ended.
        testsupport::ScopedEnvironment configHome("XDG_CONFIG_HOME", temp.path().c_str());
        testsupport::ScopedDefault<&UserDefaults::setStandard> standard{store};
        auto& shared = RFStartAtLoginController::sharedInstance();
        shared.enableStartAtLogin();
        text = readFile(entry);
        enabled = shared.hasStartAtLogin();
        shared.disableStartAtLogin();
        entryLeft = fs::exists(entry);
    }

    EXPECT_TRUE(enabled);
    // The expected line is built with the same helpers because the test binary's path differs
    // between machines.
    EXPECT_NE(text.find("\nExec=" + quoteExecArgument(currentExecutable().string()) + "\n"), std::string::npos) << text;
    EXPECT_FALSE(entryLeft);
    EXPECT_FALSE(store->boolForKey("LaunchAtLoginKey"));
    EXPECT_TRUE(store->objectForKey("LaunchAtLoginKey").has_value());
}

}  // namespace
}  // namespace glimmora::autostart
