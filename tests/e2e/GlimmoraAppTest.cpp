// The application as a user meets it: launched into a fresh home with one folder of three
// screenshots, shown and hidden with the global shortcut, searched by typing, put away
// with Escape and brought back by launching it again.
//
// Everything is observed from outside the process: windows through the X server, what
// the application did through its own event log.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QSize>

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
#include <xcb/xproto.h>

#include "GlimmoraCore/ImageWordsCache.h"
#include "library/Directory.h"
#include "library/FolderListing.h"
#include "platform/defaults/UserDefaults.h"
#include "testsupport/TestSupport.h"
#include "tests/e2e/XdndPeers.h"
#include "testsupport/XTestClient.h"

extern char** environ;

namespace glimmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kWindowWait = 20s;
constexpr auto kEventWait = 20s;
constexpr auto kPollInterval = 20ms;

// Polls condition until it holds or the bound passes; true when it held.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (true) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPollInterval);
    }
}

using testsupport::xReply;

// The test's own connection to the X server (see XTestClient), which also finds the
// application's window and reads pixels back.
class XClient : public testsupport::XTestClient {
public:
    XClient() {
        if (!connected()) return;
        pidAtom_ = atom("_NET_WM_PID");
        nameAtom_ = atom("_NET_WM_NAME");
        utf8Atom_ = atom("UTF8_STRING");
    }

    // The application's top-level window: a managed (not override-redirect) window of
    // that process with the given title ("Glimmora": the search window). Window managers
    // reparent clients, so the search goes a few levels below the root. A window on screen
    // wins over one that is not: Qt keeps small unmapped windows of the same name, and
    // where they come in the stacking order depends on the window manager.
    std::optional<xcb_window_t> applicationWindow(pid_t pid, const std::string& title = "Glimmora") {
        std::optional<xcb_window_t> found;
        bool foundViewable = false;
        walk(root_, 0, [&](xcb_window_t window) {
            if (foundViewable) return;
            if (windowPid(window) != pid) return;
            if (windowTitle(window) != title) return;
            auto attributes = xReply(xcb_get_window_attributes_reply(
                connection_, xcb_get_window_attributes(connection_, window), nullptr));
            if (!attributes || attributes->override_redirect) return;
            const bool viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            if (!found || viewable) found = window;
            foundViewable = viewable;
        });
        return found;
    }

    // True when the process has its window on screen (mapped, and every ancestor too).
    bool isShown(pid_t pid, const std::string& title = "Glimmora") {
        const auto window = applicationWindow(pid, title);
        if (!window) return false;
        auto attributes = xReply(xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, *window), nullptr));
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    bool isViewable(xcb_window_t window) {
        auto attributes = xReply(xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, window), nullptr));
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // The window's top-left corner and size on the screen.
    std::optional<std::pair<QPoint, QSize>> frame(xcb_window_t window) {
        auto geometry = xReply(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
        auto origin = xReply(xcb_translate_coordinates_reply(
            connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
        if (!geometry || !origin) return std::nullopt;
        return std::make_pair(QPoint(origin->dst_x, origin->dst_y), QSize(geometry->width, geometry->height));
    }

    bool hasFocus(xcb_window_t window) {
        auto focus = xReply(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        if (!focus) return false;
        // The focus may sit on the window or on a child of it.
        xcb_window_t current = focus->focus;
        for (int depth = 0; depth < 8 && current != XCB_NONE && current != root_; ++depth) {
            if (current == window) return true;
            auto tree = xReply(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, current), nullptr));
            if (!tree) return false;
            current = tree->parent;
        }
        return false;
    }

    // The window's height; 0 when it cannot be read.
    int height(xcb_window_t window) {
        auto geometry = xReply(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
        return geometry ? geometry->height : 0;
    }

    // A click of the first button at (x, y) of window.
    void click(xcb_window_t window, int x, int y) {
        auto at = xReply(xcb_translate_coordinates_reply(
            connection_,
            xcb_translate_coordinates(connection_, window, root_, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)),
            nullptr));
        if (!at) return;
        xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, at->dst_x, at->dst_y, 0);
        xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }

    // The window's pixels as the screen shows them; null when they cannot be read.
    QImage pixels(xcb_window_t window) {
        auto geometry = xReply(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
        if (!geometry || geometry->width == 0 || geometry->height == 0) return {};
        auto image = xReply(xcb_get_image_reply(
            connection_,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, geometry->width, geometry->height,
                          ~0u),
            nullptr));
        if (!image) return {};
        const int width = geometry->width;
        const int height = geometry->height;
        const int bytes = xcb_get_image_data_length(image.get());
        if (bytes < width * height * 4) return {};  // only 24/32-bit visuals are read
        const int stride = bytes / height;
        QImage pixels(xcb_get_image_data(image.get()), width, height, stride, QImage::Format_RGB32);
        return pixels.copy();
    }

private:
    xcb_atom_t atom(const char* name) {
        auto r = xReply(xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr));
        return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }

    void walk(xcb_window_t window, int depth, const std::function<void(xcb_window_t)>& visit) {
        auto tree = xReply(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
        if (!tree) return;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        for (int i = 0; i < count; ++i) {
            visit(children[i]);
            if (depth < 2) walk(children[i], depth + 1, visit);
        }
    }

    std::optional<pid_t> windowPid(xcb_window_t window) {
        auto r = xReply(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr));
        if (!r || xcb_get_property_value_length(r.get()) < 4) return std::nullopt;
        return static_cast<pid_t>(*static_cast<const std::uint32_t*>(xcb_get_property_value(r.get())));
    }

    std::string windowTitle(xcb_window_t window) {
        auto r = xReply(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, nameAtom_, utf8Atom_, 0, 256), nullptr));
        if (!r) return {};
        return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                           static_cast<std::size_t>(xcb_get_property_value_length(r.get())));
    }

    xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
    xcb_atom_t nameAtom_ = XCB_ATOM_NONE;
    xcb_atom_t utf8Atom_ = XCB_ATOM_NONE;
};

