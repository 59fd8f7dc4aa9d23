/*
 * Tests a cache of recognised lines per image key through its public calls, with a file in a
 * temporary folder behind it: the exact JSON written, what is recovered from damaged files, when
 * stores reach disk and what a second cache on the same path finds. Stores are queued, so the
 * tests call waitUntilIdle or end the cache's scope before they rely on the file, while a read is
 * taken to run after the stores made before it. Sizes are compared with the file's length or with
 * an encoding computed in the test.
 */
#include "GlimmoraCore/ImageWordsCache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "platform/dispatch/MainQueue.h"
#include "testsupport/TestSupport.h"

namespace glimmora {
namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;
using Words = ImageWordsCache::Words;

// Hands the cache exactly the key a test chose; the url is the same for all instances, so it can't
// tell two images apart.
struct FakeImage : ImageFile {
    explicit FakeImage(std::string k) : key(std::move(k)) {}
    fs::path url() const override { return "/nowhere.png"; }
    std::string cacheKey() const override { return key; }
    std::string key;
};

// A file that can't be opened gives an empty string, so a missing file shows as a mismatch in an
// equality check but passes an inequality one.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces what the file held. The folder must exist: otherwise the open fails, nothing is written
// and no error is reported, which is why tests create the folder first.
void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// Runs clear's completion inline, on the cache queue: fine for tests that do not care
// which thread it runs on.
ImageWordsCache::MainExecutor inlineExecutor() {
    return [](dispatch::Block b) { b(); };
}

class ImageWordsCacheTest : public ::testing::Test {
protected:
    TempDir dir;
    // The folder above the file is not made here. Tests that put a file in place beforehand create
    // it themselves; the others leave that to the cache.
    fs::path file = dir.path() / "glimmora" / "imageTagCache";
};

TEST_F(ImageWordsCacheTest, FirstLaunchStartsEmptyAndFirstStoreWritesOneEntry) {
    ImageWordsCache cache(file, inlineExecutor());
    EXPECT_EQ(cache.cacheSize(), 0);
    EXPECT_FALSE(cache.readFromCache(FakeImage("/a.png2020-01-02 03:04:05 +0000")));
    // Neither construction nor a read that finds nothing may create the file.
    EXPECT_FALSE(fs::exists(file));

    cache.writeToCache(FakeImage("/a.png2020-01-02 03:04:05 +0000"), {"Hello world", "second line"});
    cache.waitUntilIdle();

    const auto bytes = readFile(file);
    // Compared byte for byte: the slash in the key is escaped, and there is no space between
    // tokens and no newline at the end. The size check after it relies on the same bytes.
    EXPECT_EQ(bytes, R"({"items":{"\/a.png2020-01-02 03:04:05 +0000":{"words":["Hello world","second line"]}}})");
    EXPECT_EQ(cache.cacheSize(), static_cast<std::int64_t>(bytes.size()));
    const auto document = nlohmann::json::parse(bytes);
    EXPECT_EQ(document["items"].size(), 1u);
}

// An empty list must come back as a value holding no lines, which differs from the missing key's
// lack of a value: an image without text was still looked at. The reads need no wait, as they run
// after the stores queued before them.
TEST_F(ImageWordsCacheTest, EmptyListIsAPresentEntryAndASecondStoreReplacesTheFirst) {
    ImageWordsCache cache(file, inlineExecutor());
    cache.writeToCache("empty", {});
    cache.writeToCache("twice", {"first"});
    cache.writeToCache("twice", {"second", "list"});

    const auto empty = cache.readFromCache("empty");
    // An ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
    EXPECT_EQ(cache.readFromCache("twice"), (Words{"second", "list"}));
    EXPECT_FALSE(cache.readFromCache("missing"));
}

TEST_F(ImageWordsCacheTest, AReadRightAfterCreationSeesTheFileOnDisk) {
    fs::create_directories(file.parent_path());
    // Holds two members that the cache's own files lack, "extra" and "version". The entry must be
    // read all the same, and the size reported is that of the whole file, these members included.
    writeFile(file, R"({"items":{"\/s.png2020-01-02 03:04:05 +0000":{"words":["from disk"],"extra":1}},"version":2})");

    ImageWordsCache cache(file, inlineExecutor());
    EXPECT_EQ(cache.readFromCache("/s.png2020-01-02 03:04:05 +0000"), (Words{"from disk"}));
    EXPECT_EQ(cache.cacheSize(), static_cast<std::int64_t>(fs::file_size(file)));
}

// The files a damaged folder holds beside the cache, by name.
std::vector<fs::path> setAside(const fs::path& file) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        // With position 0, rfind can match at the start only, so this is a prefix test; what
        // follows ".damaged-" is left open.
        if (entry.path().filename().string().rfind(file.filename().string() + ".damaged-", 0) == 0) {
            found.push_back(entry.path());
        }
    }
    return found;
}

