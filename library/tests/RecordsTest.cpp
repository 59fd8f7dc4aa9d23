/*
 * Checks the library's small records and text codecs: screenshots as keys and set members,
 * percent-encoding, Base64, and the saved list of directories. The first three work on values in
 * memory, while the directory tests create real folders in a temporary directory, because a saved
 * entry is tied to a folder on disk. The codecs come together in the directory list, where a path
 * is stored percent-encoded and a bookmark as Base64 text inside JSON.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <unordered_set>

#include "library/Base64.h"
#include "library/Directory.h"
#include "library/NewScreenShot.h"
#include "library/PercentEncoding.h"
#include "testsupport/TestSupport.h"

namespace glimmora {
namespace {

using namespace std::chrono;
namespace fs = std::filesystem;

// Counts from the Unix epoch in UTC. The fraction is added last and moves forward in time even
// before 1970: 1969-12-31 23:59:59 plus 500 ms is half a second before the epoch, not one and a
// half.
FileTime utc(int y, unsigned mo, unsigned d, int h, int mi, int s, nanoseconds frac = nanoseconds(0)) {
    return FileTime(duration_cast<FileTime::duration>(sys_days(year(y) / mo / d).time_since_epoch() + hours(h) +
                                                      minutes(mi) + seconds(s) + frac));
}

TEST(NewScreenShot, CacheKeyIsThePathAndTheWholeSecondInUtc) {
    struct Case {
        FileTime modified;
        const char* suffix;
    };
    const Case cases[] = {
        {utc(2020, 1, 2, 3, 4, 5, milliseconds(750)), "2020-01-02 03:04:05 +0000"},
        {utc(2020, 1, 2, 3, 4, 5, milliseconds(999)), "2020-01-02 03:04:05 +0000"},
        {utc(1999, 12, 31, 23, 59, 59), "1999-12-31 23:59:59 +0000"},
        // Before 1970 the fraction is still dropped towards the earlier second.
        {utc(1969, 12, 31, 23, 59, 59, milliseconds(500)), "1969-12-31 23:59:59 +0000"},
        {utc(1970, 1, 1, 0, 0, 0), "1970-01-01 00:00:00 +0000"},
    };
    for (const auto& c : cases) {
        // The key is the path with the date appended directly, with no separator. 750 ms and 999
        // ms after the same second therefore give the same text.
        const NewScreenShot shot("/home/a/Desktop/s.png", c.modified, c.modified, 10);
        EXPECT_EQ(shot.cacheKey(), std::string("/home/a/Desktop/s.png") + c.suffix);
    }
}

TEST(NewScreenShot, IdentityIsPathAndModificationDateAtFullPrecision) {
    const FileTime t = utc(2021, 6, 1, 12, 0, 0, milliseconds(100));
    const NewScreenShot a("/s/a.png", t, t, 10);
    // The second argument and the size differ from a, but neither counts towards identity. Only
    // the path and the third argument, the modification date, do.
    const NewScreenShot sameButSize("/s/a.png", t - hours(1), t, 99);
    const NewScreenShot sameSecondLater("/s/a.png", t, t + milliseconds(200), 10);
    const NewScreenShot otherPath("/s/b.png", t, t, 10);

    EXPECT_EQ(a, sameButSize);
    EXPECT_EQ(std::hash<NewScreenShot>{}(a), std::hash<NewScreenShot>{}(sameButSize));
    EXPECT_NE(a, sameSecondLater);
    EXPECT_EQ(a.cacheKey(), sameSecondLater.cacheKey());  // saved within one second: one key
    EXPECT_NE(a, otherPath);
    EXPECT_EQ(a.fileName(), "a.png");

    // The first two elements are equal and collapse into one, so four insertions leave three. This
    // needs equal hashes as well as equality.
    std::unordered_set<NewScreenShot> set{a, sameButSize, sameSecondLater, otherPath};
    EXPECT_EQ(set.size(), 3u);
    // The later modification date sorts first. On equal dates the order is false both ways, as a
    // strict weak ordering requires, and the path does not break the tie.
    EXPECT_TRUE(NewestFirst{}(sameSecondLater, a));
    EXPECT_FALSE(NewestFirst{}(a, otherPath));
    EXPECT_FALSE(NewestFirst{}(otherPath, a));
}

TEST(PercentEncoding, EncodesOutsideThePathSetAndDecodesStrictly) {
    EXPECT_EQ(percentEncodePath("/home/x/My Folder"), "/home/x/My%20Folder");
    // Escapes are made per UTF-8 byte, so the one letter Ü becomes the two escapes %C3%9C. The
    // percent sign must be escaped too, or decoding could not tell it from an escape.
    EXPECT_EQ(percentEncodePath("/a/Überblick#1?%"), "/a/%C3%9Cberblick%231%3F%25");
    EXPECT_EQ(percentEncodePath("/keep/!$&'()*+,-.:;=@_~"), "/keep/!$&'()*+,-.:;=@_~");

    EXPECT_EQ(percentDecode("/home/x/My%20Folder"), "/home/x/My Folder");
    EXPECT_EQ(percentDecode("/a/%c3%9cberblick"), "/a/Überblick");
    // The first four are cut short or not hexadecimal. The last two are well-formed escapes whose
    // bytes are not valid UTF-8: FF never occurs in it, and C3 needs a following byte.
    for (const char* bad : {"%", "%2", "%zz", "/a%2", "%FF", "%C3"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(percentDecode(bad));
    }
    const std::string odd = "/home/x/a b%c/ü";
    EXPECT_EQ(percentDecode(percentEncodePath(odd)), odd);
}

TEST(Base64, RoundTripsAndRejectsMalformedText) {
    // Lengths 0 to 4 pass through each padding case. The last string gives its length explicitly,
    // because its leading NUL would otherwise end it at once.
    for (const std::string& bytes : {std::string(""), std::string("f"), std::string("fo"), std::string("foo"),
                                    std::string("foob"), std::string("\0\xff\x10", 3)}) {
        EXPECT_EQ(base64::decode(base64::encode(bytes)), bytes);
    }
    EXPECT_EQ(base64::encode("foobar"), "Zm9vYmFy");
    EXPECT_EQ(base64::encode("fo"), "Zm8=");
    // In order: padding left out, padding before a digit, a single digit, a character outside the
    // alphabet, text after the padding, and a line break.
    for (const char* bad : {"Zm8", "Zm=8", "Z===", "Zm9v!mFy", "Zm8=Zm8=", "Zm9v\nYmFy"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(base64::decode(bad));
    }
}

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
    const auto a = Directory::make(folder("My Shots").string() + "/");
    const auto b = Directory::make(folder("Other").string());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->path, percentEncodePath((dir.path() / "My Shots").string()));

    const std::string saved = encodeDirectories({*a, *b});
    // The closing quote in the search text shows that the slash added to the folder's name above
    // was dropped before saving.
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
    // Both records are made while their folders exist. Removing one afterwards leaves a
    // well-formed entry that no longer leads to a folder.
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
    // A failed element keeps its place as an empty entry, so positions in the result still match
    // the saved list.
    ASSERT_EQ(restored->size(), 6u);
    EXPECT_EQ((*restored)[0].base, kept);
    for (std::size_t i = 1; i < 6; ++i) EXPECT_FALSE((*restored)[i].base) << i;

    // Only text that is not a JSON list fails as a whole, whether it is another kind of JSON or no
    // JSON.
    EXPECT_FALSE(decodeDirectories("{\"not\":\"a list\"}"));
    EXPECT_FALSE(decodeDirectories("garbage"));
}

}  // namespace
}  // namespace glimmora