// One run of the application binary with an environment of its own. Going away, it is
// asked to quit (SIGTERM), then killed if it has not within a bound, and always reaped.
class AppProcess {
public:
    // workingDirectory empty: this process's.
    explicit AppProcess(const std::vector<std::string>& environment, const fs::path& workingDirectory = {}) {
        std::vector<char*> envp;
        for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        std::string program = GLIMMORA_APP_PATH;
        char* argv[] = {program.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!workingDirectory.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~AppProcess() { stop(); }
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool started() const { return pid_ > 0; }

    // The exit status once the process has ended by itself within the bound.
    std::optional<int> waitForExit(std::chrono::milliseconds bound) {
        waitFor([this] { return reap(); }, bound);
        return status_;
    }

    // Ends the process and gives its exit status: 128 + the signal when one ended it, -1
    // when it had to be killed or never started.
    int stop() {
        if (pid_ <= 0) return -1;
        if (reap()) return *status_;
        ::kill(pid_, SIGTERM);
        if (!waitFor([this] { return reap(); }, 10s)) {
            ::kill(pid_, SIGKILL);
            int raw = 0;
            ::waitpid(pid_, &raw, 0);
            status_ = -1;
        }
        return *status_;
    }

private:
    // True once the process has ended (and been reaped).
    bool reap() {
        if (status_) return true;
        int raw = 0;
        const pid_t done = ::waitpid(pid_, &raw, WNOHANG);
        if (done != pid_) return false;
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        return true;
    }

    pid_t pid_ = -1;
    std::optional<int> status_;
};

// The events the application has written so far.
std::vector<nlohmann::json> readEvents(const fs::path& file) {
    std::vector<nlohmann::json> events;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        auto event = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
        if (event.is_object()) events.push_back(std::move(event));
    }
    return events;
}

bool hasEvent(const fs::path& file, const std::string& name,
              const std::function<bool(const nlohmann::json&)>& matches = {}) {
    for (const auto& event : readEvents(file)) {
        if (event.value("event", std::string()) != name) continue;
        if (!matches || matches(event.value("attributes", nlohmann::json::object()))) return true;
    }
    return false;
}

// How many separate patches of dark type the results grid shows: the pictures are light
// with dark words, the grid's own background and selection are mid to light grey, so each
// visible cell with its picture drawn is one patch. The search field above and the scroll
// bar at the right are left out. Coarse blocks join the letters of one word.
int darkPatchesInGrid(const QImage& window) {
    constexpr int kBlock = 24;
    constexpr int kTop = 64;         // below the search field and its progress bar
    constexpr int kRightMargin = 20;  // the scroll bar
    const int columns = (window.width() - kRightMargin) / kBlock;
    const int rows = (window.height() - kTop) / kBlock;
    if (columns <= 0 || rows <= 0) return 0;
    std::vector<char> dark(static_cast<std::size_t>(columns * rows), 0);
    for (int y = kTop; y < kTop + rows * kBlock; ++y) {
        for (int x = 0; x < columns * kBlock; ++x) {
            const QRgb pixel = window.pixel(x, y);
            if (qRed(pixel) < 100 && qGreen(pixel) < 100 && qBlue(pixel) < 100) {
                dark[static_cast<std::size_t>(((y - kTop) / kBlock) * columns + x / kBlock)] = 1;
            }
        }
    }
    int patches = 0;
    std::vector<int> stack;
    for (int start = 0; start < columns * rows; ++start) {
        if (dark[static_cast<std::size_t>(start)] != 1) continue;
        ++patches;
        dark[static_cast<std::size_t>(start)] = 2;
        stack.push_back(start);
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            const int r = at / columns;
            const int c = at % columns;
            for (int dr = -1; dr <= 1; ++dr) {
                for (int dc = -1; dc <= 1; ++dc) {
                    const int nr = r + dr;
                    const int nc = c + dc;
                    if (nr < 0 || nr >= rows || nc < 0 || nc >= columns) continue;
                    auto& cell = dark[static_cast<std::size_t>(nr * columns + nc)];
                    if (cell == 1) {
                        cell = 2;
                        stack.push_back(nr * columns + nc);
                    }
                }
            }
        }
    }
    return patches;
}

// A screenshot-like picture: a light window with one word in large dark type.
void drawScreenshot(const fs::path& file, const QString& word) {
    QImage image(640, 400, QImage::Format_RGB32);
    image.fill(QColor(245, 245, 245));
    QPainter painter(&image);
    QFont font(QStringLiteral("Sans"));
    font.setPixelSize(72);
    painter.setFont(font);
    painter.setPen(QColor(20, 20, 20));
    painter.drawText(image.rect(), Qt::AlignCenter, word);
    painter.end();
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
}

class GlimmoraAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "needs an X server in DISPLAY";
        x_ = std::make_unique<XClient>();
        if (!x_->connected()) GTEST_SKIP() << "the X server in DISPLAY cannot be reached";

        home_ = std::make_unique<testsupport::TempDir>();
        const fs::path home = home_->path();
        config_ = home / "config";
        cache_ = home / "cache";
        state_ = home / "state";
        runtime_ = home / "runtime";
        folder_ = home / "Screenshots";
        for (const auto& dir : {config_, cache_, state_, runtime_, folder_}) fs::create_directories(dir);
        fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
        events_ = state_ / "glimmora" / "events.jsonl";

        seedScreenshots();
        seedDefaults();
        environment_ = childEnvironment();
    }

    void TearDown() override {
        // The application goes before its home does.
        app_.reset();
        home_.reset();
    }

    // Three pictures, one word each. Their words also go into the words cache under each
    // file's key, so that the application finds them without running text recognition.
    void seedScreenshots() { seedScreenshots(folder_); }
    void seedScreenshots(const fs::path& folder) {
        ImageWordsCache cache(cache_ / "glimmora" / "imageTagCache", [](dispatch::Block block) { block(); });
        for (const char* word : {"invoice", "holiday", "kernel"}) {
            const fs::path file = folder / (std::string(word) + ".png");
            drawScreenshot(file, QString::fromLatin1(word));
            const auto screenshot = makeScreenshot(file.string());
            ASSERT_TRUE(screenshot.has_value()) << file;
            cache.writeToCache(screenshot->cacheKey(), {word});
        }
        cache.waitUntilIdle();
    }

    // The folder saved and selected, and the first-run walkthrough already seen.
    void seedDefaults() {
        auto defaults = defaults::UserDefaults::open(config_ / "glimmora" / "defaults.json");
        const auto directory = Directory::make(folder_.string());
        ASSERT_TRUE(directory.has_value());
        defaults->setData("SavedDirectoriesDataKey", encodeDirectories({*directory}));
        defaults->setInteger("SavedDirectoryIndexKey", 0);
        defaults->setBool("shouldShowFTUE", false);
    }

    // This process's environment with the home and XDG folders pointing into the test's
    // home; the display and the session bus stay.
    std::vector<std::string> childEnvironment() const {
        static constexpr const char* replaced[] = {"HOME=", "XDG_CONFIG_HOME=", "XDG_CACHE_HOME=", "XDG_STATE_HOME=",
                                                   "XDG_RUNTIME_DIR=", "XDG_DATA_HOME=", "QT_QPA_PLATFORM="};
        std::vector<std::string> result;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            bool keep = true;
            for (const char* prefix : replaced) keep = keep && text.rfind(prefix, 0) != 0;
            if (keep) result.push_back(text);
        }
        const fs::path home = home_->path();
        result.push_back("HOME=" + home.string());
        result.push_back("XDG_CONFIG_HOME=" + config_.string());
        result.push_back("XDG_CACHE_HOME=" + cache_.string());
        result.push_back("XDG_STATE_HOME=" + state_.string());
        result.push_back("XDG_RUNTIME_DIR=" + runtime_.string());
        result.push_back("XDG_DATA_HOME=" + (home / "data").string());
        result.push_back("QT_QPA_PLATFORM=xcb");
        return result;
    }

    bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds bound = kEventWait) {
        return waitFor(condition, bound);
    }
    bool shown(const std::string& title = "Glimmora") { return x_->isShown(app_->pid(), title); }
    // The process's window with this title while it is on screen.
    std::optional<xcb_window_t> shownWindow(pid_t pid, const std::string& title) {
        if (!x_->isShown(pid, title)) return std::nullopt;
        return x_->applicationWindow(pid, title);
    }
    void movePointer(QPoint to) { x_->movePointer(to.x(), to.y()); }
    // The window a window says it belongs to (WM_TRANSIENT_FOR), which window managers keep
    // it above.
    std::optional<xcb_window_t> transientFor(xcb_window_t window) {
        xcb_connection_t* c = x_->connection();
        const auto cookie = xcb_get_property(c, 0, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(c, cookie, nullptr), &std::free);
        if (!reply || xcb_get_property_value_length(reply.get()) < 4) return std::nullopt;
        return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    }

    // Starts the application on the indexed folder and brings the search window up by the
    // shortcut, so that it has the keyboard; the window, or a failure.
    void launchWithTheKeyboard(std::optional<xcb_window_t>& window) {
        constexpr xcb_keysym_t control = 0xffe3;
        constexpr xcb_keysym_t alt = 0xffe9;
        app_ = std::make_unique<AppProcess>(environment_);
        ASSERT_TRUE(app_->started());
        ASSERT_TRUE(eventually([&] { return shown(); }, kWindowWait)) << "the search window never appeared";
        x_->chord({control, alt}, 's');
        ASSERT_TRUE(eventually([&] { return !shown(); }, kWindowWait));
        x_->chord({control, alt}, 's');
        ASSERT_TRUE(eventually([&] { return shown(); }, kWindowWait));
        ASSERT_TRUE(eventually([&] { return hasEvent(events_, "indexing_finished"); }))
            << "the folder was never indexed";
        window = x_->applicationWindow(app_->pid());
        ASSERT_TRUE(window.has_value());
        ASSERT_TRUE(eventually([&] { return x_->hasFocus(*window); }, kWindowWait))
            << "the window has no keyboard focus";
    }

    std::unique_ptr<XClient> x_;
    std::unique_ptr<testsupport::TempDir> home_;
    fs::path config_, cache_, state_, runtime_, folder_, events_;
    std::vector<std::string> environment_;
    std::unique_ptr<AppProcess> app_;
};

constexpr xcb_keysym_t kControlL = 0xffe3;
constexpr xcb_keysym_t kAltL = 0xffe9;
constexpr xcb_keysym_t kEscape = 0xff1b;
constexpr xcb_keysym_t kReturn = 0xff0d;
constexpr xcb_keysym_t kTab = 0xff09;
constexpr xcb_keysym_t kSpace = 0x20;
constexpr xcb_keysym_t kShiftL = 0xffe1;
constexpr xcb_keysym_t kTilde = 0x7e;
constexpr const char* kWalkthroughTitle = "Getting started with Glimmora";
constexpr const char* kFolderDialogTitle = "Find Directory";

