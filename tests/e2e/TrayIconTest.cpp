// The tray icon under a real X server with a real XEmbed tray (trayer), driven as a user
// would: the icon docks; a click shows and hides the search window; a folder dropped on the
// icon is added and selected, with a hint that leaves the focus where it was; a new
// screenshot animates the icon and can be dragged off it onto another application.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QColor>
#include <QImage>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include "library/Directory.h"
#include "platform/defaults/UserDefaults.h"
#include "testsupport/TestSupport.h"
#include "tests/e2e/XdndPeers.h"

// Drives the built application from outside, as a separate process, and judges it by what the X
// server, its event log and its saved defaults show. The fixture connects to the display, starts a
// tray if none runs and lays out a temporary home; a test then seeds the defaults, launches the
// application and waits for its icon before touching the pointer. Input goes in as injected
// pointer events, and results are polled with a deadline because the application, the tray and the
// window manager all act in their own time. Seeding has to come before launching, so that the
// application starts with the folder already saved.
extern char** environ;

namespace glimmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// An upper bound, not a delay: a wait ends as soon as its condition holds, so only a failing check
// costs the full 20 seconds.
constexpr auto kWait = 20s;

// Tests the condition before looking at the clock, so it runs at least once even with a bound of
// zero. The condition may have side effects, and callers use that to keep the value they found.
// The steady clock keeps the deadline right if the system time is changed.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds bound = kWait) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Replies from xcb are allocated with malloc, so they must go back through free rather than
// delete. A failed request gives a null reply; the pointer is then empty, the deleter does not
// run, and callers test it before reading.
template <class T>
std::unique_ptr<T, decltype(&std::free)> own(T* raw) {
    return {raw, &std::free};
}

// A child process with its own environment; asked to end (SIGTERM) when it goes away,
// killed after a bound, always reaped.
class Child {
public:
    // The pointer arrays borrow the strings of argv and environment, which only have to live until
    // the spawn call returns. Both arrays need the closing null pointer, since that is how their
    // length is found.
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::vector<char*> envp;
        for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        // The program is looked up in PATH. The call returns an error number on failure and leaves
        // the pid unspecified, so it is set back to -1, the value the destructor and the callers
        // of pid() take to mean no child.
        if (posix_spawnp(&pid_, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
    }
    // The guard matters beyond saving work: kill() with 0 signals the whole process group of the
    // test, and with -1 every process it may signal.
    ~Child() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        // With WNOHANG, waitpid returns 0 while the child still runs and its pid once it has been
        // reaped, so this polls without blocking. Only after SIGKILL is a blocking wait used, as
        // the child can no longer ignore the request.
        if (!waitFor([this] { return ::waitpid(pid_, nullptr, WNOHANG) == pid_; }, 10s)) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // A copy would signal and reap the same pid a second time, when the number may already belong
    // to another process.
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

std::vector<std::string> currentEnvironment() {
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) result.emplace_back(*entry);
    return result;
}

// The test's own view of the X server: windows, focus, pixels and the pointer.
class X {
public:
    // A null display name makes xcb use DISPLAY and store the screen number in screen_. The
    // connection object is not null even on failure, so the error state has to be asked for; on
    // error the ids stay at none and connected() reports false.
    X() : c_(xcb_connect(nullptr, &screen_)) {
        if (xcb_connection_has_error(c_)) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        pid_ = atom("_NET_WM_PID");
        xembedInfo_ = atom("_XEMBED_INFO");
        wmName_ = atom("_NET_WM_NAME");
        utf8_ = atom("UTF8_STRING");
    }
    ~X() { xcb_disconnect(c_); }
    bool connected() const { return xcb_connection_has_error(c_) == 0; }
    xcb_connection_t* connection() const { return c_; }