// The documents go wrong in different ways: words that is no list, a list with a number in it, an
// entry without words, items that is an array or absent, a top level that is an array, a text cut
// off, and bytes that are not JSON or not UTF-8. None leaves an entry to keep, so the next store
// must produce a file with that one entry.
TEST_F(ImageWordsCacheTest, ADamagedFileIsSetAsideAndTheNextStoreStartsFromWhatStillDecodes) {
    const std::vector<std::string> damaged = {
        R"({"items":{"k":{"words":"not a list"}}})",
        R"({"items":{"k":{"words":["ok", 3]}}})",
        R"({"items":{"k":{}}})",
        R"({"items":[]})",
        R"({"other":{}})",
        R"(["items"])",
        R"({"items":{"k":{"words":["trunc)",
        "not json at all",
        std::string("\xff\xfe{\"items\":{}}"),
    };
    for (const auto& bytes : damaged) {
        SCOPED_TRACE(bytes);
        // Emptied for each case, since a damaged file left from the one before would make the
        // count below 2 instead of 1.
        fs::remove_all(file.parent_path());
        fs::create_directories(file.parent_path());
        writeFile(file, bytes);
        ImageWordsCache cache(file, inlineExecutor());
        EXPECT_FALSE(cache.readFromCache("k"));

        cache.writeToCache("new", {"entry"});
        cache.waitUntilIdle();
        EXPECT_EQ(readFile(file), R"({"items":{"new":{"words":["entry"]}}})");
        EXPECT_EQ(cache.cacheSize(), static_cast<std::int64_t>(fs::file_size(file)));
        const auto aside = setAside(file);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readFile(aside[0]), bytes);  // the damaged file, as it was
    }
}

TEST_F(ImageWordsCacheTest, OneBadEntryCostsThatEntryAndNoOther) {
    // The last entry holds a line containing ]}, followed by a quoted x. It looks like the end of
    // an entry but lies inside a string, so a recovery that searched for brackets without regard
    // to quotes would split it.
    const std::string good = R"({"items":{"\/a.png2020-01-02 03:04:05 +0000":{"words":["alpha"]},)"
                             R"("\/b.png2020-01-02 03:04:05 +0000":{"words":["bravo","two"]},)"
                             R"("\/c.png2020-01-02 03:04:05 +0000":{"words":[]},)"
                             R"("\/d.png2020-01-02 03:04:05 +0000":{"words":["delta ]},\"x"]}}})";
    ASSERT_FALSE(nlohmann::json::parse(good).is_discarded());
    const auto at = [&](std::string_view what) { return good.find(what); };
    // position counts from the start of the good text, and replacement stands in for the one byte
    // there. For instance, alpha + 5 is the closing quote after alpha, and with x in its place the
    // string runs on into the next entry. The last two cases use no replacement and are told apart
    // by name below. lost lists the images whose entries may not come back.
    const struct {
        const char* what;
        std::size_t position;
        std::string replacement;
        std::vector<std::string> lost;
    } cases[] = {
        {"a bad byte inside a line", at("bravo") + 1, "\xff", {"/b.png"}},
        {"a quote lost", at("alpha") + 5, "x", {"/a.png"}},
        {"a bad byte in a name", at("\\/c") + 3, "\xc3", {"/c.png"}},
        {"a number where a line was", at("\"bravo\""), "7", {"/b.png"}},
        {"the end cut off", at("delta") + 3, "", {"/d.png"}},
        {"the start gone", 0, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(file.parent_path());
        fs::create_directories(file.parent_path());
        std::string bytes = good;
        if (std::string_view(c.what) == "the end cut off") {
            // Keeps everything up to "del", so the fourth entry has no closing quote or brackets
            // while the three before it are whole.
            bytes.resize(c.position);
        } else if (std::string_view(c.what) == "the start gone") {
            // Drops {"ite, so the text starts with ms": and the outer object has no opening, yet
            // all four entries are still whole.
            bytes = bytes.substr(5);
        } else {
            // One byte goes out and one comes in, so everything after it keeps its position.
            bytes.replace(c.position, 1, c.replacement);
        }
        writeFile(file, bytes);
        {
            ImageWordsCache cache(file, inlineExecutor());
            for (const char* name : {"/a.png", "/b.png", "/c.png", "/d.png"}) {
                const bool lost = std::find(c.lost.begin(), c.lost.end(), name) != c.lost.end();
                EXPECT_EQ(cache.readFromCache(std::string(name) + "2020-01-02 03:04:05 +0000").has_value(), !lost)
                    << name;
            }
            // Looks at the lines as well as at presence: a recovered entry must have both of its
            // lines, and a lost one is turned into an empty list for the comparison.
            EXPECT_EQ(cache.readFromCache("/b.png2020-01-02 03:04:05 +0000").value_or(Words{}),
                      std::find(c.lost.begin(), c.lost.end(), "/b.png") == c.lost.end() ? (Words{"bravo", "two"})
                                                                                        : Words{});
            // No store has been made, so the two sizes agree only if the kept entries are what the
            // file now holds.
            EXPECT_EQ(cache.cacheSize(), static_cast<std::int64_t>(fs::file_size(file)));
        }
        ASSERT_EQ(setAside(file).size(), 1u);
        // What was kept is on disk at once: a next launch starts from it.
        ImageWordsCache reopened(file, inlineExecutor());
        for (const char* name : {"/a.png", "/b.png", "/c.png", "/d.png"}) {
            const bool lost = std::find(c.lost.begin(), c.lost.end(), name) != c.lost.end();
            EXPECT_EQ(reopened.readFromCache(std::string(name) + "2020-01-02 03:04:05 +0000").has_value(), !lost)
                << name;
        }
        // Only the case without its start loses nothing, and there the line that looks like an
        // entry's end must have survived both the recovery and the rewrite.
        if (c.lost.empty()) {
            EXPECT_EQ(reopened.readFromCache("/d.png2020-01-02 03:04:05 +0000"), (Words{"delta ]},\"x"}));
        }
        // Still one: the rewritten file must load as a sound one and not be set aside in its turn.
        EXPECT_EQ(setAside(file).size(), 1u);
    }
}