TEST_F(GlimmoraAppTest, ShortcutSearchEscapeAndSecondLaunch) {
    app_ = std::make_unique<AppProcess>(environment_);
    ASSERT_TRUE(app_->started());

    // Launched: the search window comes up.
    ASSERT_TRUE(eventually([&] { return shown(); }, kWindowWait)) << "the search window never appeared";
    const auto window = x_->applicationWindow(app_->pid());
    ASSERT_TRUE(window.has_value());

    // The shortcut puts it away and brings it back.
    x_->chord({kControlL, kAltL}, 's');
    ASSERT_TRUE(eventually([&] { return !shown(); }, kWindowWait)) << "the shortcut did not hide the window";
    EXPECT_TRUE(eventually([&] { return hasEvent(events_, "keyboard_shortcut_close"); }));
    x_->chord({kControlL, kAltL}, 's');
    ASSERT_TRUE(eventually([&] { return shown(); }, kWindowWait)) << "the shortcut did not show the window";
    EXPECT_TRUE(eventually([&] { return hasEvent(events_, "keyboard_shortcut_open"); }));

    // The folder has been read before anything is searched, so the count is final.
    ASSERT_TRUE(eventually([&] { return hasEvent(events_, "indexing_finished"); }))
        << "the folder was never indexed";

    // Typing searches: one screenshot has the word.
    const auto current = x_->applicationWindow(app_->pid());
    ASSERT_TRUE(current.has_value());
    ASSERT_TRUE(eventually([&] { return x_->hasFocus(*current); }, kWindowWait)) << "the window has no keyboard focus";
    // Before a search the grid shows the whole folder.
    int before = 0;
    EXPECT_TRUE(eventually([&] {
        const QImage frame = x_->pixels(*current);
        before = frame.isNull() ? 0 : darkPatchesInGrid(frame);
        return before == 3;
    })) << "the grid shows " << before << " patches of text before the search, not the three screenshots";
    x_->type("holiday");
    EXPECT_TRUE(eventually([&] {
        return hasEvent(events_, "search_query", [](const nlohmann::json& attributes) {
            return attributes.value("search_term", std::string()) == "holiday" &&
                   attributes.value("results_count", -1) == 1;
        });
    })) << "no search for \"holiday\" with one result was recorded";

    // The grid settles on that one screenshot: exactly one cell with its picture. The
    // last frame looked at is kept for whoever reads the run.
    QImage picture;
    const bool oneCell = eventually([&] {
        picture = x_->pixels(*current);
        return !picture.isNull() && darkPatchesInGrid(picture) == 1;
    });
    ASSERT_FALSE(picture.isNull()) << "the window's pixels could not be read";
    picture.save(QStringLiteral(GLIMMORA_E2E_OUTPUT_DIR "/glimmora-window.png"), "PNG");
    EXPECT_TRUE(oneCell) << "the grid never showed exactly one result; it shows " << darkPatchesInGrid(picture)
                         << " patches of text (see glimmora-window.png)";

    // Escape puts it away.
    x_->tap(kEscape);
    ASSERT_TRUE(eventually([&] { return !shown(); }, kWindowWait)) << "Escape did not hide the window";

    // A second launch hands over to the running one and leaves.
    AppProcess second(environment_);
    ASSERT_TRUE(second.started());
    const auto status = second.waitForExit(kWindowWait);
    ASSERT_TRUE(status.has_value()) << "the second launch did not exit";
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(eventually([&] { return shown(); }, kWindowWait)) << "the running instance did not come back";

    // Asked to end, it quits in order: status 0, not the signal's default action.
    const int ended = app_->stop();
    EXPECT_EQ(ended, 0) << "exit status " << ended;
}

// Launched, the search window has the keyboard: what a person types at once is searched.
TEST_F(GlimmoraAppTest, TypingRightAfterLaunchSearches) {
    app_ = std::make_unique<AppProcess>(environment_);
    ASSERT_TRUE(app_->started());
    ASSERT_TRUE(eventually([&] { return shown(); }, kWindowWait)) << "the search window never appeared";
    const auto window = x_->applicationWindow(app_->pid());
    ASSERT_TRUE(window.has_value());
    ASSERT_TRUE(eventually([&] { return hasEvent(events_, "indexing_finished"); }))
        << "the folder was never indexed";
    ASSERT_TRUE(eventually([&] { return x_->hasFocus(*window); }, kWindowWait))
        << "the window launched without the keyboard focus";
    x_->type("holiday");
    EXPECT_TRUE(eventually([&] {
        return hasEvent(events_, "search_query", [](const nlohmann::json& attributes) {
            return attributes.value("search_term", std::string()) == "holiday";
        });
    })) << "typing right after launch did not search";
}

