/*
 * Exercises the preferences object against an in-memory or file-backed defaults store and a
 * recording Dock policy. Construction reads the stored column count and window style, applies the
 * Dock flag, and only then writes the style back. Values stored under a key with the wrong type
 * fall back to a default. The two observable settings differ in order: the column count is stored
 * before it is published, the window style is published before it is stored. Most tests therefore
 * fill the store first, construct the preferences, and then inspect both the object and the store.
 */
#include "library/PreferencesDataSource.h"

#include <gtest/gtest.h>

#include <climits>

#include "platform/dock/FakeDockPolicy.h"
#include "testsupport/ScopedDefault.h"
#include "testsupport/TestSupport.h"

namespace glimmora {
namespace {

using defaults::UserDefaults;
using defaults::Value;
using dock::FakeDockPolicy;

// An empty argument leaves the store without an entry, which is a different state from an entry
// holding empty text.
std::shared_ptr<UserDefaults> storeWith(std::optional<std::pair<std::string, Value>> entry) {
    auto store = UserDefaults::inMemory();
    if (entry) store->setObject(entry->first, entry->second);
    return store;
}

// Comparing raw texts rather than enum values lets a failed expectation print the words.
std::vector<std::string> recorded(const std::vector<WindowStyle>& styles) {
    std::vector<std::string> raw;
    for (WindowStyle style : styles) raw.emplace_back(rawValue(style));
    return raw;
}

TEST(WindowStyle, RawValuesAreExact) {
    EXPECT_EQ(windowStyleFromRawValue("expanded"), WindowStyle::expanded);
    EXPECT_EQ(windowStyleFromRawValue("minimal"), WindowStyle::minimal);
    // Matching is exact: neither letter case nor surrounding spaces are normalised, and empty text
    // is no style either.
    for (const char* other : {"Expanded", "MINIMAL", " minimal", "minimal ", "", "compact"}) {
        EXPECT_FALSE(windowStyleFromRawValue(other)) << other;
    }
    EXPECT_EQ(rawValue(WindowStyle::expanded), "expanded");
    EXPECT_EQ(rawValue(WindowStyle::minimal), "minimal");
}

TEST(PreferencesDataSource, FirstStartWithEmptyDefaults) {
    auto store = UserDefaults::inMemory();
    auto dock = std::make_shared<FakeDockPolicy>();
    PreferencesDataSource preferences(store, dock);

    EXPECT_EQ(preferences.windowStyle.value(), WindowStyle::expanded);
    EXPECT_EQ(preferences.numberOfColumns.value(), 3);
    EXPECT_EQ(preferences.indexSpeed(), IndexSpeed::standard);
    EXPECT_TRUE(preferences.shouldShowFTUE());
    EXPECT_TRUE(preferences.shouldPopupNotification());
    EXPECT_FALSE(preferences.showInDock());
    // With no stored flag the policy is still applied, as false, and activation follows it.
    EXPECT_EQ(dock->calls(), (std::vector<std::string>{"showsInTaskbar:false", "activate"}));
    // Only the window style is written back; everything else stays unwritten.
    EXPECT_EQ(store->storedKeys(), std::vector<std::string>{"window_style"});
    EXPECT_EQ(store->objectForKey("window_style"), Value::text("expanded"));
}

// One starting state of the "window_style" key, with both results to check: the style in memory
// and what the store holds after construction. They can disagree, because an unknown text is kept
// while the object runs as expanded. An empty optional means the key is absent.
struct WindowStyleCase {
    const char* name;
    std::optional<Value> stored;
    WindowStyle expected;
    std::optional<Value> storedAfterwards;
};

class StoredWindowStyle : public ::testing::TestWithParam<WindowStyleCase> {};

TEST_P(StoredWindowStyle, StartsTheStyleAndIsWrittenBackOnlyWhenValid) {
    const WindowStyleCase& c = GetParam();
    auto store = UserDefaults::inMemory();
    // The entry has to be in place before construction, since the starting style is taken from the
    // store there.
    if (c.stored) store->setObject("window_style", *c.stored);
    PreferencesDataSource preferences(store, nullptr);
    EXPECT_EQ(preferences.windowStyle.value(), c.expected);
    EXPECT_EQ(store->objectForKey("window_style"), c.storedAfterwards);
}

// Three outcomes are covered. A known text is used and stays the same. An unknown text such as
// "compact" or "Minimal" starts as expanded but is left untouched in the store. A value that isn't
// text, such as the integer 1 or the data bytes of "minimal", counts as absent, so "expanded"
// replaces it. The closing lambda turns each name into part of the test's name, so names must be
// unique and limited to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredWindowStyle,
    ::testing::Values(
        WindowStyleCase{"absent", std::nullopt, WindowStyle::expanded, Value::text("expanded")},
        WindowStyleCase{"expanded", Value::text("expanded"), WindowStyle::expanded, Value::text("expanded")},
        WindowStyleCase{"minimal", Value::text("minimal"), WindowStyle::minimal, Value::text("minimal")},
        WindowStyleCase{"otherCapitals", Value::text("Minimal"), WindowStyle::expanded, Value::text("Minimal")},
        WindowStyleCase{"allCapitals", Value::text("EXPANDED"), WindowStyle::expanded, Value::text("EXPANDED")},
        WindowStyleCase{"otherWord", Value::text("compact"), WindowStyle::expanded, Value::text("compact")},
        WindowStyleCase{"padded", Value::text(" minimal"), WindowStyle::expanded, Value::text(" minimal")},
        WindowStyleCase{"emptyText", Value::text(""), WindowStyle::expanded, Value::text("")},
        WindowStyleCase{"number", Value::integer(1), WindowStyle::expanded, Value::text("expanded")},
        WindowStyleCase{"boolean", Value::boolean(true), WindowStyle::expanded, Value::text("expanded")},
        WindowStyleCase{"dataOfTheWord", Value::data("minimal"), WindowStyle::expanded, Value::text("expanded")}),
    [](const auto& info) { return std::string(info.param.name); });

// There is no field for the stored value afterwards, because the test expects it to equal the one
// it started with.
struct IndexSpeedCase {
    const char* name;
    std::optional<Value> stored;
    IndexSpeed expected;
};

class StoredIndexSpeed : public ::testing::TestWithParam<IndexSpeedCase> {};

// Covers both construction and the getter: after the two have run, the key must hold what it held
// before, or still be absent. Unlike the window style, a missing speed isn't filled in with its
// default.
TEST_P(StoredIndexSpeed, IsFastOnlyForTheExactText) {
    const IndexSpeedCase& c = GetParam();
    auto store = UserDefaults::inMemory();
    if (c.stored) store->setObject("index_speed", *c.stored);
    PreferencesDataSource preferences(store, nullptr);
    EXPECT_EQ(preferences.indexSpeed(), c.expected);
    // Reading never writes.
    EXPECT_EQ(store->objectForKey("index_speed"), c.stored);
}

// Anything but the exact text "fast" yields standard, so misspelt and wrongly typed entries end up
// like an absent one.
INSTANTIATE_TEST_SUITE_P(Cases, StoredIndexSpeed,
                         ::testing::Values(IndexSpeedCase{"absent", std::nullopt, IndexSpeed::standard},
                                           IndexSpeedCase{"fast", Value::text("fast"), IndexSpeed::fast},
                                           IndexSpeedCase{"standard", Value::text("standard"), IndexSpeed::standard},
                                           IndexSpeedCase{"capitals", Value::text("FAST"), IndexSpeed::standard},
                                           IndexSpeedCase{"titleCase", Value::text("Fast"), IndexSpeed::standard},
                                           IndexSpeedCase{"otherWord", Value::text("slow"), IndexSpeed::standard},
                                           IndexSpeedCase{"emptyText", Value::text(""), IndexSpeed::standard},
                                           IndexSpeedCase{"number", Value::integer(1), IndexSpeed::standard},
                                           IndexSpeedCase{"boolean", Value::boolean(true), IndexSpeed::standard}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PreferencesDataSource, IndexSpeedIsStoredByItsRawValue) {
    auto store = UserDefaults::inMemory();
    PreferencesDataSource preferences(store, nullptr);
    // The getter is checked after each set, so a value read once and then kept would fail on the
    // switch back to standard.
    preferences.setIndexSpeed(IndexSpeed::fast);
    EXPECT_EQ(store->objectForKey("index_speed"), Value::text("fast"));
    EXPECT_EQ(preferences.indexSpeed(), IndexSpeed::fast);
    preferences.setIndexSpeed(IndexSpeed::standard);
    EXPECT_EQ(store->objectForKey("index_speed"), Value::text("standard"));
    EXPECT_EQ(preferences.persistantIndexSpeed(), "standard");
    EXPECT_EQ(preferences.indexSpeed(), IndexSpeed::standard);
}

// The expected value is an int although the store can hold wider integers, which is why one case
// goes past the int range.
struct ColumnsCase {
    const char* name;
    std::optional<Value> stored;
    int expected;
};

class StoredColumns : public ::testing::TestWithParam<ColumnsCase> {};

// The starting count is only read: an absent key stays absent although the object reports 3, and
// an out-of-range number stays in the store as it was.
TEST_P(StoredColumns, StartTheColumnCountWithoutWriting) {
    const ColumnsCase& c = GetParam();
    auto store = UserDefaults::inMemory();
    if (c.stored) store->setObject("number_of_columns", *c.stored);
    PreferencesDataSource preferences(store, nullptr);
    EXPECT_EQ(preferences.numberOfColumns.value(), c.expected);
    EXPECT_EQ(store->objectForKey("number_of_columns"), c.stored);
}

// Stored integers are taken as they are, including 0, -2 and 9, so code using the count can't
// assume a sensible range. Only the int limit applies: 1 << 40 is 1099511627776, which becomes
// INT_MAX instead of being cut to its low 32 bits, which are 0. Other types give the default 3
// even when they look numeric, so the real 4.0 isn't 4 and true isn't 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredColumns,
    ::testing::Values(ColumnsCase{"absent", std::nullopt, 3}, ColumnsCase{"four", Value::integer(4), 4},
                      ColumnsCase{"nineIsNotClamped", Value::integer(9), 9},
                      ColumnsCase{"zeroIsNotClamped", Value::integer(0), 0},
                      ColumnsCase{"negative", Value::integer(-2), -2},
                      ColumnsCase{"beyondIntSaturates", Value::integer(std::int64_t{1} << 40), INT_MAX},
                      ColumnsCase{"digitAsText", Value::text("4"), 3},
                      ColumnsCase{"real", Value::real(4.0), 3}, ColumnsCase{"boolean", Value::boolean(true), 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PreferencesDataSource, RawNumberOfColumnsStoresThenPublishesEveryTime) {
    auto store = UserDefaults::inMemory();
    PreferencesDataSource preferences(store, nullptr);
    std::vector<int> published;
    std::vector<std::optional<Value>> storedDuringDelivery;
    // Subscribing delivers the current value at once, which accounts for the leading 3 in the
    // expected list. The subscription is declared after the vectors its lambda captures by
    // reference, so it is destroyed before them.
    reactive::Cancellable subscription = preferences.numberOfColumns.sink([&](const int& n) {
        published.push_back(n);
        storedDuringDelivery.push_back(store->objectForKey("number_of_columns"));
    });
    // The repeated 4 must be published again, as equal values aren't filtered out, and 12 must
    // pass through unclamped.
    preferences.setRawNumberOfColumns(4);
    preferences.setRawNumberOfColumns(4);
    preferences.setRawNumberOfColumns(12);
    EXPECT_EQ(published, (std::vector<int>{3, 4, 4, 12}));
    // The first delivery comes from subscribing, when nothing is stored yet. Each later one
    // already finds its own number in the store, so a subscriber may read the key and get the new
    // count.
    EXPECT_EQ(storedDuringDelivery, (std::vector<std::optional<Value>>{std::nullopt, Value::integer(4),
                                                                        Value::integer(4), Value::integer(12)}));
    EXPECT_EQ(preferences.rawNumberOfColumns(), 12);
    EXPECT_EQ(preferences.numberOfColumns.value(), 12);
}

TEST(PreferencesDataSource, WindowStyleIsPublishedBeforeItIsStored) {
    // Starting from minimal makes the first set a real change, so the old stored text can be told
    // apart from the new one during delivery.
    auto store = storeWith(std::pair{std::string("window_style"), Value::text("minimal")});
    PreferencesDataSource preferences(store, nullptr);
    std::vector<WindowStyle> published;
    std::vector<std::optional<std::string>> storedDuringDelivery;
    reactive::Cancellable subscription = preferences.windowStyle.sink([&](const WindowStyle& style) {
        published.push_back(style);
        storedDuringDelivery.push_back(store->stringForKey("window_style"));
    });
    // Each delivery sees the text left by the step before. Subscribing sees "minimal", the first
    // expanded still sees "minimal", the second sees "expanded", and the final minimal sees
    // "expanded" too. A subscriber must therefore use the delivered style and not read the key.
    preferences.setWindowStyle(WindowStyle::expanded);
    preferences.setWindowStyle(WindowStyle::expanded);
    preferences.setWindowStyle(WindowStyle::minimal);

    EXPECT_EQ(recorded(published), (std::vector<std::string>{"minimal", "expanded", "expanded", "minimal"}));
    EXPECT_EQ(storedDuringDelivery,
              (std::vector<std::optional<std::string>>{"minimal", "minimal", "expanded", "expanded"}));
    // Once the last call has returned, the store has caught up with the published style.
    EXPECT_EQ(store->stringForKey("window_style"), "minimal");
    EXPECT_EQ(preferences.persistantWindowStyle(), "minimal");
}

TEST(PreferencesDataSource, DockPolicyAtStartFollowsTheStoredFlagBeforeTheStyleIsWritten) {
    struct Case {
        std::optional<Value> stored;
        const char* expected;
    };
    // Only a stored boolean true turns the flag on; the integer 1 and the text "YES" count as
    // false, like an absent key.
    for (const Case& c : {Case{std::nullopt, "showsInTaskbar:false"}, Case{Value::boolean(true), "showsInTaskbar:true"},
                          Case{Value::boolean(false), "showsInTaskbar:false"},
                          Case{Value::integer(1), "showsInTaskbar:false"},
                          Case{Value::text("YES"), "showsInTaskbar:false"}}) {
        auto store = UserDefaults::inMemory();
        if (c.stored) store->setObject("show_in_dock", *c.stored);
        // The style is written only after the Dock policy has run.
        class StyleCheckingDock : public FakeDockPolicy {
        public:
            explicit StyleCheckingDock(std::shared_ptr<UserDefaults> store) : store_(std::move(store)) {}
            // Looks at the store before handing on to the base class, which still has to run so
            // that "activate" appears among the recorded calls.
            void activate() override {
                styleWhenActivated = store_->objectForKey("window_style");
                FakeDockPolicy::activate();
            }
            // Starts as a text that the test never stores. Finding it empty later proves that
            // activate() ran and saw no style, rather than that it was never called.
            std::optional<Value> styleWhenActivated = Value::text("unset");

        private:
            std::shared_ptr<UserDefaults> store_;
        };
        auto dock = std::make_shared<StyleCheckingDock>(store);
        PreferencesDataSource preferences(store, dock);
        EXPECT_EQ(dock->calls(), (std::vector<std::string>{c.expected, "activate"}));
        EXPECT_EQ(dock->styleWhenActivated, std::nullopt);
        // Applying the flag must not store it, nor replace a wrongly typed entry with a boolean.
        EXPECT_EQ(store->objectForKey("show_in_dock"), c.stored);
    }
}

TEST(PreferencesDataSource, ShowInDockStoresThenAppliesAndActivates) {
    auto store = UserDefaults::inMemory();
    auto dock = std::make_shared<FakeDockPolicy>();
    PreferencesDataSource preferences(store, dock);
    // Construction has already recorded its own two calls; without clearing them the exact
    // comparisons below would fail.
    dock->clear();

    preferences.setShowInDock(true);
    EXPECT_EQ(store->objectForKey("show_in_dock"), Value::boolean(true));
    EXPECT_TRUE(preferences.showInDock());
    EXPECT_EQ(dock->calls(), (std::vector<std::string>{"showsInTaskbar:true", "activate"}));

    // Cleared again so that the second list holds just the calls made by switching the flag off.
    dock->clear();
    preferences.setShowInDock(false);
    EXPECT_EQ(store->objectForKey("show_in_dock"), Value::boolean(false));
    EXPECT_FALSE(preferences.showInDock());
    EXPECT_EQ(dock->calls(), (std::vector<std::string>{"showsInTaskbar:false", "activate"}));
}

TEST(PreferencesDataSource, WithoutADockPolicyNothingIsApplied) {
    auto store = UserDefaults::inMemory();
    PreferencesDataSource preferences(store, nullptr);
    // The flag is still stored and readable when there is no policy to pass it to.
    preferences.setShowInDock(true);
    // A direct call must also cope with the null policy and simply return.
    preferences.applyDockPolicy();
    EXPECT_TRUE(preferences.showInDock());
}

TEST(PreferencesDataSource, FlagsAreStoredBooleansWithTrueAsDefault) {
    auto store = UserDefaults::inMemory();
    store->setObject("shouldPopupNotification", Value::boolean(false));  // written from outside
    store->setObject("shouldShowFTUE", Value::integer(0));                // not a boolean: default
    // Both entries are in the store before construction, so the getters below report stored values
    // and not ones set through this object.
    PreferencesDataSource preferences(store, nullptr);
    EXPECT_FALSE(preferences.shouldPopupNotification());
    EXPECT_TRUE(preferences.shouldShowFTUE());

    // Setting replaces the wrongly typed integer with a real boolean, after which the getter stops
    // falling back to true.
    preferences.setShouldShowFTUE(false);
    EXPECT_EQ(store->objectForKey("shouldShowFTUE"), Value::boolean(false));
    EXPECT_FALSE(preferences.shouldShowFTUE());
    preferences.setShouldPopupNotification(true);
    EXPECT_EQ(store->objectForKey("shouldPopupNotification"), Value::boolean(true));
    EXPECT_TRUE(preferences.shouldPopupNotification());
}

TEST(PreferencesDataSource, ValuesCarryOverToTheNextRun) {
    testsupport::TempDir dir;
    auto file = dir.path() / "defaults.json";
    {
        // The inner scope destroys this object, and the store if nothing else holds it, before the
        // file is opened again. Every value set here differs from its default, so a lost entry
        // would show up below.
        PreferencesDataSource preferences(UserDefaults::open(file), nullptr);
        preferences.setWindowStyle(WindowStyle::minimal);
        preferences.setRawNumberOfColumns(5);
        preferences.setIndexSpeed(IndexSpeed::fast);
        preferences.setShowInDock(true);
        preferences.setShouldShowFTUE(false);
    }
    // Only the second run gets a policy, so its recorded calls come from the flag read back from
    // the file.
    auto dock = std::make_shared<FakeDockPolicy>();
    PreferencesDataSource preferences(UserDefaults::open(file), dock);
    EXPECT_EQ(preferences.windowStyle.value(), WindowStyle::minimal);
    EXPECT_EQ(preferences.numberOfColumns.value(), 5);
    EXPECT_EQ(preferences.indexSpeed(), IndexSpeed::fast);
    EXPECT_TRUE(preferences.showInDock());
    EXPECT_FALSE(preferences.shouldShowFTUE());
    EXPECT_EQ(dock->calls(), (std::vector<std::string>{"showsInTaskbar:true", "activate"}));
}

TEST(PreferencesDataSource, DefaultsToTheStandardStore) {
    auto store = UserDefaults::inMemory();
    {
        // The standard store has to be replaced before the preferences are constructed, because
        // the default constructor is given no store of its own. Declared first, this guard also
        // outlives the preferences object.
        testsupport::ScopedDefault<&UserDefaults::setStandard> standard{store};
        PreferencesDataSource preferences;
        preferences.setRawNumberOfColumns(6);
    }
    // The test's own pointer keeps the store alive past the scope, so the 6 can be read straight
    // from it, showing that the write went there.
    EXPECT_EQ(store->integerForKey("number_of_columns"), 6);
}

}  // namespace
}  // namespace glimmora