    // Passing 0 creates the atom if nobody has used the name yet. Atoms belong to the server, so
    // the number is the same on another connection, which lets tests compare atoms from two X
    // objects.
    xcb_atom_t atom(const char* name) {
        auto r = own(xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
        return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }
    // A system tray announces itself by owning a selection named after its screen,
    // _NET_SYSTEM_TRAY_S0 for screen 0. Asking for the owner therefore finds any tray, not just
    // the one started here.
    bool trayRuns() {
        const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen_);
        auto r = own(xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, atom(name.c_str())), nullptr));
        return r && r->owner != XCB_NONE;
    }

    // The tray icon: the process's window named "Glimmora" that carries XEmbed information
    // and that the window manager does not manage.
    std::optional<xcb_window_t> trayIcon(pid_t pid) {
        // The search window has the same title, so the override-redirect flag is what tells the
        // two apart.
        return titled(pid, "Glimmora", true);
    }
    // The process's window with this title.
    std::optional<xcb_window_t> titled(pid_t pid, const std::string& title, bool overrideRedirect) {
        // Searches below the root's direct children because a docked icon sits inside the tray's
        // window and a window manager may wrap a managed window in a frame. A window without a pid
        // property gives an empty optional, which differs from any pid and so is rejected.
        return find(root_, 0, [&](xcb_window_t w) {
            if (windowPid(w) != pid || name(w) != title || !hasProperty(w, xembedInfo_)) return false;
            auto a = own(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr));
            return a && static_cast<bool>(a->override_redirect) == overrideRedirect;
        });
    }
    // The process's windows on screen that the window manager does not manage (menus,
    // hints), other than except.
    std::vector<xcb_window_t> unmanagedShown(pid_t pid, xcb_window_t except) {
        // Looks only at direct children of the root: menus and hints bypass the window manager, so
        // they are not put inside a frame. The icon is passed as except because it too can be a
        // child of the root while undocked.
        std::vector<xcb_window_t> found;
        auto tree = own(xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr));
        if (!tree) return found;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const xcb_window_t w = children[i];
            if (w == except || windowPid(w) != pid) continue;
            auto a = own(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr));
            if (a && a->override_redirect && a->map_state == XCB_MAP_STATE_VIEWABLE) found.push_back(w);
        }
        return found;
    }
    void rightClick(int x, int y) {
        move(x, y);
        xcb_test_fake_input(c_, XCB_BUTTON_PRESS, 3, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, 3, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }
    bool viewable(xcb_window_t w) {
        auto a = own(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr));
        // Viewable means that the window and all its ancestors are mapped, so a mapped window
        // inside a hidden parent does not count.
        return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    xcb_window_t parent(xcb_window_t w) {
        auto t = own(xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr));
        return t ? t->parent : XCB_NONE;
    }
    xcb_window_t root() const { return root_; }
    // w's rectangle in root coordinates: x, y, width, height.
    std::optional<std::array<int, 4>> rect(xcb_window_t w) {
        // The geometry reply gives a position relative to the parent, which is useless for a
        // docked or framed window. Only its size is used; the position comes from translating the
        // window's own origin to the root. Either reply is null if the window has gone.
        auto g = own(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr));
        auto at = own(xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, root_, 0, 0), nullptr));
        if (!g || !at) return std::nullopt;
        return std::array<int, 4>{at->dst_x, at->dst_y, g->width, g->height};
    }
    xcb_window_t focus() {
        auto f = own(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        return f ? f->focus : XCB_NONE;
    }
    // True when the focus is on w or inside it.
    bool focusIn(xcb_window_t w) {
        // Toolkits may put the focus on a child window, so this climbs from the focused window
        // towards the root, at most eight steps. A special focus value that is no real window has
        // no parent to query, and the walk ends there with false.
        xcb_window_t current = focus();
        for (int depth = 0; depth < 8 && current != XCB_NONE && current != root_; ++depth) {
            if (current == w) return true;
            current = parent(current);
        }
        return false;
    }
    QImage grab(xcb_window_t w) {
        auto g = own(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr));
        if (!g) return {};
        auto image = own(xcb_get_image_reply(
            c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, g->width, g->height, ~0u), nullptr));
        // The pixels are read as four bytes each, so a shallower format or a failed grab gives a
        // null image instead of a read past the buffer. A 24 by 24 window needs at least 2304
        // bytes.
        if (!image || xcb_get_image_data_length(image.get()) < g->width * g->height * 4) return {};
        // This QImage only points into the reply, which is freed on return, so copy() must give
        // the result its own pixels. Dividing the length by the height gives the row stride: 2304
        // / 24 is 96 bytes.
        return QImage(xcb_get_image_data(image.get()), g->width, g->height,
                      xcb_get_image_data_length(image.get()) / g->height, QImage::Format_RGB32)
            .copy();
    }

    void move(int x, int y) {
        xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<std::int16_t>(x),
                            static_cast<std::int16_t>(y), 0);
        sync();
    }
    void button(bool down) {
        xcb_test_fake_input(c_, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }
    // The pointer moves first because the server delivers a press to the window under the pointer
    // at that moment.
    void click(int x, int y) {
        move(x, y);
        button(true);
        button(false);
    }
    // Requests are buffered and the server handles one connection's requests in order, so waiting
    // for this small reply proves that the ones before it were processed. It does not mean that
    // the application has reacted yet; that still needs waitFor.
    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

private:
    // Depth first, testing a window before its children. The root's children are depth 0 and
    // descent stops at depth 5, so six levels are searched. A window destroyed during the walk
    // yields no tree and is passed over, and the loop goes on with its siblings.
    std::optional<xcb_window_t> find(xcb_window_t w, int depth, const std::function<bool(xcb_window_t)>& match) {
        auto tree = own(xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr));
        if (!tree) return std::nullopt;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            if (match(children[i])) return children[i];
            if (depth < 5) {
                if (auto found = find(children[i], depth + 1, match)) return found;
            }
        }
        return std::nullopt;
    }
    bool hasProperty(xcb_window_t w, xcb_atom_t property) {
        auto r = own(xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
                                            nullptr));
        // The server reports type none for a property that is absent, so existence can be told
        // without knowing its type or reading all of its value.
        return r && r->type != XCB_NONE;
    }
    std::optional<pid_t> windowPid(xcb_window_t w) {
        auto r = own(xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, pid_, XCB_ATOM_CARDINAL, 0, 1), nullptr));
        // The length is in bytes. A missing property or one of another type returns no value, so
        // fewer than four bytes means there is no pid to read.
        if (!r || xcb_get_property_value_length(r.get()) < 4) return std::nullopt;
        return static_cast<pid_t>(*static_cast<const std::uint32_t*>(xcb_get_property_value(r.get())));
    }
    std::string name(xcb_window_t w) {
        // The length asked for is in units of four bytes, so up to 1024 bytes of title are read. A
        // window without this property gets an empty name.
        auto r = own(xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, wmName_, utf8_, 0, 256), nullptr));
        if (!r) return {};
        return {static_cast<const char*>(xcb_get_property_value(r.get())),
                static_cast<std::size_t>(xcb_get_property_value_length(r.get()))};
    }

    // Must stay declared before c_: members are initialised in declaration order, and xcb_connect
    // writes the screen number here while c_ is being initialised. The other way round, the 0
    // would overwrite it.
    int screen_ = 0;
    xcb_connection_t* c_;
    xcb_window_t root_ = XCB_NONE;
    xcb_atom_t pid_ = XCB_ATOM_NONE, xembedInfo_ = XCB_ATOM_NONE, wmName_ = XCB_ATOM_NONE, utf8_ = XCB_ATOM_NONE;
};