// A first start in an empty home: the walkthrough comes up with the keyboard, is gone
// through with Return, Tab and the space bar and the real folder dialog, and leaves the
// search window on the chosen folder; the next start goes straight to the search window.
TEST_F(GlimmoraAppTest, FirstStartWalksThroughToTheSearchWindowOnTheChosenFolder) {
    fs::remove(config_ / "glimmora" / "defaults.json");
    // A folder whose name can be typed on any keymap, seeded like the others.
    const fs::path chosen = home_->path() / "shots";
    fs::create_directories(chosen);
    seedScreenshots(chosen);

    app_ = std::make_unique<AppProcess>(environment_);
    ASSERT_TRUE(app_->started());
    ASSERT_TRUE(eventually([&] { return shown(kWalkthroughTitle); }, kWindowWait)) << "no walkthrough at first start";
    EXPECT_FALSE(shown()) << "the search window waits for the walkthrough";
    const auto walkthrough = x_->applicationWindow(app_->pid(), kWalkthroughTitle);
    ASSERT_TRUE(walkthrough.has_value());
    ASSERT_TRUE(eventually([&] { return x_->hasFocus(*walkthrough); }, kWindowWait))
        << "the walkthrough does not have the keyboard";

    // Each key moves the picture on; every page is kept for whoever reads the run.
    int pageNumber = 0;
    QImage page;
    auto savePage = [&] {
        page = x_->pixels(*walkthrough);
        page.save(QStringLiteral(GLIMMORA_E2E_OUTPUT_DIR "/walkthrough-%1.png").arg(++pageNumber), "PNG");
    };
    auto pageChanges = [&](const std::function<void()>& input) {
        const QImage before = x_->pixels(*walkthrough);
        input();
        // The next animation moves, so the lower part of the window is left out.
        auto upper = [](const QImage& image) { return image.copy(0, 0, image.width(), image.height() * 3 / 4); };
        return eventually([&]() -> bool { return upper(x_->pixels(*walkthrough)) != upper(before); }, kWindowWait);
    };
    // Drawn once it is more than one colour.
    ASSERT_TRUE(eventually([&] {
        const QImage picture = x_->pixels(*walkthrough);
        if (picture.isNull()) return false;
        const QRgb corner = picture.pixel(0, 0);
        for (int y = 0; y < picture.height(); y += 7) {
            for (int x = 0; x < picture.width(); x += 7) {
                if (picture.pixel(x, y) != corner) return true;
            }
        }
        return false;
    })) << "the walkthrough is never drawn";
    savePage();  // welcome
    // A held Return moves on one page. Holding is a matter of time: the server starts
    // repeating the key after its auto-repeat delay (660 ms unless set otherwise), so the
    // key stays down well past it; nothing in the application can be waited on instead.
    ASSERT_TRUE(pageChanges([&] {
        x_->press(kReturn);
        x_->sync();
        std::this_thread::sleep_for(1500ms);
        x_->release(kReturn);
        x_->sync();
    })) << "a held Return did not lead to the tray page";
    savePage();
    // Had it run on, the folder dialog below would not be where the space bar is.
    for (const char* name : {"shortcut", "save location", "folder"}) {
        ASSERT_TRUE(pageChanges([&] { x_->tap(kReturn); })) << "Return did not lead to the " << name << " page";
        savePage();
    }

    // The folder page: the space bar opens the folder dialog, where the folder is typed.
    x_->tap(kSpace);
    ASSERT_TRUE(eventually([&] { return shown(kFolderDialogTitle); }, kWindowWait)) << "no folder dialog";
    const auto dialog = x_->applicationWindow(app_->pid(), kFolderDialogTitle);
    ASSERT_TRUE(dialog.has_value());
    ASSERT_TRUE(eventually([&] { return x_->hasFocus(*dialog); }, kWindowWait));
    x_->chord({kShiftL}, kTilde);
    x_->type("/shots");
    x_->tap(kReturn);
    ASSERT_TRUE(eventually([&] { return !shown(kFolderDialogTitle); }, kWindowWait));
    ASSERT_TRUE(eventually([&] { return x_->hasFocus(*walkthrough); }, kWindowWait))
        << "the keyboard did not come back to the walkthrough";
    // The window manager may hand the keyboard back before the page has taken the answer
    // (it comes through the event loop), and until then the next button ignores a press.
    // The page has taken it once its lower half (the chosen folder, the lit next button)
    // differs from the page before the dialog, while its top edge shows that it is the
    // page itself that is drawn and not what the closed dialog left on the screen.
    const QImage beforeChoice = page;
    ASSERT_TRUE(eventually([&] {
        const QImage now = x_->pixels(*walkthrough);
        if (now.isNull() || now.size() != beforeChoice.size()) return false;
        const int w = now.width();
        const int h = now.height();
        constexpr int kTopEdge = 8;
        const bool pageDrawn = now.copy(0, 0, w, kTopEdge) == beforeChoice.copy(0, 0, w, kTopEdge);
        return pageDrawn && now.copy(0, h / 2, w, h - h / 2) != beforeChoice.copy(0, h / 2, w, h - h / 2);
    }, kWindowWait)) << "the folder page never showed the chosen folder";
    savePage();  // the folder chosen

    // Past the skip button to the next control, which the space bar presses.
    x_->tap(kTab);
    x_->tap(kTab);
    ASSERT_TRUE(pageChanges([&] { x_->tap(kSpace); })) << "the folder page did not move on";
    savePage();  // launch at login

    // Return is "Yes, please!", the last page: the walkthrough goes, the search window comes.
    x_->tap(kReturn);
    ASSERT_TRUE(eventually([&] { return shown(); }, kWindowWait)) << "no search window after the walkthrough";
    EXPECT_TRUE(eventually([&] { return !shown(kWalkthroughTitle); }));
    EXPECT_TRUE(fs::exists(config_ / "autostart" / "glimmora.desktop")) << "launch at login was not turned on";

    // The search window is on the chosen folder and finds a word of one screenshot.
    ASSERT_TRUE(eventually([&] { return hasEvent(events_, "indexing_finished"); })) << "the folder was never indexed";
    const auto search = x_->applicationWindow(app_->pid());
    ASSERT_TRUE(search.has_value());
    ASSERT_TRUE(eventually([&] { return x_->hasFocus(*search); }, kWindowWait)) << "the search window has no keyboard";
    x_->type("kernel");
    EXPECT_TRUE(eventually([&] {
        return hasEvent(events_, "search_query", [](const nlohmann::json& attributes) {
            return attributes.value("search_term", std::string()) == "kernel" &&
                   attributes.value("results_count", -1) == 1;
        });
    })) << "no search for \"kernel\" with one result was recorded";
    x_->pixels(*search).save(QStringLiteral(GLIMMORA_E2E_OUTPUT_DIR "/walkthrough-search.png"), "PNG");
    EXPECT_EQ(app_->stop(), 0);

    // The second start shows the search window and no walkthrough.
    app_ = std::make_unique<AppProcess>(environment_);
    ASSERT_TRUE(app_->started());
    ASSERT_TRUE(eventually([&] { return shown(); }, kWindowWait)) << "the second start shows no search window";
    EXPECT_FALSE(x_->applicationWindow(app_->pid(), kWalkthroughTitle).has_value()) << "the walkthrough came back";
    EXPECT_EQ(app_->stop(), 0);
}

// Under the window manager: moved by its header and resized by its edge, the window
// stays; after a click on a cell the keys still reach the search.
TEST_F(GlimmoraAppTest, TheWindowMovesByItsHeaderAndResizesByItsEdgeAndTypingAfterAClickSearches) {
    std::optional<xcb_window_t> window;
    ASSERT_NO_FATAL_FAILURE(launchWithTheKeyboard(window));
    const auto start = x_->frame(*window);
    ASSERT_TRUE(start.has_value());

    // A drag on the header's search icon: the window manager moves the window, which stays.
    const QPoint grip = start->first + QPoint(17, 20);
    movePointer(grip);
    x_->button(true);
    // At a person's pace: the window manager takes the pointer a moment after the press.
    for (int step = 1; step <= 10; ++step) {
        waitFor([] { return false; }, std::chrono::milliseconds(30));
        movePointer(grip + QPoint(step * 8, step * 5));
    }
    x_->button(false);
    EXPECT_TRUE(eventually([&] {
        const auto now = x_->frame(*window);
        return now && now->first == start->first + QPoint(80, 50);
    }, kWindowWait)) << "the window did not follow its header";
    waitFor([] { return false; }, std::chrono::milliseconds(600));  // past the end of the move
    EXPECT_TRUE(shown()) << "moving the window hid it";

    // A drag on the right edge: wider, and still there.
    const auto moved = x_->frame(*window);
    ASSERT_TRUE(moved.has_value());
    const QPoint edge = moved->first + QPoint(moved->second.width() - 2, moved->second.height() / 2);
    movePointer(edge);
    x_->button(true);
    for (int step = 1; step <= 10; ++step) {
        waitFor([] { return false; }, std::chrono::milliseconds(30));
        movePointer(edge + QPoint(step * 6, 0));
    }
    x_->button(false);
    EXPECT_TRUE(eventually([&] {
        const auto now = x_->frame(*window);
        return now && now->second.width() >= moved->second.width() + 40;
    }, kWindowWait)) << "the window did not resize from its edge";
    waitFor([] { return false; }, std::chrono::milliseconds(600));
    EXPECT_TRUE(shown()) << "resizing the window hid it";

    // A click on a cell, then typing: the keys reach the search.
    const auto now = x_->frame(*window);
    ASSERT_TRUE(now.has_value());
    const int cell = now->second.width() / 3;
    movePointer(now->first + QPoint(cell / 2, 45 + cell / 2));
    x_->button(true);
    x_->button(false);
    x_->type("kernel");
    EXPECT_TRUE(eventually([&] {
        return hasEvent(events_, "search_query", [](const nlohmann::json& attributes) {
            return attributes.value("search_term", std::string()) == "kernel" &&
                   attributes.value("results_count", -1) == 1;
        });
    })) << "typing after a click on a cell did not search";
}

