/*
 * Exercises the preference store through its public interface, with in-memory stores for
 * conversion and observer rules and temporary folders for everything that touches the disk. The
 * file tests mostly write through one store and open a second on the same path, so they see what
 * reached the file and not what the first store remembers. Others place damaged or odd files by
 * hand before opening. The last groups cover observer calls and cancelling, use from several
 * threads, and the replaceable standard store, whose tests change process-wide state.
 */
#include "platform/defaults/UserDefaults.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include <atomic>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

#include "platform/defaults/FileFormat.h"
#include "testsupport/ScopedDefault.h"
#include "testsupport/TestSupport.h"

namespace glimmora::defaults {
namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// Sorted because directory iteration has no fixed order. Hidden files are listed as well, so a
// leftover temporary whose name starts with a dot makes a comparison fail.
std::vector<std::string> folderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes past the store, so a test can plant contents that the store itself would not produce.
void writeFile(const fs::path& file, const std::string& contents) {
    std::ofstream out(file, std::ios::binary);
    out << contents;
}

// Every byte value once, then two zero bytes and 0xff, 259 bytes in all. That is one more than a
// multiple of three, so the last Base64 group is a partial one.
std::string allBytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    // The length has to be given, because without it the string would end at the first zero byte
    // and add nothing.
    bytes += std::string("\0\0\xff", 3);
    return bytes;
}

// What each typed reader gives for one stored value.
struct ReadCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // or underscores.
    const char* name;
    Value stored;
    bool asBool;
    std::int64_t asInteger;
    double asDouble;
    // Absent for every kind but text, since stringForKey() does not format other values.
    std::optional<std::string> asString;
};

// Carries no state of its own; each case makes a fresh store.
class TypedReads : public ::testing::TestWithParam<ReadCase> {};

TEST_P(TypedReads, FollowTheConversionRules) {
    const ReadCase& c = GetParam();
    auto store = UserDefaults::inMemory();
    store->setObject("k", c.stored);
    EXPECT_EQ(store->boolForKey("k"), c.asBool);
    EXPECT_EQ(store->integerForKey("k"), c.asInteger);
    EXPECT_DOUBLE_EQ(store->doubleForKey("k"), c.asDouble);
    EXPECT_EQ(store->stringForKey("k"), c.asString);
    // The value must come back with its kind and contents unchanged after all the converting
    // reads.
    EXPECT_EQ(store->objectForKey("k"), c.stored);
}