// A plain light picture, the kind of file the folder watch counts as a screenshot.
void writePicture(const fs::path& file) {
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(QColor(230, 230, 236));
    // The picture is written under a temporary name and then renamed, so the folder watch sees the
    // final name only with complete contents. The format is named because the .part suffix does
    // not tell it. A failed save returns from this function alone, not from the calling test.
    ASSERT_TRUE(image.save(QString::fromStdString(file.string() + ".part"), "PNG"));
    fs::rename(file.string() + ".part", file);
}

class TrayIconTest : public ::testing::Test {
protected:
    // A skip or fatal failure here keeps the test body from running, but TearDown still runs, so
    // the members it resets may be null.
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "needs an X server in DISPLAY";
        x_ = std::make_unique<X>();
        if (!x_->connected()) GTEST_SKIP() << "the X server in DISPLAY cannot be reached";
        // A tray that already runs is used as it is and tray_ stays null, which is how a later
        // test knows whether the tray is its own to replace.
        if (!x_->trayRuns()) {
            startTray();
            if (tray_->pid() <= 0) GTEST_SKIP() << "no system tray runs and trayer cannot be started";
            ASSERT_TRUE(waitFor([&] { return x_->trayRuns(); })) << "trayer never took the tray selection";
        }
        home_ = std::make_unique<testsupport::TempDir>();
        for (const char* dir : {"config", "cache", "state", "runtime", "Screenshots", "Other"}) {
            fs::create_directories(home_->path() / dir);
        }
        // A runtime directory is expected to be accessible to its owner alone, whatever the umask
        // gave it.
        fs::permissions(home_->path() / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        folder_ = home_->path() / "Screenshots";
        other_ = home_->path() / "Other";
        // Lies under the state directory that launch() passes to the application; the two have to
        // agree or events() finds nothing.
        events_ = home_->path() / "state" / "glimmora" / "events.jsonl";
    }
    void TearDown() override {
        // The processes end before the temporary home is removed, so neither the application nor
        // its writes are still in that directory when it goes.
        app_.reset();
        tray_.reset();
        home_.reset();
    }