// Opening a FIFO for reading normally blocks until a writer appears, so a cache that opened the
// path without regard to its type would hang in the first read.
TEST_F(ImageWordsCacheTest, AFolderOrAFifoWhereTheFileShouldBeIsMovedAsideAndStoresReachDisk) {
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo);
        fs::remove_all(file.parent_path());
        fs::create_directories(file.parent_path());
        if (fifo) {
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        } else {
            // The folder has something in it, so a plain remove would fail; it has to be moved as
            // a whole.
            fs::create_directories(file / "inside");
        }
        ImageWordsCache cache(file, inlineExecutor());
        EXPECT_FALSE(cache.readFromCache("k"));  // returns: nothing blocks on the FIFO
        cache.writeToCache("k", {"stored"});
        cache.waitUntilIdle();
        EXPECT_TRUE(fs::is_regular_file(file));
        EXPECT_EQ(readFile(file), R"({"items":{"k":{"words":["stored"]}}})");
        EXPECT_EQ(setAside(file).size(), 1u);
    }
}

TEST_F(ImageWordsCacheTest, TemporariesOfAKilledWriteAreRemovedAtStart) {
    fs::create_directories(file.parent_path());
    writeFile(file, R"({"items":{"k":{"words":["kept"]}}})");
    // Named like the cache file with a dot before and .tmp- behind, and cut off in mid-word as an
    // interrupted write would leave it. The read below comes before the check, so that loading is
    // over by then.
    writeFile(file.parent_path() / ".imageTagCache.tmp-Ab12Cd", R"({"items":{"k":{"wor)");
    ImageWordsCache cache(file, inlineExecutor());
    EXPECT_EQ(cache.readFromCache("k"), (Words{"kept"}));
    EXPECT_FALSE(fs::exists(file.parent_path() / ".imageTagCache.tmp-Ab12Cd"));
}