// Space over a cell previews it above the search window, which stays; a cell dragged onto
// a drop target of ours hands over its file's URL, and the search window goes.
TEST_F(GlimmoraAppTest, SpacePreviewsTheHoveredCellAndACellDraggedOutDeliversItsFile) {
    std::optional<xcb_window_t> window;
    ASSERT_NO_FATAL_FAILURE(launchWithTheKeyboard(window));
    ASSERT_TRUE(eventually([&] {
        const QImage frame = x_->pixels(*window);
        return !frame.isNull() && darkPatchesInGrid(frame) == 3;
    })) << "the grid never showed the three screenshots";

    // Three square cells in a row below the header (about 45 pixels): the middle of the
    // first one.
    const auto frame = x_->frame(*window);
    ASSERT_TRUE(frame.has_value());
    const int cell = frame->second.width() / 3;
    const QPoint firstCell = frame->first + QPoint(cell / 2, 45 + cell / 2);
    movePointer(firstCell - QPoint(10, 10));
    movePointer(firstCell);

    std::optional<xcb_window_t> preview;
    for (int attempt = 0; attempt < 5 && !preview; ++attempt) {
        x_->tap(kSpace);
        eventually([&] { return (preview = shownWindow(app_->pid(), "Preview")).has_value(); }, 2s);
    }
    if (!preview) x_->pixels(*window).save(QStringLiteral(GLIMMORA_E2E_OUTPUT_DIR "/glimmora-no-preview.png"), "PNG");
    ASSERT_TRUE(preview.has_value()) << "Space over a cell opened no preview (see glimmora-no-preview.png)";
    EXPECT_TRUE(eventually([&] { return hasEvent(events_, "quicklook_open"); }));
    EXPECT_TRUE(eventually([&] { return x_->hasFocus(*preview); }, kWindowWait)) << "the preview has no keyboard";
    EXPECT_TRUE(shown()) << "the search window went away when the preview took the activation";
    EXPECT_EQ(transientFor(*preview), window) << "the preview does not belong to the search window, so a window "
                                                 "manager may stack it under the search window";

    x_->tap(kSpace);
    EXPECT_TRUE(eventually([&] { return !shownWindow(app_->pid(), "Preview"); }, kWindowWait))
        << "Space did not close the preview";
    EXPECT_TRUE(shown()) << "closing the preview took the search window with it";
    EXPECT_TRUE(eventually([&] { return x_->hasFocus(*window); }, kWindowWait)) << "the keyboard did not come back";

    // A drop target of ours, away from the search window, on a connection of its own.
    testsupport::XTestClient targetSide;
    ASSERT_TRUE(targetSide.connected());
    traytest::XdndTarget target(targetSide.connection(), 40, 40, 300, 200);
    ASSERT_TRUE(eventually([&] { return x_->isViewable(target.window()); })) << "the drop target never appeared";
    target.pump(300ms);
    // The window manager places the target where it likes.
    const auto targetFrame = x_->frame(target.window());
    ASSERT_TRUE(targetFrame.has_value());
    const QPoint dropPoint = targetFrame->first + QPoint(targetFrame->second.width() / 2, targetFrame->second.height() / 2);
    if (!shown()) {
        x_->chord({kControlL, kAltL}, 's');
        ASSERT_TRUE(eventually([&] { return shown(); }, kWindowWait));
    }

    movePointer(firstCell);
    x_->button(true);
    for (int step = 1; step <= 20; ++step) {
        movePointer(firstCell + (dropPoint - firstCell) * step / 20);
        target.pump(30ms);  // a hand's pace, answering the drag as it moves
    }
    target.pump(200ms);
    x_->button(false);
    eventually([&] {
        target.pump(20ms);
        return target.dropped().has_value();
    });
    ASSERT_TRUE(target.dropped().has_value())
        << "the drop target received nothing (it saw " << (target.entered() ? "the drag enter" : "no drag") << ")";
    EXPECT_EQ(target.dropped()->rfind("file://" + folder_.string() + "/", 0), 0u) << *target.dropped();
    EXPECT_TRUE(eventually([&] { return hasEvent(events_, "window_drag_ended", [](const nlohmann::json& a) {
        return a.value("operation_string", std::string()) == "1" && a.value("is_empty_operation", true) == false;
    }); })) << "no window_drag_ended with the copy operation";
    EXPECT_TRUE(eventually([&] { return !shown(); }, kWindowWait)) << "the search window stayed after the drop";
    for (const char* word : {"invoice", "holiday", "kernel"}) {
        EXPECT_TRUE(fs::exists(folder_ / (std::string(word) + ".png"))) << "a drop took " << word << " away";
    }
}

// The events of that name written so far.
int countEvents(const fs::path& file, const std::string& name) {
    int count = 0;
    for (const auto& event : readEvents(file)) count += event.value("event", std::string()) == name ? 1 : 0;
    return count;
}

