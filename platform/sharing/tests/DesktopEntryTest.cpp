/*
 * Checks the reading of desktop entries from text to argument vector, with tables of inputs and
 * expected results. Parsing tests cover value escapes, lists, the choice of Name by locale and the
 * group boundaries. Exec tests take the next stage separately: splitting into words first, then
 * filling in field codes for one file. The rest covers the locale variables and the rule for which
 * desktops show an entry. In the Exec tables an expected std::nullopt means the value must be
 * refused as a whole.
 */
#include "platform/sharing/DesktopEntry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "testsupport/ScopedEnvironment.h"

namespace glimmora::sharing {
namespace {

using testsupport::ScopedEnvironment;

using Args = std::vector<std::string>;

struct SplitCase {
    const char* exec;
    std::optional<Args> expected;
};

TEST(DesktopEntryExecTest, SplitsByTheQuotingRules) {
    const std::vector<SplitCase> cases = {
        {"viewer --new", Args{"viewer", "--new"}},
        {"viewer   a\tb", Args{"viewer", "a", "b"}},
        {R"("/opt/my app/run" --x)", Args{"/opt/my app/run", "--x"}},
        {R"(viewer "say \"hi\" \$HOME \` \\ done")", Args{"viewer", R"(say "hi" $HOME ` \ done)"}},
        {R"(viewer "")", Args{"viewer", ""}},
        {R"(viewer pre"quoted part"post)", Args{"viewer", "prequoted partpost"}},
        {R"(viewer a\ b)", Args{"viewer", "a b"}},
        {"viewer %f %%", Args{"viewer", "%f", "%"}},
        {R"(viewer "open)", std::nullopt},
        {R"(viewer "bad \x escape")", std::nullopt},
        {R"(viewer trailing\)", std::nullopt},
        {"viewer %", std::nullopt},
        {"   ", std::nullopt},
        {"", std::nullopt},
    };
    for (const SplitCase& c : cases) EXPECT_EQ(splitExec(c.exec), c.expected) << c.exec;
}

struct ExpandCase {
    // icon varies because %i yields two arguments with an icon and none without.
    const char* exec;
    const char* icon;
    std::optional<Args> expected;
};

TEST(DesktopEntryExecTest, ExpandsFieldCodesForOneFile) {
    // The space, semicolon and dollar sign would each matter to a shell. Here the path must arrive
    // unchanged as one argument, while the URL form encodes them as %20, %3B and %24.
    const std::string file = "/tmp/a b;$x.png";
    const std::string url = "file:///tmp/a%20b%3B%24x.png";
    // Dropped codes leave no empty arguments behind, so six deprecated ones before %f still give
    // two arguments. A code may sit inside a word, as in --open=%f. Quotes are allowed around %c
    // but not around a file code, which is why the sh -c command is refused. An empty program name
    // is refused too.
    const std::vector<ExpandCase> cases = {
        {"viewer %f", "viewer-icon", Args{"viewer", file}},
        {"viewer %F", "viewer-icon", Args{"viewer", file}},
        {"viewer %u", "viewer-icon", Args{"viewer", url}},
        {"viewer %U", "viewer-icon", Args{"viewer", url}},
        {"viewer %i %f", "viewer-icon", Args{"viewer", "--icon", "viewer-icon", file}},
        {"viewer %i %f", "", Args{"viewer", file}},
        {"viewer %c %k %f", "viewer-icon", Args{"viewer", "Picture Viewer", "/apps/viewer.desktop", file}},
        {"viewer 100%% %f", "viewer-icon", Args{"viewer", "100%", file}},
        {"viewer %d %D %n %N %v %m %f", "viewer-icon", Args{"viewer", file}},
        {"viewer --open=%f", "viewer-icon", Args{"viewer", "--open=" + file}},
        {R"("/opt/my app/viewer" --title "%c" %U)", "", Args{"/opt/my app/viewer", "--title", "Picture Viewer", url}},
        {"viewer --new", "viewer-icon", Args{"viewer", "--new", file}},
        {"viewer %x", "viewer-icon", std::nullopt},
        {R"(viewer "%f")", "viewer-icon", std::nullopt},
        {R"(sh -c "viewer %u")", "viewer-icon", std::nullopt},
        {R"(viewer "open %f)", "viewer-icon", std::nullopt},
        {R"("" %f)", "viewer-icon", std::nullopt},
    };
    for (const ExpandCase& c : cases) {
        DesktopEntry entry;
        entry.path = "/apps/viewer.desktop";
        entry.name = "Picture Viewer";
        entry.icon = c.icon;
        entry.exec = c.exec;
        EXPECT_EQ(execArguments(entry, file), c.expected) << c.exec;
    }
}

TEST(DesktopEntryParseTest, ReadsTheDesktopEntryGroup) {
    // Spaces around "=" are not part of the value, the first of two Name lines wins, and the keys
    // of the action group at the end must not replace those of the main group.
    const auto entry = parseDesktopEntry(R"(# a comment
[Desktop Entry]
Type = Application
Name=Tab\tand\snewline\nback\\slash
Icon=viewer-icon
Exec=viewer \\"%f\\"
TryExec=viewer
MimeType=image/png;image/jpeg;odd\;type;
OnlyShowIn=GNOME;XFCE;
NotShowIn=KDE
NoDisplay=true
Hidden=false
Terminal=true
Name=Second Name Ignored

[Desktop Action new]
Name=Action Name
Exec=other
)",
                                         "/apps/viewer.desktop", "C");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->path, "/apps/viewer.desktop");
    EXPECT_EQ(entry->type, "Application");
    EXPECT_EQ(entry->name, "Tab\tand newline\nback\\slash");
    EXPECT_EQ(entry->icon, "viewer-icon");
    // Only the value escapes are undone at this stage: each double backslash becomes one, and the
    // quotes stay. Exec quoting is a second layer, left to splitExec.
    EXPECT_EQ(entry->exec, R"(viewer \"%f\")");
    EXPECT_EQ(entry->tryExec, "viewer");
    // An escaped semicolon belongs to the element, and the closing semicolon adds no empty one.
    EXPECT_EQ(entry->mimeTypes, (Args{"image/png", "image/jpeg", "odd;type"}));
    EXPECT_EQ(entry->onlyShowIn, (Args{"GNOME", "XFCE"}));
    EXPECT_EQ(entry->notShowIn, (Args{"KDE"}));
    EXPECT_TRUE(entry->noDisplay);
    EXPECT_FALSE(entry->hidden);
    EXPECT_TRUE(entry->terminal);
}

TEST(DesktopEntryParseTest, DefaultsAndMissingGroup) {
    const auto plain = parseDesktopEntry("[Desktop Entry]\nType=Application\nName=Plain\nExec=plain\n", "", "");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->noDisplay);
    EXPECT_FALSE(plain->hidden);
    EXPECT_FALSE(plain->terminal);
    EXPECT_TRUE(plain->mimeTypes.empty());

    // Type, Name and Exec are not required for parsing, so an entry with nothing but Hidden=true
    // still delivers its flag.
    const auto hidden = parseDesktopEntry("[Desktop Entry]\nHidden=true\n", "", "");
    ASSERT_TRUE(hidden);
    EXPECT_TRUE(hidden->hidden);

    EXPECT_FALSE(parseDesktopEntry("[Desktop Action x]\nName=Nope\n", "", ""));
    EXPECT_FALSE(parseDesktopEntry("", "", ""));
}

struct LocaleCase {
    const char* locale;
    const char* name;
};

TEST(DesktopEntryParseTest, PicksTheNameForTheLocale) {
    const char* text = "[Desktop Entry]\n"
                       "Name=Default\n"
                       "Name[sr]=Sr\n"
                       "Name[sr_YU]=SrYU\n"
                       "Name[sr@Latn]=SrLatn\n"
                       "Name[sr_YU@Latn]=SrYULatn\n"
                       "Name[de]=De\n";
    // For "sr_CS@Latn" the keys are sr_CS@Latn, sr_CS, sr@Latn and sr. The text has no name for
    // the first two, so the third gives SrLatn before plain Sr is reached. The encoding plays no
    // part, and "C.UTF-8" behaves like "C".
    const std::vector<LocaleCase> cases = {
        {"sr_YU.UTF-8@Latn", "SrYULatn"}, {"sr_YU@Latn", "SrYULatn"}, {"sr_YU", "SrYU"},
        {"sr_CS@Latn", "SrLatn"},         {"sr_CS.UTF-8", "Sr"},      {"sr", "Sr"},
        {"de_DE.UTF-8", "De"},            {"fr_FR", "Default"},      {"C", "Default"},
        {"POSIX", "Default"},             {"C.UTF-8", "Default"},     {"", "Default"},
    };
    for (const LocaleCase& c : cases) {
        const auto entry = parseDesktopEntry(text, "", c.locale);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->name, c.name) << c.locale;
    }
}

TEST(DesktopEntryParseTest, MessagesLocaleComesFromLcAllThenLcMessagesThenLang) {
    {
        ScopedEnvironment all("LC_ALL", "de_DE.UTF-8");
        ScopedEnvironment messages("LC_MESSAGES", "fr_FR.UTF-8");
        ScopedEnvironment lang("LANG", "sr_YU");
        EXPECT_EQ(messagesLocaleFromEnvironment(), "de_DE.UTF-8");
    }
    {
        // A variable that is set but empty is passed over just like one that is unset.
        ScopedEnvironment all("LC_ALL", "");
        ScopedEnvironment messages("LC_MESSAGES", "fr_FR.UTF-8");
        ScopedEnvironment lang("LANG", "sr_YU");
        EXPECT_EQ(messagesLocaleFromEnvironment(), "fr_FR.UTF-8");
    }
    {
        ScopedEnvironment all("LC_ALL", nullptr);
        ScopedEnvironment messages("LC_MESSAGES", nullptr);
        ScopedEnvironment lang("LANG", "sr_YU");
        EXPECT_EQ(messagesLocaleFromEnvironment(), "sr_YU");
    }
}

struct DesktopCase {
    std::vector<std::string> onlyShowIn;
    std::vector<std::string> notShowIn;
    const char* current;
    bool shown;
};

TEST(DesktopEntryParseTest, OnlyShowInAndNotShowInAgainstTheCurrentDesktops) {
    // One match anywhere in the colon-separated list is enough, and case matters, so "gnome" does
    // not match GNOME. With no known desktop, OnlyShowIn hides the entry while NotShowIn leaves it
    // shown.
    const std::vector<DesktopCase> cases = {
        {{}, {}, "", true},
        {{}, {}, "GNOME", true},
        {{"GNOME"}, {}, "ubuntu:GNOME", true},
        {{"GNOME"}, {}, "KDE", false},
        {{"GNOME"}, {}, "", false},
        {{}, {"KDE"}, "KDE", false},
        {{}, {"KDE"}, "X-Cinnamon:KDE", false},
        {{}, {"KDE"}, "GNOME", true},
        {{}, {"KDE"}, "", true},
        {{"gnome"}, {}, "GNOME", false},
    };
    for (const DesktopCase& c : cases) {
        DesktopEntry entry;
        entry.onlyShowIn = c.onlyShowIn;
        entry.notShowIn = c.notShowIn;
        EXPECT_EQ(shownOnDesktops(entry, c.current), c.shown) << c.current;
    }
}

}  // namespace
}  // namespace glimmora::sharing