TEST_F(ImageWordsCacheTest, TheSizeFollowsEveryStoreAndDropEvenWhileTheWriteIsDeferred) {
    fs::create_directories(file.parent_path());
    writeFile(file, R"({"items":{"\/old.png2020-01-02 03:04:05 +0000":{"words":["from disk"]}}})");
    ImageWordsCache cache(file, inlineExecutor());
    // With an hour between writes, later stores stay off the disk during the test, so the size has
    // to be kept up to date from the entries themselves.
    cache.setMinimumWriteInterval(std::chrono::hours(1));
    std::map<std::string, Words> expected{{"/old.png2020-01-02 03:04:05 +0000", {"from disk"}}};
    // Works out the expected size from scratch. dump() writes compact JSON but leaves slashes
    // bare, whereas the cache writes a backslash before each, so one byte per slash is added: a
    // key starting /a.png with no other slash adds 1. Member order may differ from the file's, as
    // only the length counts.
    const auto encodedSize = [&] {
        nlohmann::json items = nlohmann::json::object();
        for (const auto& [key, words] : expected) items[key]["words"] = words;
        std::string text = nlohmann::json{{"items", items}}.dump();
        std::size_t slashes = std::count(text.begin(), text.end(), '/');
        return static_cast<std::int64_t>(text.size() + slashes);
    };
    // In turn: a new entry, one without lines, a replacement whose old size must be taken off
    // again, and a key and lines with characters that are escaped or take more than one byte.
    const std::vector<std::pair<std::string, Words>> stores = {
        {"/a.png2020-01-02 03:04:05 +0000", {"one", "two"}},
        {"/b.png2020-01-02 03:04:05 +0000", {}},
        {"/a.png2020-01-02 03:04:05 +0000", {"replaced with a longer line"}},
        {"/c \"q\".png2020-01-02 03:04:05 +0000", {"tab\there", "Überblick"}},
    };
    for (const auto& [key, words] : stores) {
        cache.writeToCache(key, words);
        (void)cache.readFromCache(key);  // after the store
        expected[key] = words;
        EXPECT_EQ(cache.cacheSize(), encodedSize()) << key;
    }
    EXPECT_LE(cache.fileWrites(), 1u);  // the size did not wait for the file
    // Removes the entry by a prefix of its key. The read that follows makes sure the drop has been
    // carried out before the size is taken.
    cache.dropEntries([](const std::string& key) { return key.rfind("/a.png", 0) == 0; });
    (void)cache.readFromCache("x");
    expected.erase("/a.png2020-01-02 03:04:05 +0000");
    EXPECT_EQ(cache.cacheSize(), encodedSize());
    cache.waitUntilIdle();
    // The wait has written out what was deferred, so the computed size can now be held against the
    // real file.
    EXPECT_EQ(cache.cacheSize(), static_cast<std::int64_t>(fs::file_size(file)));
    EXPECT_FALSE(cache.readFromCache("/a.png2020-01-02 03:04:05 +0000"));
    EXPECT_TRUE(cache.readFromCache("/b.png2020-01-02 03:04:05 +0000"));
}

TEST_F(ImageWordsCacheTest, AKeyThatIsNotUtf8IsFoundAgainAfterARestart) {
    // The byte E9 followed by a dot is not valid UTF-8, which JSON text must be, so the file can't
    // carry the key's own bytes. A lookup with the original bytes must find the entry even so.
    const std::string oddKey = std::string("/shots/caf\xe9.png") + "2020-01-02 03:04:05 +0000";
    {
        ImageWordsCache cache(file, inlineExecutor());
        cache.writeToCache(oddKey, {"odd"});
    }
    ImageWordsCache reopened(file, inlineExecutor());
    EXPECT_EQ(reopened.readFromCache(oddKey), (Words{"odd"}));
}