// The shortcut recorder in a picture of the General pane: the one wide and low white field
// (the window's background is grey, the checkboxes' white squares are small, and the
// Folders pane's table, still on screen for a moment after a switch, is tall). Its
// centre, or absent.
std::optional<QPoint> recorderCentre(const QImage& window) {
    auto white = [&](int x, int y) {
        const QRgb pixel = window.pixel(x, y);
        return qRed(pixel) > 248 && qGreen(pixel) > 248 && qBlue(pixel) > 248;
    };
    for (int y = 0; y < window.height(); ++y) {
        int run = 0;
        for (int x = 0; x < window.width(); ++x) {
            run = white(x, y) ? run + 1 : 0;
            if (run < 150) continue;
            const int centreX = x - run / 2;
            int rows = 0;
            while (y + rows < window.height() && white(centreX, y + rows)) ++rows;
            if (rows >= 8 && rows <= 30) return QPoint(centreX, y + rows / 2);
            break;
        }
    }
    return std::nullopt;
}

constexpr xcb_keysym_t kDown = 0xff54;
constexpr xcb_keysym_t kBackSpace = 0xff08;

// The preferences window as a person uses it: opened with Ctrl+comma from the search
// window, a folder added through the real folder dialog typed into and removed again, and
// the shortcut changed in the recorder.
class PreferencesAppTest : public GlimmoraAppTest {
protected:
    void SetUp() override {
        GlimmoraAppTest::SetUp();
        if (IsSkipped()) return;
        // Its name is typed into the dialog key by key: lower case only.
        other_ = fs::path("/tmp") / ("glimmora-prefs-e2e-" + std::to_string(::getpid())) / "other";
        fs::create_directories(other_);
        ImageWordsCache cache(cache_ / "glimmora" / "imageTagCache", [](dispatch::Block block) { block(); });
        const fs::path file = other_ / "zebra.png";
        drawScreenshot(file, QStringLiteral("zebra"));
        const auto screenshot = makeScreenshot(file.string());
        ASSERT_TRUE(screenshot.has_value());
        cache.writeToCache(screenshot->cacheKey(), {"zebra"});
        cache.waitUntilIdle();
    }
    void TearDown() override {
        GlimmoraAppTest::TearDown();
        std::error_code ignored;
        if (!other_.empty()) fs::remove_all(other_.parent_path(), ignored);
    }

    std::shared_ptr<defaults::UserDefaults> stored() const {
        return defaults::UserDefaults::open(config_ / "glimmora" / "defaults.json");
    }
    std::size_t savedFolderCount() const {
        const auto data = stored()->dataForKey("SavedDirectoriesDataKey");
        if (!data) return 0;
        const auto list = nlohmann::json::parse(*data, nullptr, false);
        return list.is_array() ? list.size() : 0;
    }
    std::optional<xcb_window_t> preferences() { return x_->applicationWindow(app_->pid(), "Preferences"); }
    bool preferencesFocused() {
        const auto window = preferences();
        return window && x_->hasFocus(*window);
    }
    void savePicture(xcb_window_t window, const char* name) {
        const QImage picture = x_->pixels(window);
        if (!picture.isNull()) picture.save(QStringLiteral(GLIMMORA_E2E_OUTPUT_DIR "/") + QLatin1String(name), "PNG");
    }

    fs::path other_;
};