// Pairs of rows pin down the rules that are easy to get wrong. -2.75 gives -2, where rounding down
// would give -3. Text "4" is neither a number nor true, but text "1" is true. Data holding the
// bytes YES is false although the text YES is true, and a non-empty array is false as well.
INSTANTIATE_TEST_SUITE_P(
    EachStoredType, TypedReads,
    ::testing::Values(
        ReadCase{"boolTrue", Value::boolean(true), true, 1, 1.0, std::nullopt},
        ReadCase{"boolFalse", Value::boolean(false), false, 0, 0.0, std::nullopt},
        ReadCase{"integer", Value::integer(4), true, 4, 4.0, std::nullopt},
        ReadCase{"integerZero", Value::integer(0), false, 0, 0.0, std::nullopt},
        ReadCase{"negativeInteger", Value::integer(-7), true, -7, -7.0, std::nullopt},
        ReadCase{"real", Value::real(2.75), true, 2, 2.75, std::nullopt},
        ReadCase{"negativeRealTruncates", Value::real(-2.75), true, -2, -2.75, std::nullopt},
        ReadCase{"realZero", Value::real(0.0), false, 0, 0.0, std::nullopt},
        ReadCase{"hugeRealClamps", Value::real(1e300), true, std::numeric_limits<std::int64_t>::max(), 1e300,
                 std::nullopt},
        ReadCase{"textDigitIsNoNumber", Value::text("4"), false, 0, 0.0, "4"},
        ReadCase{"textOne", Value::text("1"), true, 0, 0.0, "1"},
        ReadCase{"textYES", Value::text("YES"), true, 0, 0.0, "YES"},
        ReadCase{"textYesLower", Value::text("yes"), true, 0, 0.0, "yes"},
        ReadCase{"textTrueCapitals", Value::text("TRUE"), true, 0, 0.0, "TRUE"},
        ReadCase{"textNo", Value::text("no"), false, 0, 0.0, "no"},
        ReadCase{"textEmpty", Value::text(""), false, 0, 0.0, ""},
        ReadCase{"data", Value::data("YES"), false, 0, 0.0, std::nullopt},
        ReadCase{"array", Value::array({Value::integer(1)}), false, 0, 0.0, std::nullopt},
        ReadCase{"dictionary", Value::dictionary({{"a", Value::integer(1)}}), false, 0, 0.0, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UserDefaults, AbsentKeyReadsAsNothing) {
    auto store = UserDefaults::inMemory();
    EXPECT_FALSE(store->objectForKey("missing"));
    EXPECT_FALSE(store->boolForKey("missing"));
    EXPECT_EQ(store->integerForKey("missing"), 0);
    EXPECT_EQ(store->doubleForKey("missing"), 0.0);
    EXPECT_FALSE(store->stringForKey("missing"));
    EXPECT_FALSE(store->dataForKey("missing"));
    EXPECT_FALSE(store->arrayForKey("missing"));
}

// Stores the same three bytes once as data and once as text, so only the kind can decide which
// reader answers. The last two checks show that equal numbers of different kinds are not equal
// values.
TEST(UserDefaults, DataAndTextAreKeptApart) {
    auto store = UserDefaults::inMemory();
    store->setData("bytes", "abc");
    store->setString("text", "abc");
    EXPECT_EQ(store->dataForKey("bytes"), "abc");
    EXPECT_FALSE(store->stringForKey("bytes"));
    EXPECT_EQ(store->stringForKey("text"), "abc");
    EXPECT_FALSE(store->dataForKey("text"));
    EXPECT_FALSE(Value::integer(1) == Value::real(1.0));
    EXPECT_FALSE(Value::integer(1) == Value::boolean(true));
}

TEST(UserDefaults, RegisteredValuesAnswerUntilSomethingIsStored) {
    auto store = UserDefaults::inMemory();
    store->registerDefaults({{"columns", Value::integer(3)}, {"style", Value::text("expanded")}});
    EXPECT_EQ(store->integerForKey("columns"), 3);
    EXPECT_EQ(store->stringForKey("style"), "expanded");

    store->setInteger("columns", 5);
    EXPECT_EQ(store->integerForKey("columns"), 5);
    // Removing the stored 5 uncovers the registered 3 again.
    store->removeObject("columns");
    EXPECT_EQ(store->integerForKey("columns"), 3);

    // A stored value of another type hides the registered one.
    store->setString("columns", "4");
    // The text "4" wins over the registered 3 and then converts to 0. A reader does not fall back
    // to the registered value because the stored one has the wrong kind.
    EXPECT_EQ(store->integerForKey("columns"), 0);

    // Registration is not storage.
    EXPECT_EQ(store->storedKeys(), std::vector<std::string>{"columns"});
    store->removePersistentDomain();
    EXPECT_EQ(store->integerForKey("columns"), 3);
    EXPECT_TRUE(store->storedKeys().empty());
}

// Registration comes before the write on purpose: setBool() writes the whole file, so a registered
// value that leaked into the stored ones would be found on reopening.
TEST(UserDefaults, RegisteredValuesAreNeverWritten) {
    TempDir dir;
    fs::path file = dir.path() / "defaults.json";
    {
        auto store = UserDefaults::open(file);
        store->registerDefaults({{"registered", Value::boolean(true)}});
        store->setBool("stored", true);
    }
    auto reopened = UserDefaults::open(file);
    EXPECT_TRUE(reopened->boolForKey("stored"));
    EXPECT_FALSE(reopened->objectForKey("registered"));
}

TEST(UserDefaults, EveryTypeSurvivesTheFile) {
    TempDir dir;
    // The folder "sub" does not exist yet, so the first write has to create it.
    fs::path file = dir.path() / "sub" / "defaults.json";
    // Puts containers inside containers, including empty ones, and bytes that are not text, so the
    // recursion of both encoder and decoder is covered.
    Value nested = Value::dictionary({
        {"list", Value::array({Value::integer(-1), Value::text("two"), Value::array({Value::boolean(false)}),
                               Value::dictionary({})})},
        {"bytes", Value::data(allBytes())},
        {"empty", Value::array({})},
    });
    // Mostly edge values: both ends of the integer range, a whole real that must not return as an
    // integer, the smallest positive double, infinities, text that needs escaping, and empty text
    // beside empty data. The last key shows that separators in a key have no meaning.
    std::map<std::string, Value> values = {
        {"true", Value::boolean(true)},
        {"false", Value::boolean(false)},
        {"max", Value::integer(std::numeric_limits<std::int64_t>::max())},
        {"min", Value::integer(std::numeric_limits<std::int64_t>::min())},
        {"real", Value::real(0.1)},
        {"wholeReal", Value::real(4.0)},
        {"negativeZero", Value::real(-0.0)},
        {"tiny", Value::real(5e-324)},
        {"infinity", Value::real(std::numeric_limits<double>::infinity())},
        {"minusInfinity", Value::real(-std::numeric_limits<double>::infinity())},
        {"text", Value::text("Grüße \"quoted\" \n\t\\ ✓")},
        {"emptyText", Value::text("")},
        {"digits", Value::text("4")},
        {"data", Value::data(allBytes())},
        {"emptyData", Value::data("")},
        {"nested", nested},
        {"key with spaces/and.dots", Value::integer(1)},
    };
    {
        auto store = UserDefaults::open(file);
        for (const auto& [key, value] : values) store->setObject(key, value);
    }
    auto reopened = UserDefaults::open(file);
    for (const auto& [key, value] : values) {
        std::optional<Value> read = reopened->objectForKey(key);
        ASSERT_TRUE(read) << key;
        // Checked apart from equality so that a failure shows whether the kind or the contents
        // went wrong.
        EXPECT_EQ(read->type(), value.type()) << key;
        EXPECT_EQ(*read, value) << key;
    }
    // -0.0 and 0.0 compare equal, so the comparison in the loop cannot notice a lost sign.
    EXPECT_TRUE(std::signbit(*reopened->objectForKey("negativeZero")->asDouble()));
    EXPECT_EQ(reopened->storedKeys().size(), values.size());

    // NaN is kept out of the table above because it does not equal itself. It is checked with
    // std::isnan and by its kind instead.
    reopened->setDouble("nan", std::nan(""));
    auto again = UserDefaults::open(file);
    EXPECT_TRUE(std::isnan(again->doubleForKey("nan")));
    EXPECT_EQ(again->objectForKey("nan")->type(), ValueType::real);
}

TEST(UserDefaults, ChangesAreWrittenAtOnceAndLeaveNoTemporaryFiles) {
    TempDir dir;
    fs::path file = dir.path() / "defaults.json";
    auto store = UserDefaults::open(file);
    // Opening a missing file only reads. The file first appears with the first change.
    EXPECT_FALSE(fs::exists(file));  // nothing written until something changes

    for (int i = 0; i < 20; ++i) store->setInteger("counter", i);
    // The first store is still open here, so the value can only have come from a write made by
    // setInteger() itself and not from one made on closing.
    EXPECT_EQ(UserDefaults::open(file)->integerForKey("counter"), 19);
    store->removeObject("counter");
    EXPECT_FALSE(UserDefaults::open(file)->objectForKey("counter"));
    // After more than twenty writes only the real file may remain; a temporary that was not
    // renamed or removed would show up here.
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"defaults.json"});
    // The mask picks out the group and other bits, all of which must be clear: only the owner has
    // access to the preferences.
    EXPECT_EQ(fs::status(file).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

TEST(UserDefaults, RemovePersistentDomainRewritesTheFileEmpty) {
    TempDir dir;
    fs::path file = dir.path() / "defaults.json";
    auto store = UserDefaults::open(file);
    store->setBool("a", true);
    store->setString("b", "x");
    store->removePersistentDomain();
    EXPECT_FALSE(store->objectForKey("a"));
    EXPECT_FALSE(store->objectForKey("b"));
    EXPECT_TRUE(UserDefaults::open(file)->storedKeys().empty());
    // The file must still be there and parse as an empty container; deleting it would not pass,
    // since an empty string does not parse.
    EXPECT_TRUE(nlohmann::json::parse(readFile(file)).empty());
}

TEST(UserDefaults, DamagedFileIsMovedAsideAndTheStoreStartsEmpty) {
    // Covers an object cut off in the middle, an empty file, two valid JSON documents that are not
    // objects, and bytes that are not UTF-8.
    for (const std::string& damaged : {std::string("{\"a\": {\"type\": \"integer\", \"value\": 1"), std::string(""),
                                       std::string("[1, 2]"), std::string("\"text\""), std::string("\xff\xfe{}")}) {
        TempDir dir;
        fs::path file = dir.path() / "defaults.json";
        writeFile(file, damaged);

        auto store = UserDefaults::open(file);
        EXPECT_TRUE(store->storedKeys().empty());
        std::vector<std::string> entries = folderEntries(dir.path());
        // A single entry shows that the file was moved and not copied, and that opening did not
        // write a new one in its place.
        ASSERT_EQ(entries.size(), 1u) << damaged;
        // rfind() with position 0 can only match at the start, so this tests for a prefix. The
        // rest of the name depends on the time.
        EXPECT_EQ(entries[0].rfind("defaults.json.damaged-", 0), 0u) << entries[0];
        EXPECT_EQ(readFile(dir.path() / entries[0]), damaged);

        store->setBool("fresh", true);
        EXPECT_TRUE(UserDefaults::open(file)->boolForKey("fresh"));
        // Later writes go to the normal path and must leave the file that was set aside untouched.
        EXPECT_EQ(readFile(dir.path() / entries[0]), damaged);
    }
}

TEST(UserDefaults, WhatIsSetAsideAtOpenIsToldAndAFifoOrAFolderNeverBlocksTheStart) {
    using Reason = UserDefaults::SetAside::Reason;
    // Each case prepares the path in its own way and names the reason expected. Having no reason
    // means that nothing may be moved, which holds for a missing file just as for a good one.
    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
        std::optional<Reason> reason;
    } cases[] = {
        {"no file", [](const fs::path&) {}, std::nullopt},
        {"a good file", [](const fs::path& f) { writeFile(f, "{}"); }, std::nullopt},
        {"a damaged file", [](const fs::path& f) { writeFile(f, "{\"a\":"); }, Reason::damaged},
        {"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, Reason::notAFile},
        {"a folder", [](const fs::path& f) { fs::create_directories(f / "inside"); }, Reason::notAFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path file = dir.path() / "defaults.json";
        c.make(file);
        // Opening a FIFO for reading normally waits until someone opens it for writing. Nobody
        // does so here, so a store that simply opened the path would hang in this line.
        auto store = UserDefaults::open(file);  // returns: nothing waits for a writer
        const auto aside = store->setAsideAtOpen();
        ASSERT_EQ(aside.has_value(), c.reason.has_value());
        if (aside) {
            EXPECT_EQ(aside->reason, *c.reason);
            EXPECT_EQ(aside->movedTo.parent_path(), dir.path());
            EXPECT_EQ(aside->movedTo.filename().string().rfind("defaults.json.damaged-", 0), 0u);
            // symlink_status() looks only at the entry itself and does not open it, so the check
            // works for a FIFO and a folder too.
            EXPECT_TRUE(fs::exists(fs::symlink_status(aside->movedTo)));
        }
        // The path must be free again: with the folder or FIFO still in place, this write could
        // not leave a regular file there.
        store->setInteger("n", 3);
        EXPECT_TRUE(fs::is_regular_file(file));
        EXPECT_EQ(UserDefaults::open(file)->integerForKey("n"), 3);
    }
}

TEST(UserDefaults, TemporariesOfAKilledWriteAreRemovedAtOpen) {
    TempDir dir;
    const fs::path file = dir.path() / "defaults.json";
    // This store is released at the end of the statement, so no store is open when the leftover is
    // planted.
    UserDefaults::open(file)->setBool("kept", true);
    // Stands for a writer that was killed before its rename. The name has to follow the pattern of
    // the store's own temporaries, or the file would be left alone and the last check would fail.
    writeFile(dir.path() / ".defaults.json.tmp-Zx81Qa", "{\"half");
    auto store = UserDefaults::open(file);
    EXPECT_TRUE(store->boolForKey("kept"));
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"defaults.json"});
}

// A copy is wanted here, not a move: both the original and the copy must hold the same bytes
// afterwards. An in-memory store has no file to copy and gives nothing.
TEST(UserDefaults, KeepCopyLeavesTheFileAsItIsBesideItself) {
    TempDir dir;
    const fs::path file = dir.path() / "defaults.json";
    auto store = UserDefaults::open(file);
    EXPECT_FALSE(UserDefaults::inMemory()->keepCopy());
    store->setString("SavedDirectoriesDataKey", "text where data belongs");
    const std::string before = readFile(file);
    const auto copy = store->keepCopy();
    ASSERT_TRUE(copy);
    EXPECT_EQ(readFile(*copy), before);
    EXPECT_EQ(readFile(file), before);
}

// Each entry but the first fails to decode for a different cause: an unknown type, a value of the
// wrong kind, bad Base64, a bad item inside an array, and an entry that is no tagged object at
// all.
TEST(UserDefaults, UnknownEntriesAreSkippedButKept) {
    TempDir dir;
    fs::path file = dir.path() / "defaults.json";
    writeFile(file, R"({
        "good": {"type": "integer", "value": 4},
        "future": {"type": "date", "value": "2030-01-01"},
        "wrongValue": {"type": "integer", "value": "4"},
        "badData": {"type": "data", "value": "not base64!"},
        "badInside": {"type": "array", "value": [{"type": "integer", "value": 1}, {"type": "colour"}]},
        "notTagged": 17
    })");
    auto store = UserDefaults::open(file);
    EXPECT_EQ(store->integerForKey("good"), 4);
    EXPECT_EQ(store->storedKeys(), std::vector<std::string>{"good"});
    for (const char* key : {"future", "wrongValue", "badData", "badInside", "notTagged"}) {
        EXPECT_FALSE(store->objectForKey(key)) << key;
    }
    // The document as a whole is a JSON object, so single bad entries must not cause it to be
    // moved aside.
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"defaults.json"});

    // Setting an unrelated key rewrites the whole file, which is the moment at which unreadable
    // entries would be lost if they were not carried along.
    store->setBool("other", true);
    store->setBool("wrongValue", true);
    nlohmann::json written = nlohmann::json::parse(readFile(file));
    EXPECT_EQ(written["future"], (nlohmann::json{{"type", "date"}, {"value", "2030-01-01"}}));
    EXPECT_EQ(written["notTagged"], 17);
    // Setting the key replaced its raw entry, so the file holds the new value and not the old text
    // "4".
    EXPECT_EQ(written["wrongValue"], (nlohmann::json{{"type", "boolean"}, {"value", true}}));
    // An entry that reads as absent can still be removed, and the removal reaches the file.
    store->removeObject("future");
    EXPECT_FALSE(nlohmann::json::parse(readFile(file)).contains("future"));
}