TEST_F(ImageWordsCacheTest, MembersOfAnyShapeBesideTheEntriesAreSkippedAndTheLaterOfTwoEqualKeysCounts) {
    struct Case {
        std::string bytes;
        std::optional<Words> k;
    };
    // Unknown members are nested inside and around the entry, then a key, a words member and items
    // itself appear twice. With items twice, the second replaces the first as a whole, so "old"
    // must be gone. One expected line is built with its length, 5, because it holds a zero byte at
    // which a plain C string would end.
    const std::vector<Case> cases = {
        {R"({"v":{"a":[1,{"b":[null,true,2.5,"s"]}]},"items":{"k":{"x":[[{}]],"words":["a","b"]}},"w":"z"})",
         Words{"a", "b"}},
        {R"({"items":{"k":{"words":["first"]},"k":{"words":["second"]}}})", Words{"second"}},
        {R"({"items":{"k":{"words":["first"],"words":[]}}})", Words{}},
        {R"({"items":{"old":{"words":[]}},"items":{"k":{"words":["\u00e9\n\u0000x"]}}})",
         Words{std::string("\xc3\xa9\n\0x", 5)}},
        {R"({"items":{}})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        fs::create_directories(file.parent_path());
        writeFile(file, c.bytes);
        ImageWordsCache cache(file, inlineExecutor());
        EXPECT_EQ(cache.readFromCache("k"), c.k);
        EXPECT_FALSE(cache.readFromCache("old"));
    }
}

TEST_F(ImageWordsCacheTest, EveryEscapeSpaceAndCharacterOfTheWritersShapeReadsBackAsJsonMeansIt) {
    struct Case {
        std::string bytes;
        std::optional<Words> k;
    };
    const std::vector<Case> cases = {
        {R"({"items":{"k":{"words":["a\"b\\c\/d\b\f\n\r\t"]}}})", Words{"a\"b\\c/d\b\f\n\r\t"}},
        {R"({"items":{"k":{"words":["\u0041\u00e9\u20AC\ud83d\ude00"]}}})", Words{"A\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"}},
        {"{\"items\":{\"k\":{\"words\":[\"caf\xc3\xa9 \xf0\x9f\x98\x80\"]}}}", Words{"caf\xc3\xa9 \xf0\x9f\x98\x80"}},
        {" {\n\t\"items\" : {\r\n \"x\" : { \"words\" : [ ] } ,\n \"k\" : { \"words\" : [ \"a\" , \"\" ] } } } \n",
         Words{"a", ""}},
        {R"({"items":{"k":{"words":["first"]},"other":{"words":["x"]},"k":{"words":["second"]}}})", Words{"second"}},
        {R"({"items":{"k":{"words":[]}}})", Words{}},
        // Beyond the writer's shape: read by the general reader, which skips other members.
        {R"({"items":{"k":{"words":["a"],"n":1}}})", Words{"a"}},
        {R"({"n":[1],"items":{"k":{"words":["a"]}}})", Words{"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        fs::create_directories(file.parent_path());
        writeFile(file, c.bytes);
        ImageWordsCache cache(file, inlineExecutor());
        EXPECT_EQ(cache.readFromCache("k"), c.k);
        // Reads the entry again through the overload that fills the caller's buffer, so that both
        // ways of reading are held to the same lines.
        ImageWordsCache::LineBuffer buffer;
        EXPECT_EQ(cache.readFromCache(FakeImage("k"), buffer), c.k.has_value());
        EXPECT_EQ(Words(buffer.lines.begin(), buffer.lines.end()), c.k.value_or(Words{}));
    }
}

TEST_F(ImageWordsCacheTest, ADocumentTheGeneralReaderRejectsIsRejectedHoweverCloseToTheWritersShape) {
    // A lone surrogate, bytes that are not UTF-8, a raw control character, trailing bytes:
    // each rejects the whole document, whose file is then set aside.
    const std::vector<std::string> documents = {
        R"({"items":{"k":{"words":["\ud800"]}}})",
        "{\"items\":{\"k\":{\"words\":[\"\xc3\x28\"]}}}",
        "{\"items\":{\"k\":{\"words\":[\"a\x01\"]}}}",
        R"({"items":{"k":{"words":["a"]}}}x)",
    };
    for (const std::string& bytes : documents) {
        SCOPED_TRACE(bytes);
        fs::remove_all(file.parent_path());
        fs::create_directories(file.parent_path());
        writeFile(file, bytes);
        {
            ImageWordsCache cache(file, inlineExecutor());
            // Nothing is read or stored here; the wait lets the load run, which alone must set the
            // document aside.
            cache.waitUntilIdle();
        }
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(file.parent_path())) ++files;
        EXPECT_GE(files, 1u);
        // readFile gives an empty string for a missing file, so this holds whether the path is now
        // vacant or has been rewritten. It fails only while the rejected bytes are still in place.
        EXPECT_NE(readFile(file), bytes) << "the rejected document was not set aside";
    }
}

TEST_F(ImageWordsCacheTest, LinesOfEveryLengthComeBackAsStored) {
    // Lengths on both sides of where a line's length needs a second and a third byte.
    Words words;
    // With 7 bits of length to a byte, 127 is the last that fits in one byte and 128 the first to
    // need two; 16383 is the last for two and 16384 the first for three.
    for (std::size_t length : {0u, 1u, 127u, 128u, 16383u, 16384u, 70000u}) words.push_back(std::string(length, 'x'));
    // An empty line at the very end has no characters after its length, so a reader that stopped
    // one step early would drop it.
    words.push_back("");
    {
        ImageWordsCache cache(file, inlineExecutor());
        cache.writeToCache("k", words);
        // This read is answered by the cache that took the store; the one after reopening has to
        // come through the file, so both forms are covered.
        EXPECT_EQ(cache.readFromCache("k"), words);
    }
    ImageWordsCache reopened(file, inlineExecutor());
    EXPECT_EQ(reopened.readFromCache("k"), words);
}