    void startTray() {
        // The top edge and the height of 24 are relied on by the check that the hint hangs at 24
        // pixels or lower.
        tray_ = std::make_unique<Child>(
            std::vector<std::string>{"trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                                     "--height", "24", "--SetDockType", "true", "--transparent", "false", "--tint",
                                     "0x303034"},
            currentEnvironment());
    }

    fs::path defaultsFile() const { return home_->path() / "config" / "glimmora" / "defaults.json"; }

    // The watched folder saved and selected, the walkthrough seen, the first hint shown.
    void seedDefaults() {
        // Index 0 selects the single folder saved here. A test that drops another folder can thus
        // tell the change by the selected path.
        auto defaults = defaults::UserDefaults::open(defaultsFile());
        const auto directory = Directory::make(folder_.string());
        ASSERT_TRUE(directory.has_value());
        defaults->setData("SavedDirectoriesDataKey", encodeDirectories({*directory}));
        defaults->setInteger("SavedDirectoryIndexKey", 0);
        defaults->setBool("shouldShowFTUE", false);
        defaults->setInteger("notificationCountNew", 1);
    }

    // Inherited values are removed before new ones are added, because with duplicate names a
    // lookup would commonly find the inherited one first. The application then reads and writes
    // only below the temporary home for these directories.
    void launch() {
        std::vector<std::string> environment;
        for (const auto& e : currentEnvironment()) {
            bool keep = true;
            for (const char* prefix : {"HOME=", "XDG_CONFIG_HOME=", "XDG_CACHE_HOME=", "XDG_STATE_HOME=",
                                       "XDG_RUNTIME_DIR=", "XDG_DATA_HOME=", "QT_QPA_PLATFORM="}) {
                // A match at position 0 is a prefix test, so HOME= drops HOME=/x but leaves a name
                // that merely ends in HOME= alone.
                keep = keep && e.rfind(prefix, 0) != 0;
            }
            if (keep) environment.push_back(e);
        }
        const fs::path home = home_->path();
        for (const auto& [key, dir] : std::vector<std::pair<std::string, fs::path>>{
                 {"HOME", home}, {"XDG_CONFIG_HOME", home / "config"}, {"XDG_CACHE_HOME", home / "cache"},
                 {"XDG_STATE_HOME", home / "state"}, {"XDG_RUNTIME_DIR", home / "runtime"},
                 {"XDG_DATA_HOME", home / "data"}}) {
            environment.push_back(key + "=" + dir.string());
        }
        // Forces the X11 backend even in a Wayland session, since the windows are looked for on
        // the X server.
        environment.push_back("QT_QPA_PLATFORM=xcb");
        app_ = std::make_unique<Child>(std::vector<std::string>{GLIMMORA_APP_PATH}, environment);
        // Shows only that the process was spawned; whether it works is found out by waiting for
        // its windows.
        ASSERT_GT(app_->pid(), 0);
    }