TEST(UserDefaults, ObserversHearTheirKeyOnlyUntilCancelled) {
    auto store = UserDefaults::inMemory();
    int columns = 0;
    int style = 0;
    reactive::Cancellable columnsHandle = store->observe("columns", [&] { ++columns; });
    reactive::Cancellable styleHandle = store->observe("style", [&] { ++style; });

    store->setInteger("columns", 4);
    store->setInteger("columns", 4);  // a repeat is a change too
    store->setString("other", "x");
    // Both sets of the same value count, and the set of "other" reaches neither observer.
    EXPECT_EQ(columns, 2);
    EXPECT_EQ(style, 0);

    store->removeObject("columns");
    store->removeObject("columns");  // nothing left to remove
    // Two sets and one removal make 3. The second removal found nothing stored and is not
    // reported.
    EXPECT_EQ(columns, 3);

    store->registerDefaults({{"columns", Value::integer(3)}});
    EXPECT_EQ(columns, 3);

    store->setString("style", "minimal");
    store->removePersistentDomain();
    // One call for the set and one for the removal of the whole domain. The columns observer is
    // not called, since its key was already gone from the stored values.
    EXPECT_EQ(style, 2);
    EXPECT_EQ(columns, 3);

    columnsHandle.cancel();
    store->setInteger("columns", 5);
    EXPECT_EQ(columns, 3);
    {
        // Moving the handle into this block ends its life at the closing brace, which must stop
        // the calls just as cancel() does.
        reactive::Cancellable dropped = std::move(styleHandle);
    }
    store->setString("style", "expanded");
    EXPECT_EQ(style, 2);
}