TEST_F(ImageWordsCacheTest, SlashesAreEscapedAndTextBeyondAsciiIsWrittenAsUtf8) {
    const std::string key = "/home/anna/Pictures/Screenshots/Überblick.png2021-05-06 07:08:09 +0000";
    const Words words = {"Café — naïve", "a/b \"quoted\" \\ tab\t", "日本語"};
    {
        ImageWordsCache cache(file, inlineExecutor());
        cache.writeToCache(key, words);
        cache.waitUntilIdle();
    }
    const auto bytes = readFile(file);
    EXPECT_NE(bytes.find(R"(\/home\/anna\/Pictures\/Screenshots\/Überblick.png)"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("Café — naïve"), std::string::npos);
    EXPECT_NE(bytes.find(R"(a\/b \"quoted\" \\ tab\t)"), std::string::npos);
    EXPECT_NE(bytes.find("日本語"), std::string::npos);
    // The key and the lines contain spaces of their own, so the search starts at the closing
    // brackets, behind which none may follow.
    EXPECT_EQ(bytes.find(' ', bytes.find("}}")), std::string::npos);

    ImageWordsCache reopened(file, inlineExecutor());
    EXPECT_EQ(reopened.readFromCache(key), words);
}

TEST_F(ImageWordsCacheTest, ClearDropsEverythingAndCompletesOnTheMainQueue) {
    dispatch::ManualMainLoop mainLoop;
    // Built without an executor, so the default one is used and the completion must arrive through
    // the main queue. This thread serves that queue in runUntil below; without it the completion
    // would not run.
    ImageWordsCache cache(file);
    cache.writeToCache("old", {"entry"});
    cache.waitUntilIdle();
    ASSERT_TRUE(fs::exists(file));

    bool completed = false;
    bool completedOnMain = false;
    cache.clear([&] {
        completed = true;
        completedOnMain = dispatch::MainQueue::isMainThread();
    });
    // The time limit and the ASSERT end the test if the completion never comes, instead of letting
    // it hang.
    ASSERT_TRUE(mainLoop.runUntil([&] { return completed; }, std::chrono::seconds(10)));
    EXPECT_TRUE(completedOnMain);
    EXPECT_EQ(cache.cacheSize(), 0);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(cache.readFromCache("old"));

    // The cache must go on working after a clear, and the old entry must not come back with the
    // next file.
    cache.writeToCache("new", {"fresh"});
    cache.waitUntilIdle();
    EXPECT_EQ(readFile(file), R"({"items":{"new":{"words":["fresh"]}}})");
}

TEST_F(ImageWordsCacheTest, AnUnwritableFolderKeepsEntriesInMemoryAndLeavesNoTemporaryFiles) {
    // A regular file where the folder should be: works the same for root, unlike chmod.
    writeFile(dir.path() / "blocked", "");
    const fs::path unwritable = dir.path() / "blocked" / "imageTagCache";
    ImageWordsCache cache(unwritable, inlineExecutor());
    cache.writeToCache("k", {"kept"});
    cache.waitUntilIdle();
    EXPECT_EQ(cache.readFromCache("k"), (Words{"kept"}));
    // Counts no failed attempt: a store was made and tried, but nothing reached disk.
    EXPECT_EQ(cache.fileWrites(), 0u);
    // The size goes by the entries held, so it is above 0 although there is no file.
    EXPECT_GT(cache.cacheSize(), 0);
}

TEST_F(ImageWordsCacheTest, AFailedWriteLeavesThePreviousFileIntact) {
    ImageWordsCache cache(file, inlineExecutor());
    cache.writeToCache("first", {"one"});
    cache.waitUntilIdle();
    const auto before = readFile(file);

    // A folder that takes the file's place after the load makes the rename fail once the
    // temporary file is written (one there at the load would be moved aside).
    const fs::path blockedFile = dir.path() / "glimmora" / "blocked";
    ImageWordsCache blocked(blockedFile, inlineExecutor());
    // Without this wait the load could still be pending when the folder appears, and the case
    // tested would be a different one.
    blocked.waitUntilIdle();
    fs::create_directories(blockedFile);
    writeFile(blockedFile / "inside", before);
    blocked.writeToCache("second", {"two"});
    blocked.waitUntilIdle();

    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(readFile(blockedFile / "inside"), before);
    EXPECT_TRUE(fs::is_directory(blockedFile));
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        // The failed write has to clear away its own temporary file; the walk covers the whole
        // tree, wherever it was put.
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    }
}