    // The icon once the tray has embedded it and given it a size.
    xcb_window_t dockedIcon() {
        // The icon is looked up afresh on each try, as its window may be replaced while docking.
        // Being found is not enough: it must be viewable, have a parent other than the root and be
        // at least 16 by 16, or its centre would not yet be a place to click.
        std::optional<xcb_window_t> icon;
        const bool docked = waitFor([&] {
            icon = x_->trayIcon(app_->pid());
            if (!icon || !x_->viewable(*icon) || x_->parent(*icon) == x_->root()) return false;
            const auto r = x_->rect(*icon);
            return r && (*r)[2] >= 16 && (*r)[3] >= 16;
        });
        EXPECT_TRUE(docked) << "the icon never docked into the tray";
        return icon.value_or(XCB_NONE);
    }
    // Needs a window that still exists, as the rectangle is used without a check. With x 1800 and
    // width 24 the centre is at 1812.
    std::array<int, 2> centre(xcb_window_t w) {
        const auto r = x_->rect(w);
        return {(*r)[0] + (*r)[2] / 2, (*r)[1] + (*r)[3] / 2};
    }
    bool searchWindowShown() {
        const auto w = x_->titled(app_->pid(), "Glimmora", false);
        return w && x_->viewable(*w);
    }
    // Waits until the window exists, not until it is on screen; use searchWindowShown() for that.
    std::optional<xcb_window_t> searchWindow() {
        std::optional<xcb_window_t> found;
        waitFor([&] { return (found = x_->titled(app_->pid(), "Glimmora", false)).has_value(); });
        return found;
    }
    bool iconShowsTheDot(xcb_window_t icon) {
        const QImage pixels = x_->grab(icon);
        if (pixels.isNull()) return false;
        // Judges the icon by its centre pixel alone. Lightness runs from 0 to 255, so a grey of
        // 200 counts as the dot and one of 120 does not. A failed grab counts as no dot, so a wait
        // for the dot keeps trying.
        return QColor(pixels.pixel(pixels.width() / 2, pixels.height() / 2)).lightness() > 160;
    }
    std::vector<nlohmann::json> events(const std::string& name) {
        std::vector<nlohmann::json> result;
        // The log is read from the start on each call, so a poll sees lines added since. Before
        // the file exists the result is empty.
        std::ifstream in(events_);
        std::string line;
        while (std::getline(in, line)) {
            // Exceptions are turned off: a line caught half written parses to a discarded value,
            // which is no object and is skipped until a later read finds it whole.
            auto e = nlohmann::json::parse(line, nullptr, false);
            if (e.is_object() && e.value("event", std::string()) == name) result.push_back(e);
        }
        return result;
    }
    // Opens the defaults file anew to see what the application has saved by now. Missing data,
    // undecodable folders or an index outside the list all give nullopt, which equals no path, so
    // a waiting caller simply tries again. The index is tested for being negative before the cast,
    // which would turn -1 into a huge number.
    std::optional<std::string> selectedFolder() {
        auto defaults = defaults::UserDefaults::open(defaultsFile());
        const auto data = defaults->dataForKey("SavedDirectoriesDataKey");
        if (!data) return std::nullopt;
        const auto folders = decodeDirectories(*data);
        const auto index = defaults->integerForKey("SavedDirectoryIndexKey");
        if (!folders || index < 0 || static_cast<std::size_t>(index) >= folders->size()) return std::nullopt;
        const auto& folder = (*folders)[static_cast<std::size_t>(index)].base;
        if (!folder) return std::nullopt;
        return folder->path;
    }

    std::unique_ptr<X> x_;
    std::unique_ptr<Child> tray_;
    std::unique_ptr<testsupport::TempDir> home_;
    std::unique_ptr<Child> app_;
    fs::path folder_, other_, events_;
};