TEST(UserDefaults, ObserverSeesTheNewValueAndMayUseTheStore) {
    auto store = UserDefaults::inMemory();
    std::vector<std::int64_t> seen;
    // Declared before observe() is called because the observer captures it by reference in order
    // to cancel itself.
    reactive::Cancellable handle;
    handle = store->observe("n", [&] {
        seen.push_back(store->integerForKey("n"));
        // Cancels from inside its own call, on the thread that already holds the observer's lock.
        // This works because that mutex is recursive.
        if (seen.size() == 2) handle.cancel();
        if (store->integerForKey("n") < 3) store->setInteger("n", store->integerForKey("n") + 1);
    });
    // Setting 1 calls the observer, which records 1 and sets 2. The nested call records 2, cancels
    // and then sets 3, which nobody hears. So two values are seen while the store ends at 3.
    store->setInteger("n", 1);
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(store->integerForKey("n"), 3);
}

// Four threads write one key each and read a neighbour's, while a fifth cancels an observer at an
// unpredictable moment. Each key has a single writer, so its final value is known.
TEST(UserDefaults, ConcurrentWritersAndReaders) {
    TempDir dir;
    fs::path file = dir.path() / "defaults.json";
    auto store = UserDefaults::open(file);
    std::atomic<int> notified{0};
    std::vector<reactive::Cancellable> handles;
    for (int t = 0; t < 4; ++t) {
        handles.push_back(store->observe("key" + std::to_string(t), [&] { notified.fetch_add(1); }));
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::string key = "key" + std::to_string(t);
            for (int i = 0; i < 25; ++i) {
                store->setInteger(key, i);
                (void)store->integerForKey("key" + std::to_string((t + 1) % 4));
            }
        });
    }
    std::thread canceller([&] { handles[3].cancel(); });
    for (auto& thread : threads) thread.join();
    canceller.join();
    // Three observers stay active and hear 25 sets each, which makes 75. The cancelled one adds
    // between 0 and 25, so only a lower bound can be checked.
    EXPECT_GE(notified.load(), 75);
    auto reopened = UserDefaults::open(file);
    // The last value each thread sets is 24. An older one would mean that a write with earlier
    // state had replaced a later one.
    for (int t = 0; t < 4; ++t) EXPECT_EQ(reopened->integerForKey("key" + std::to_string(t)), 24);
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"defaults.json"});
}

