/*
 * Checks that a list of folders survives being saved as JSON text and read back, and that one bad
 * element does not spoil the others. Directories are made from real temporary folders, because
 * restoring depends on the folder still being there.
 */
#include "library/Directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/encoding/Base64.h"
#include "platform/encoding/PercentEncoding.h"
#include "testsupport/TestSupport.h"

namespace glimmora {
namespace {

namespace fs = std::filesystem;

// Creates the named folder and returns its path without a closing slash.
class DirectoryJson : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    fs::path folder(const std::string& name) {
        const fs::path p = dir.path() / name;
        fs::create_directories(p);
        return p;
    }
};

TEST_F(DirectoryJson, SavedListRestoresAndEscapesSlashes) {
    // The closing slash must not reach the stored path, as the comparison below shows.
    const auto a = Directory::make(folder("My Shots").string() + "/");
    const auto b = Directory::make(folder("Other").string());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->path, percentEncodePath((dir.path() / "My Shots").string()));

    const std::string saved = encodeDirectories({*a, *b});
    // The text holds each slash as \/ and the space as %20, so "My Shots" ends in \/My%20Shots.
    EXPECT_NE(saved.find("\\/My%20Shots\""), std::string::npos) << saved;
    EXPECT_EQ(saved.find(' '), std::string::npos);

    const auto restored = decodeDirectories(saved);
    ASSERT_TRUE(restored);
    ASSERT_EQ(restored->size(), 2u);
    EXPECT_EQ((*restored)[0].base, a);
    EXPECT_EQ((*restored)[1].base, b);
}

TEST_F(DirectoryJson, EachElementFailsOnItsOwn) {
    const auto kept = Directory::make(folder("kept").string());
    const auto gone = Directory::make(folder("gone").string());
    ASSERT_TRUE(kept && gone);
    // Removed only after its Directory was made, so the saved element is well formed and fails
    // purely because the folder is missing.
    fs::remove(dir.path() / "gone");

    nlohmann::json list = nlohmann::json::array();
    nlohmann::json noPath = {{"bookmark", base64::encode(kept->bookmark)}};
    list.push_back(noPath);                                                             // restores without "path"
    list.push_back(gone->toJson());                                                    // folder deleted
    list.push_back({{"path", kept->path}, {"bookmark", "***"}});                       // not Base64
    list.push_back({{"path", kept->path}});                                            // no bookmark
    list.push_back({{"path", kept->path}, {"bookmark", 42}});                          // wrong type
    list.push_back("just text");
    const auto restored = decodeDirectories(list.dump());
    ASSERT_TRUE(restored);
    ASSERT_EQ(restored->size(), 6u);
    // Equal to kept although the element had no "path": the path is recovered from the bookmark.
    EXPECT_EQ((*restored)[0].base, kept);
    for (std::size_t i = 1; i < 6; ++i) EXPECT_FALSE((*restored)[i].base) << i;

    // Text that is not a JSON list gives no result at all, unlike a list of failed elements.
    EXPECT_FALSE(decodeDirectories("{\"not\":\"a list\"}"));
    EXPECT_FALSE(decodeDirectories("garbage"));
}

}  // namespace
}  // namespace glimmora