TEST_F(ImageWordsCacheTest, AKeyThatIsNotUtf8DoesNotStopLaterStoresFromReachingDisk) {
    ImageWordsCache cache(file, inlineExecutor());
    const std::string oddKey = std::string("/shots/caf\xe9.png") + "2020-01-02 03:04:05 +0000";
    cache.writeToCache(oddKey, {"odd \xff line"});
    cache.writeToCache("/shots/ok.png2020-01-02 03:04:05 +0000", {"fine"});
    cache.waitUntilIdle();

    // In memory the key and the line keep their original bytes; only the file holds altered ones.
    EXPECT_EQ(cache.readFromCache(oddKey), (Words{"odd \xff line"}));
    // parse throws on text that is not valid UTF-8, so getting past this line shows that the odd
    // bytes were replaced in the file.
    const auto document = nlohmann::json::parse(readFile(file));
    EXPECT_EQ(document["items"].size(), 2u);
    EXPECT_EQ(document["items"]["/shots/ok.png2020-01-02 03:04:05 +0000"]["words"][0], "fine");
    // EF BF BD is the UTF-8 form of the replacement character U+FFFD, which stands where the byte
    // E9 was.
    EXPECT_TRUE(document["items"].contains("/shots/caf\xEF\xBF\xBD.png2020-01-02 03:04:05 +0000"));
}

// Holds the cache queue inside a clear until released, so the stores behind it pile up.
struct QueueGate {
    std::mutex mutex;
    std::condition_variable cv;
    bool entered = false;
    bool released = false;

    // The returned function runs on the cache queue as the executor of a clear: it reports that it
    // is in, then blocks, and with it everything queued behind. It captures this, so the gate must
    // outlive the cache that holds the function.
    ImageWordsCache::MainExecutor executor() {
        return [this](dispatch::Block b) {
            std::unique_lock lock(mutex);
            entered = true;
            cv.notify_all();
            // The flag is checked before sleeping, so a release that came first is not missed.
            cv.wait(lock, [&] { return released; });
            // Unlocked first, so that the completion does not run while the gate's mutex is held.
            lock.unlock();
            b();
        };
    }
    void waitEntered() {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return entered; });
    }
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        cv.notify_all();
    }
};

TEST_F(ImageWordsCacheTest, StoresQueuedBehindEachOtherWriteTheFileOnce) {
    for (const bool coalesce : {true, false}) {
        SCOPED_TRACE(coalesce);
        // Declared before the cache, so it is destroyed after it. A gate stays open once released,
        // hence a new one for each round.
        QueueGate gate;
        fs::remove(file);
        ImageWordsCache cache(file, gate.executor());
        cache.setCoalescesWrites(coalesce);
        cache.clear([] {});
        // From here on the queue is known to be blocked, so all fifty stores below are waiting
        // when it opens.
        gate.waitEntered();
        for (int i = 0; i < 50; ++i) cache.writeToCache("key" + std::to_string(i), {"line " + std::to_string(i)});
        gate.release();
        cache.waitUntilIdle();

        // The counts can be exact because the stores were all queued before the first could run.
        // With coalescing one write covers them; without it each store writes the file.
        EXPECT_EQ(cache.fileWrites(), coalesce ? 1u : 50u);
        const auto document = nlohmann::json::parse(readFile(file));
        EXPECT_EQ(document["items"].size(), 50u);
        EXPECT_EQ(cache.cacheSize(), static_cast<std::int64_t>(fs::file_size(file)));
    }
}

TEST_F(ImageWordsCacheTest, StoresWithinTheMinimumIntervalAreWrittenTogetherAndNoneIsLost) {
    ImageWordsCache cache(file, inlineExecutor());
    cache.setMinimumWriteInterval(std::chrono::hours(1));
    cache.writeToCache("first", {"one"});
    (void)cache.readFromCache("first");  // a read runs after the store before it
    EXPECT_EQ(cache.fileWrites(), 1u);   // the first store is written at once

    cache.writeToCache("second", {"two"});
    (void)cache.readFromCache("second");
    EXPECT_EQ(cache.fileWrites(), 1u);  // within the interval: deferred
    // The second entry could be read above but is not in the file yet.
    EXPECT_EQ(nlohmann::json::parse(readFile(file))["items"].size(), 1u);

    // Waiting for idle also carries out the deferred write, although the hour has not passed.
    cache.waitUntilIdle();
    EXPECT_EQ(cache.fileWrites(), 2u);
    EXPECT_EQ(nlohmann::json::parse(readFile(file))["items"].size(), 2u);
    EXPECT_EQ(cache.cacheSize(), static_cast<std::int64_t>(fs::file_size(file)));
}