TEST(UserDefaults, HandleMayOutliveTheStore) {
    int calls = 0;
    // Declared outside the block so that it is still there when the store has been destroyed.
    reactive::Cancellable handle;
    {
        auto store = UserDefaults::inMemory();
        handle = store->observe("k", [&] { ++calls; });
        store->setBool("k", true);
    }
    // The state is gone by now, so cancelling must manage without it and must not call the
    // observer again.
    handle.cancel();
    EXPECT_EQ(calls, 1);
}

TEST(UserDefaults, NoCallStartsOnceCancelHasReturned) {
    auto store = UserDefaults::inMemory();
    std::atomic<int> calls{0};
    std::atomic<bool> stop{false};
    reactive::Cancellable handle = store->observe("k", [&] { calls.fetch_add(1); });
    // Keeps changing the key without pause, so that a call is likely to be due or running when
    // cancel() comes.
    std::thread writer([&] {
        for (std::int64_t i = 0; !stop.load(); ++i) store->setInteger("k", i);
    });
    while (calls.load() < 3) std::this_thread::yield();
    handle.cancel();
    // Read after cancel() has returned, when a call that was still running has finished. From here
    // on the count may not move, although the writer carries on.
    int afterCancel = calls.load();
    // Let the writer make a few more changes before it stops.
    std::int64_t seen = store->integerForKey("k");
    while (store->integerForKey("k") < seen + 3) std::this_thread::yield();
    stop.store(true);
    writer.join();
    // The writer has made further changes since the handle was cancelled, so equal counts mean
    // that none of them reached the observer.
    EXPECT_EQ(calls.load(), afterCancel);
}