TEST_F(TrayIconTest, IconDocksAndAClickShowsAndHidesTheSearchWindow) {
    seedDefaults();
    launch();
    const xcb_window_t icon = dockedIcon();
    ASSERT_NE(icon, XCB_NONE);
    // The window must be up before the first click, otherwise that click would show it and the
    // checks below would be reversed.
    ASSERT_TRUE(waitFor([&] { return searchWindowShown(); })) << "the search window did not come up at launch";

    const auto [x, y] = centre(icon);
    x_->click(x, y);
    EXPECT_TRUE(waitFor([&] { return !searchWindowShown(); })) << "a click on the icon did not hide the window";
    x_->click(x, y);
    EXPECT_TRUE(waitFor([&] { return searchWindowShown(); })) << "a click on the icon did not show the window";
    const auto window = searchWindow();
    ASSERT_TRUE(window.has_value());
    EXPECT_TRUE(waitFor([&] { return x_->focusIn(*window); })) << "the shown window did not get the focus";
    // The log is written by another process, so the entries are waited for too. Their order is not
    // checked.
    EXPECT_TRUE(waitFor([&] { return !events("status_bar_click_open").empty(); }));
    EXPECT_TRUE(waitFor([&] { return !events("status_bar_click_close").empty(); }));
}

TEST_F(TrayIconTest, RightClickOpensTheSettingsMenuAtTheIcon) {
    seedDefaults();
    launch();
    const xcb_window_t icon = dockedIcon();
    ASSERT_NE(icon, XCB_NONE);
    ASSERT_TRUE(waitFor([&] { return searchWindowShown(); }));
    // With nothing unmanaged on screen beforehand, the first window found after the click can be
    // taken for the menu.
    EXPECT_TRUE(x_->unmanagedShown(app_->pid(), icon).empty());
    const auto [x, y] = centre(icon);
    x_->rightClick(x, y);
    std::vector<xcb_window_t> menus;
    ASSERT_TRUE(waitFor([&] { return !(menus = x_->unmanagedShown(app_->pid(), icon)).empty(); }))
        << "no menu came up";
    const auto r = x_->rect(menus.front());
    ASSERT_TRUE(r.has_value());
    EXPECT_GE((*r)[2], 100) << "too narrow for the settings menu's items";
    EXPECT_GE((*r)[3], 100);
    // At the press, kept on screen.
    EXPECT_LE(std::abs((*r)[1] - y), 4);
    // Near the right edge the menu may be shifted left, so only its right side is compared. On a
    // screen 1920 wide, a press at 1900 with a menu from 1720 to 1920 passes, as 1920 is at least
    // 1896.
    EXPECT_GE((*r)[0] + (*r)[2], x - 4);
    // The menu is one of ours: the search window stays up while it is open.
    EXPECT_FALSE(waitFor([&] { return !searchWindowShown(); }, 500ms)) << "opening the menu hid the search window";
}

TEST_F(TrayIconTest, IconDocksAgainWhenTheTrayIsReplaced) {
    if (!tray_) GTEST_SKIP() << "the system tray on this display is not the test's own to replace";
    seedDefaults();
    launch();
    const xcb_window_t icon = dockedIcon();
    ASSERT_NE(icon, XCB_NONE);
    // Returns only once the tray process has been reaped, so the old tray is gone before a new one
    // is started.
    tray_.reset();
    // Handed back to the root window by the leaving tray, the icon does not stay on screen.
    EXPECT_TRUE(waitFor([&] { return !x_->viewable(icon); })) << "the icon stayed on screen without a tray";
    startTray();
    ASSERT_TRUE(waitFor([&] { return x_->trayRuns(); }));
    // Looks the icon up again instead of reusing the old id, as the application may dock with a
    // new window.
    EXPECT_NE(dockedIcon(), XCB_NONE);
}