TEST_F(ImageWordsCacheTest, ADeferredWriteHappensOnItsOwnOnceTheIntervalHasPassed) {
    ImageWordsCache cache(file, inlineExecutor());
    // Short enough to wait for. Should the second store come later than this on a slow machine, it
    // is simply written at once and the checks below still hold.
    cache.setMinimumWriteInterval(std::chrono::milliseconds(50));
    cache.writeToCache("first", {"one"});
    (void)cache.readFromCache("first");
    cache.writeToCache("late", {"two"});
    (void)cache.readFromCache("late");
    // No waitUntilIdle: the deferred write must come by itself.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls the counter; the deadline only keeps a write that never comes from hanging the test.
    while (cache.fileWrites() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_GE(cache.fileWrites(), 2u);
    EXPECT_EQ(nlohmann::json::parse(readFile(file))["items"].size(), 2u);
}

TEST_F(ImageWordsCacheTest, DestructionWritesWhatIsStillDeferred) {
    {
        ImageWordsCache cache(file, inlineExecutor());
        // The second store can't fall due within the test, so finding it after reopening shows
        // that the destructor wrote it.
        cache.setMinimumWriteInterval(std::chrono::hours(1));
        cache.writeToCache("first", {"one"});
        cache.writeToCache("second", {"two"});
    }
    ImageWordsCache reopened(file, inlineExecutor());
    EXPECT_EQ(reopened.readFromCache("second"), (Words{"two"}));
}

TEST_F(ImageWordsCacheTest, ConcurrentReadsAndStoresEndWithEveryEntry) {
    ImageWordsCache cache(file, inlineExecutor());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&cache, t] {
            for (int i = 0; i < 100; ++i) {
                // The thread's number is part of the key, from 0/0 to 3/99, so no store replaces
                // another and 4 times 100 entries must remain.
                const std::string key = std::to_string(t) + "/" + std::to_string(i);
                cache.writeToCache(key, {key});
                (void)cache.readFromCache(key);
                (void)cache.cacheSize();
            }
        });
    }
    for (auto& th : threads) th.join();
    cache.waitUntilIdle();
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 100; ++i) {
            const std::string key = std::to_string(t) + "/" + std::to_string(i);
            EXPECT_EQ(cache.readFromCache(key), (Words{key}));
        }
    }
    EXPECT_EQ(nlohmann::json::parse(readFile(file))["items"].size(), 400u);
}

TEST(ImageWordsCacheLocation, FollowsXdgCacheHomeAndFallsBackToHome) {
    TempDir dir;
    const char* oldXdg = std::getenv("XDG_CACHE_HOME");
    const char* oldHome = std::getenv("HOME");
    // Copied at once, because setenv may invalidate what getenv returned. Afterwards the pointers
    // serve only to tell a variable that was set from one that was not.
    const std::string savedXdg = oldXdg ? oldXdg : "";
    const std::string savedHome = oldHome ? oldHome : "";

    ::setenv("XDG_CACHE_HOME", (dir.path() / "xdg").c_str(), 1);
    EXPECT_EQ(ImageWordsCache::defaultCacheFile(), dir.path() / "xdg" / "glimmora" / "imageTagCache");
    // Asking for the path has created the folder as well.
    EXPECT_TRUE(fs::is_directory(dir.path() / "xdg" / "glimmora"));

    ::setenv("XDG_CACHE_HOME", "relative/path", 1);
    ::setenv("HOME", dir.path().c_str(), 1);
    // A relative XDG_CACHE_HOME is ignored, so the path falls back to .cache under HOME.
    EXPECT_EQ(ImageWordsCache::defaultCacheFile(), dir.path() / ".cache" / "glimmora" / "imageTagCache");

    // The environment belongs to the whole process, so it is put back for other tests. The checks
    // above are EXPECTs, which go on after a failure, so these lines are still reached.
    if (oldXdg) ::setenv("XDG_CACHE_HOME", savedXdg.c_str(), 1); else ::unsetenv("XDG_CACHE_HOME");
    if (oldHome) ::setenv("HOME", savedHome.c_str(), 1); else ::unsetenv("HOME");
}

}  // namespace
}  // namespace glimmora