TEST(UserDefaults, StandardIsReplaceable) {
    auto replacement = UserDefaults::inMemory();
    testsupport::ScopedDefault<&UserDefaults::setStandard> standard{replacement};
    // Compares the pointers: standard() must hand out the very same store, not a copy with equal
    // contents.
    EXPECT_EQ(UserDefaults::standard(), replacement);
    UserDefaults::standard()->setBool("x", true);
    EXPECT_TRUE(replacement->boolForKey("x"));
}

TEST(UserDefaults, StandardLivesInTheConfigFolder) {
    TempDir dir;
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    // Copied because a later setenv() may invalidate the pointer that getenv() returned.
    std::string saved = previous ? previous : "";
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    // Clears any store made earlier. The path is worked out only when standard() opens a new one,
    // so without this the changed variable would have no effect.
    UserDefaults::setStandard(nullptr);
    EXPECT_EQ(UserDefaults::standard()->filePath(), dir.path() / "glimmora" / "defaults.json");
    UserDefaults::standard()->setBool("written", true);
    EXPECT_TRUE(fs::exists(dir.path() / "glimmora" / "defaults.json"));
    // Drops the store that points into the temporary folder, so later tests do not write there.
    UserDefaults::setStandard(nullptr);
    // A variable that was not set has to be unset again; putting back an empty string would not be
    // the same state.
    if (previous) {
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
}

}  // namespace
}  // namespace glimmora::defaults