TEST_F(PreferencesAppTest, FoldersThroughTheRealDialogAndANewShortcut) {
    // Started beside the folder to add: the dialog opens there, and its name is typed
    // alone (a typed path would race the dialog's own moves into each folder named).
    app_ = std::make_unique<AppProcess>(environment_, other_.parent_path());
    ASSERT_TRUE(app_->started());
    ASSERT_TRUE(eventually([&] { return shown(); }, kWindowWait)) << "the search window never appeared";
    // Shown at launch without the focus; the shortcut brings it back with it.
    x_->chord({kControlL, kAltL}, 's');
    ASSERT_TRUE(eventually([&] { return !shown(); }, kWindowWait));
    x_->chord({kControlL, kAltL}, 's');
    ASSERT_TRUE(eventually([&] { return shown(); }, kWindowWait));
    const auto search = x_->applicationWindow(app_->pid());
    ASSERT_TRUE(search.has_value());
    ASSERT_TRUE(eventually([&] { return x_->hasFocus(*search); }, kWindowWait));
    // The first folder has been read, so the next listing counted is the added folder's.
    ASSERT_TRUE(eventually([&] { return hasEvent(events_, "indexing_finished"); }));

    // Ctrl+comma opens the preferences, which take the focus.
    x_->chord({kControlL}, ',');
    ASSERT_TRUE(eventually([&] { return x_->isShown(app_->pid(), "Preferences"); }, kWindowWait))
        << "Ctrl+comma did not open the preferences";
    ASSERT_TRUE(eventually([&] { return preferencesFocused(); }, kWindowWait)) << "the preferences have no focus";
    savePicture(*preferences(), "preferences-general.png");
    // The panes are 325, 300, 295 and 297 high below the same toolbar.
    const int generalHeight = x_->height(*preferences());
    const int foldersHeight = generalHeight - 30;

    // Folders: the keyboard starts in the table; Tab reaches "+", which opens the dialog.
    x_->chord({kControlL}, '3');
    ASSERT_TRUE(eventually([&] { return x_->height(*preferences()) == foldersHeight; }, kWindowWait))
        << "Ctrl+3 did not show the Folders pane";
    x_->tap(kTab);
    x_->tap(kSpace);
    const std::string dialogTitle = "Select the folder you want Glimmora to load images from";
    ASSERT_TRUE(eventually([&] { return x_->isShown(app_->pid(), dialogTitle); }, kWindowWait))
        << "\"+\" did not open the folder dialog";
    const auto dialog = x_->applicationWindow(app_->pid(), dialogTitle);
    ASSERT_TRUE(eventually([&] { return x_->hasFocus(*dialog); }, kWindowWait));
    const int listings = countEvents(events_, "indexing_finished");
    x_->type(other_.filename().string());
    x_->tap(kReturn);
    ASSERT_TRUE(eventually([&] { return savedFolderCount() == 2; })) << "the chosen folder was not added";
    EXPECT_TRUE(eventually([&] { return stored()->integerForKey("SavedDirectoryIndexKey") == 1; }))
        << "the added folder was not selected";
    EXPECT_TRUE(eventually([&] { return !x_->isShown(app_->pid(), dialogTitle); }, kWindowWait));
    savePicture(*preferences(), "preferences-folders.png");
    // The new folder has been read before it is searched.
    ASSERT_TRUE(eventually([&] { return countEvents(events_, "indexing_finished") > listings; }))
        << "the added folder was never indexed";

    // The search window now searches the new folder. Whether it stepped aside when the
    // preferences took the focus is the window manager's say; either way it comes up.
    if (shown()) {
        x_->chord({kControlL, kAltL}, 's');
        ASSERT_TRUE(eventually([&] { return !shown(); }, kWindowWait));
    }
    x_->chord({kControlL, kAltL}, 's');
    ASSERT_TRUE(eventually([&] { return shown(); }, kWindowWait));
    ASSERT_TRUE(eventually([&] { return x_->hasFocus(*search); }, kWindowWait));
    // A search typed while the last items are still going into the index may come back
    // empty; typed again, it finds the picture.
    auto foundZebra = [&] {
        return hasEvent(events_, "search_query", [](const nlohmann::json& attributes) {
            return attributes.value("search_term", std::string()) == "zebra" && attributes.value("results_count", -1) == 1;
        });
    };
    const auto giveUp = std::chrono::steady_clock::now() + kEventWait;
    for (int attempt = 0; !foundZebra() && std::chrono::steady_clock::now() < giveUp; ++attempt) {
        const int searches = countEvents(events_, "search_query");
        for (int i = 0; attempt > 0 && i < 5; ++i) x_->tap(kBackSpace);
        x_->type("zebra");
        // Until a search for the whole word has been made since.
        eventually([&] {
            const auto events = readEvents(events_);
            int seen = 0;
            bool whole = false;
            for (const auto& event : events) {
                if (event.value("event", std::string()) != "search_query") continue;
                if (++seen > searches) whole = whole || event["attributes"].value("search_term", std::string()) == "zebra";
            }
            return whole;
        });
    }
    EXPECT_TRUE(foundZebra()) << "no search for \"zebra\" with one result in the added folder; searches: " << [&] {
        std::string seen;
        for (const auto& event : readEvents(events_)) {
            const std::string name = event.value("event", std::string());
            if (name != "search_query") seen += name + event["attributes"].dump() + " ";
        }
        return seen;
    }();
    x_->tap(kEscape);
    ASSERT_TRUE(eventually([&] { return !shown(); }, kWindowWait));

    // Back in the preferences: a fresh Folders pane, the second row, Tab Tab to "-".
    x_->click(*preferences(), 20, 200);
    ASSERT_TRUE(eventually([&] { return preferencesFocused(); }, kWindowWait));
    x_->chord({kControlL}, '1');
    ASSERT_TRUE(eventually([&] { return x_->height(*preferences()) == generalHeight; }, kWindowWait));
    x_->chord({kControlL}, '3');
    ASSERT_TRUE(eventually([&] { return x_->height(*preferences()) == foldersHeight; }, kWindowWait));
    // The table starts on its first row without selecting it; Down selects the second.
    x_->tap(kDown);
    x_->tap(kTab);
    x_->tap(kTab);
    x_->tap(kSpace);
    ASSERT_TRUE(eventually([&] { return savedFolderCount() == 1; })) << "\"-\" did not remove the folder";
    EXPECT_TRUE(eventually([&] { return stored()->integerForKey("SavedDirectoryIndexKey") == 0; }));

    // Appearance and Advanced, for whoever reads the run.
    x_->chord({kControlL}, '2');
    EXPECT_TRUE(eventually([&] { return x_->height(*preferences()) == generalHeight - 25; }, kWindowWait));
    savePicture(*preferences(), "preferences-appearance.png");
    x_->chord({kControlL}, '4');
    EXPECT_TRUE(eventually([&] { return x_->height(*preferences()) == generalHeight - 28; }, kWindowWait));
    savePicture(*preferences(), "preferences-advanced.png");

    // General: a click in the recorder, then the new chord.
    x_->chord({kControlL}, '1');
    ASSERT_TRUE(eventually([&] { return x_->height(*preferences()) == generalHeight; }, kWindowWait));
    std::optional<QPoint> recorder;
    ASSERT_TRUE(eventually([&] {
        recorder = recorderCentre(x_->pixels(*preferences()));
        return recorder.has_value();
    })) << "the shortcut recorder was not found on the General pane";
    const QImage beforeClick = x_->pixels(*preferences());
    x_->click(*preferences(), recorder->x(), recorder->y());
    // Recording shows: the recorder takes the focus and draws its focus frame.
    EXPECT_TRUE(eventually([&] { return x_->pixels(*preferences()) != beforeClick; }, kWindowWait));
    savePicture(*preferences(), "preferences-recording.png");
    x_->chord({kControlL, kAltL}, 'g');
    ASSERT_TRUE(eventually([&] { return stored()->stringForKey("GlimmoraWindowShortcut") == "Ctrl+Alt+G"; }))
        << "the recorder did not store the new shortcut";

    // The old chord no longer toggles the search window; the new one does. Events arrive
    // in the order of the keys, so had the old one fired, its event would come first.
    ASSERT_FALSE(shown());
    const int opens = countEvents(events_, "keyboard_shortcut_open");
    const int closes = countEvents(events_, "keyboard_shortcut_close");
    x_->chord({kControlL, kAltL}, 's');
    x_->chord({kControlL, kAltL}, 'g');
    ASSERT_TRUE(eventually([&] { return countEvents(events_, "keyboard_shortcut_open") > opens; }))
        << "the new shortcut did not open the search window";
    EXPECT_TRUE(eventually([&] { return shown(); }, kWindowWait));
    EXPECT_EQ(countEvents(events_, "keyboard_shortcut_open"), opens + 1);
    EXPECT_EQ(countEvents(events_, "keyboard_shortcut_close"), closes);
    x_->chord({kControlL, kAltL}, 'g');
    EXPECT_TRUE(eventually([&] { return !shown(); }, kWindowWait)) << "the new shortcut did not hide it again";

    EXPECT_EQ(app_->stop(), 0);
}

}  // namespace
}  // namespace glimmora

// QImage and QPainter need a GUI application for fonts; the test's own never shows a
// window, so it runs offscreen whatever the display.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