TEST_F(TrayIconTest, FolderDroppedOnTheIconIsAddedAndSelectedAndItsHintTakesNoFocus) {
    seedDefaults();
    launch();
    const xcb_window_t icon = dockedIcon();
    ASSERT_NE(icon, XCB_NONE);
    const auto window = searchWindow();
    ASSERT_TRUE(window.has_value());
    ASSERT_TRUE(waitFor([&] { return searchWindowShown(); }));
    // The user works in the search window.
    const auto area = x_->rect(*window);
    ASSERT_TRUE(area.has_value());
    // A click near the top of the window gives it the focus first; without that, the last check
    // would have nothing to prove.
    x_->click((*area)[0] + (*area)[2] / 2, (*area)[1] + 20);
    ASSERT_TRUE(waitFor([&] { return x_->focusIn(*window); })) << "the search window has no focus to keep";

    // The drag source gets a connection of its own, so its protocol events do not mix with the
    // replies and events of x_.
    X sourceSide;
    traytest::XdndSource source(sourceSide.connection());
    const auto [x, y] = centre(icon);
    // Entries in a URI list end with a carriage return and line feed.
    const std::string uri = "file://" + other_.string() + "\r\n";
    ASSERT_TRUE(source.drop(icon, x, y, uri, kWait)) << "the icon did not take the folder";
    EXPECT_EQ(source.acceptedAction(), sourceSide.atom("XdndActionCopy"));  // all our source offered

    EXPECT_TRUE(waitFor([&] { return selectedFolder() == other_.string(); }))
        << "the dropped folder was not added and selected";
    std::optional<xcb_window_t> hint;
    EXPECT_TRUE(waitFor([&] {
        hint = x_->titled(app_->pid(), "Glimmora hint", true);
        return hint && x_->viewable(*hint);
    })) << "no folder-added hint appeared";
    // The size and position are checked only if a hint was found, so a missing hint still lets the
    // focus check below run.
    if (hint) {
        const auto r = x_->rect(*hint);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ((*r)[2], 119);
        EXPECT_GE((*r)[1], 24) << "the hint should hang below the top panel";
    }
    // Comes after the wait for the hint, since the focus could be lost only once it is on screen.
    EXPECT_TRUE(x_->focusIn(*window)) << "the hint took the focus";
}

TEST_F(TrayIconTest, NewScreenshotAnimatesTheIconAndDragsOffItOntoAnotherApplication) {
    seedDefaults();
    launch();
    const xcb_window_t icon = dockedIcon();
    ASSERT_NE(icon, XCB_NONE);
    // The first listing must be over before the picture is written, or it could be taken for one
    // that was already there.
    ASSERT_TRUE(waitFor([&] { return !events("indexing_finished").empty(); })) << "the empty folder was never listed";
    // The starting state: without it, the later wait for the dot could pass on an icon that was
    // light all along.
    EXPECT_FALSE(iconShowsTheDot(icon));

    const fs::path shot = folder_ / "new-shot.png";
    writePicture(shot);
    ASSERT_TRUE(waitFor([&] { return iconShowsTheDot(icon); })) << "the icon did not animate for the new screenshot";

    X targetSide;
    traytest::XdndTarget target(targetSide.connection(), 500, 400, 240, 200);
    ASSERT_TRUE(waitFor([&] { return x_->viewable(target.window()); }));
    target.pump(300ms);

    const auto [x, y] = centre(icon);
    // The window manager places the target where it likes.
    const auto [tx, ty] = centre(target.window());
    x_->move(x, y);
    x_->button(true);
    // Move in small steps, letting both sides talk in between.
    for (int step = 1; step <= 20; ++step) {
        // Multiplying before dividing computes each point from the start, so rounding does not add
        // up and step 20 lands exactly on the target. From x 1800 to 620, step 1 is at 1741. A
        // single jump would not look like a drag in progress.
        x_->move(x + (tx - x) * step / 20, y + (ty - y) * step / 20);
        target.pump(40ms);
    }
    // Gives the target time to answer the last move before the button is released.
    target.pump(300ms);
    x_->button(false);
    // The pump is inside the condition because waitFor itself only sleeps between tries. Its
    // result is left aside, as the assertion below reports a timeout with more detail.
    waitFor([&] {
        target.pump(20ms);
        return target.dropped().has_value();
    });
    ASSERT_TRUE(target.dropped().has_value())
        << "nothing was dropped on the target (it saw " << (target.entered() ? "the drag enter" : "no drag") << ", "
        << events("menubar_drag").size() << " drags started)";
    EXPECT_NE(target.dropped()->find("file://" + shot.string()), std::string::npos) << *target.dropped();
    const auto drags = events("menubar_drag");
    ASSERT_FALSE(drags.empty());
    // The attribute is logged as text, so it is compared with the string and not with a boolean.
    EXPECT_EQ(drags.front()["attributes"].value("isFilled", std::string()), "true");
    EXPECT_TRUE(fs::exists(shot)) << "the screenshot must stay where it was";
    EXPECT_TRUE(waitFor([&] { return !iconShowsTheDot(icon); })) << "the dot stays after the drag";
}

}  // namespace
}  // namespace glimmora
