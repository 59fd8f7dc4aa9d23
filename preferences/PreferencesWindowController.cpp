/*
 * Ties the preferences window to the shared model in a loop. A control's change leaves the window
 * through a callback, is written to the model, the login controller, the words cache or the
 * screenshot tool's settings, and comes back as fresh content read from those same places, so the
 * pane shows what was really stored. Work that ends later (asking for a folder, clearing the
 * cache, choosing a location) refreshes the content from its own completion. Beside this loop, the
 * window's position is saved to the defaults store as it moves and read back once during set-up.
 */
#include "preferences/PreferencesWindowController.h"

#include <algorithm>

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

#include "GlimmoraCore/ImageWordsCache.h"
#include "library/GlimmoraDataSource.h"
#include "library/GlimmoraDataSourceHelper.h"
#include "library/PreferencesDataSource.h"
#include "platform/autostart/RFStartAtLoginController.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/encoding/PercentEncoding.h"
#include "platform/screencapture/ScreenshotLocation.h"
#include "platform/screencapture/ScreenshotToolSettings.h"
#include "preferences/PreferencesWindow.h"

#ifndef GLIMMORA_VERSION
// A build that defines no version leaves this empty, and the General pane then gets an empty
// version unless the options give one.
#define GLIMMORA_VERSION ""
#endif

namespace glimmora {

namespace {
constexpr std::int64_t kFewestColumns = 2;
constexpr std::int64_t kMostColumns = 6;
}  // namespace

PreferencesWindowController::PreferencesWindowController(GlimmoraDataSourceHelper& helper)
    : PreferencesWindowController(helper, Options{}) {}

PreferencesWindowController::PreferencesWindowController(GlimmoraDataSourceHelper& helper, Options options)
    : glimmoraDataSource_(helper.sharedDataSource()), options_(std::move(options)) {
    PreferencesWindow::GeneralPaneOptions general;
    // The same choice as in defaults(), so the shortcut recorder and the window frame use one
    // store.
    general.defaults = options_.defaults ? options_.defaults : defaults::UserDefaults::standard();
    general.binder = options_.binder;
    general.version = options_.version.isEmpty() ? QStringLiteral(GLIMMORA_VERSION) : options_.version;
    window_ = std::make_unique<PreferencesWindow>(std::move(general));
    setUpWindow();
}

// The window is destroyed with the members, after this body. Taking the filter off first keeps
// events sent during its destruction away from eventFilter, which reads window_.
PreferencesWindowController::~PreferencesWindowController() {
    if (window_) window_->removeEventFilter(this);
}

defaults::UserDefaults& PreferencesWindowController::defaults() const {
    return options_.defaults ? *options_.defaults : *defaults::UserDefaults::standard();
}

// Callers must allow for null: an option that is set but holds nullptr is returned as it is. Start
// at login then reads as off, and its callback changes nothing but still refreshes the content.
autostart::RFStartAtLoginController* PreferencesWindowController::loginController() const {
    if (options_.startAtLogin) return *options_.startAtLogin;
    return &autostart::RFStartAtLoginController::sharedInstance();
}

std::shared_ptr<ImageWordsCache> PreferencesWindowController::wordsCache() const {
    return options_.wordsCache ? options_.wordsCache() : ImageWordsCache::shared();
}

// The order matters. The centred place is the fallback that restoreFrame may replace; content and
// callbacks are in place before setUpToolbar makes the first pane; the event filter comes last, so
// moves made during set-up are not saved.
void PreferencesWindowController::setUpWindow() {
    PreferencesWindow& w = *window_;
    w.resize(480, 325);
    QScreen* screen = options_.screen ? options_.screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame(QPoint(0, 0), w.size());
        // With an available area of 1920 by 1080 at the origin, the centre is 959, 539 and the 480
        // by 325 frame gets its top left at 720, 377.
        frame.moveCenter(screen->availableGeometry().center());
        w.move(frame.topLeft());
    }
    restoreFrame();
    updateContent();
    installCallbacks();
    w.setUpToolbar();
    w.installEventFilter(this);
}

void PreferencesWindowController::installCallbacks() {
    PreferencesWindow& w = *window_;
    QPointer<PreferencesWindowController> weak(this);
    // Every callback holds the controller weakly and does nothing once it is gone.
    auto then = [weak](auto change) {
        // The arguments are taken by value, so a change works on its own copy of, say, the row
        // set, even when refreshing the content alters the pane that sent it.
        return [weak, change](auto... args) {
            if (!weak) return;
            change(*weak, args...);
        };
    };

    w.showInDock = then([](PreferencesWindowController& c, bool show) {
        c.glimmoraDataSource_->preferencesDataSource().setShowInDock(show);
        c.updateContent();
    });
    // There is no updater to set: updates come through the package manager.
    w.checksForUpdates = then([](PreferencesWindowController& c, bool) { c.updateContent(); });
    // The switch is not assumed to have worked: the refresh asks hasStartAtLogin again, so the
    // pane shows the state actually in force.
    w.startAtLogin = then([](PreferencesWindowController& c, bool on) {
        if (auto* login = c.loginController()) {
            if (on) {
                login->enableStartAtLogin();
            } else {
                login->disableStartAtLogin();
            }
        }
        c.updateContent();
    });
    w.setStyle = then([](PreferencesWindowController& c, WindowStyle style) {
        c.glimmoraDataSource_->preferencesDataSource().setWindowStyle(style);
        c.updateContent();
    });
    w.setColumns = then([](PreferencesWindowController& c, std::int64_t n) {
        c.glimmoraDataSource_->preferencesDataSource().setRawNumberOfColumns(clampedColumns(n));
        c.updateContent();
    });
    w.setSpeed = then([](PreferencesWindowController& c, IndexSpeed speed) {
        c.glimmoraDataSource_->preferencesDataSource().setIndexSpeed(speed);
        c.updateContent();
    });
    // Rows count through the available folders first and then the unavailable ones, the order
    // makeContent lists them in. With 3 available and 2 unavailable, rows 1 and 4 become available
    // 1 and unavailable 1, while row 5 is dropped because 5 - 3 is not below 2.
    w.removeFolders = then([](PreferencesWindowController& c, const std::set<std::size_t>& rows) {
        GlimmoraDataSource& model = *c.glimmoraDataSource_;
        const std::size_t live = model.directories().value().size();
        const std::size_t away = model.unavailableDirectoryPaths().size();
        std::set<std::size_t> liveRows;
        std::set<std::size_t> awayRows;
        for (std::size_t row : rows) {
            if (row < live) {
                liveRows.insert(row);
            } else if (row - live < away) {
                awayRows.insert(row - live);
            }
        }
        // A table shown before the list changed may name rows that are gone; with nothing
        // left there is nothing to do (removing no folder would still re-index).
        if (liveRows.empty() && awayRows.empty()) return;
        // The folders that are away first: which of them are listed depends on the others.
        if (!awayRows.empty()) model.removeUnavailableDirectories(awayRows);
        if (!liveRows.empty()) model.removeDirectories(liveRows);
        c.updateContent();
    });
    w.updateSelectedFolder = then([](PreferencesWindowController& c, std::size_t row) {
        GlimmoraDataSource& model = *c.glimmoraDataSource_;
        const auto list = model.directories().value();
        // A stale row (or one of a folder that is away) selects nothing.
        if (row >= list.size()) return;
        model.selectDirectory(list[row]);
        c.updateContent();
    });
    // The inner callback captures weak rather than c, since the controller may be gone by the time
    // a folder is chosen. An answer without a directory leaves the selection alone and only
    // refreshes the content.
    w.addFolder = then([weak](PreferencesWindowController& c) {
        c.glimmoraDataSource_->askForDirectory([weak](std::optional<Directory> directory) {
            if (!weak) return;
            if (directory) weak->glimmoraDataSource_->selectDirectory(directory);
            weak->updateContent();
        });
    });
    // The refresh waits for the cache to report that it is cleared, so the size shown is read
    // afterwards. Without a cache nothing happens.
    w.clearCachedData = then([weak](PreferencesWindowController& c) {
        const auto cache = c.wordsCache();
        if (!cache) return;
        cache->clear([weak] {
            if (weak) weak->updateContent();
        });
    });
    w.showPreviews = then([](PreferencesWindowController& c, bool show) {
        // Stored where the screenshot tool's settings live; nothing is restarted and the
        // outcome shows only in the next content.
        screencapture::ScreenshotToolSettings::shared()->setValue(screencapture::kShowThumbnailKey,
                                                                  defaults::Value::boolean(show));
        c.updateContent();
    });
    w.setLocation = then([weak](PreferencesWindowController& c) {
        c.glimmoraDataSource_->chooseScreenshotLocation([weak] {
            if (weak) weak->updateContent();
        });
    });
}

PreferencesContent PreferencesWindowController::makeContent() const {
    GlimmoraDataSource& model = *glimmoraDataSource_;
    PreferencesDataSource& preferences = model.preferencesDataSource();
    PreferencesContent content;

    // The store keeps "show" and the content keeps "hide", so the value is inverted here; the
    // showInDock callback takes it uninverted.
    content.generalContent.hideInDock = !preferences.showInDock();
    // Fixed at false, so the refresh after the checksForUpdates callback reports the setting as
    // off again.
    content.generalContent.checksForUpdates = false;
    const auto* login = loginController();
    content.generalContent.startAtLogin = login ? login->hasStartAtLogin() : false;

    content.appearanceContent.windowStyle = preferences.windowStyle.value();
    content.appearanceContent.numberOfColumns = preferences.rawNumberOfColumns();

    const auto list = model.directories().value();
    // The index is checked against the list read just above; with no selection, or an index past
    // the end, currentLocation keeps its default.
    if (const auto index = model.selectedDirectoryIndex(); index && *index < list.size()) {
        content.foldersContent.currentLocation = displayedPath(list[*index].path);
    }
    for (const Directory& directory : list) content.foldersContent.folders.push_back(folderDisplayName(directory.path));
    for (const auto& path : model.unavailableDirectoryPaths()) {
        // A path that is absent still gets an entry. Leaving it out would shift the later rows
        // away from the indexes removeFolders hands to the model.
        content.foldersContent.unavailableFolders.push_back(path ? folderDisplayName(*path) : std::string("Unknown folder"));
    }

    const auto cache = wordsCache();
    content.advancedContent.size = cache ? cache->cacheSize() : 0;
    content.advancedContent.speed = preferences.indexSpeed();
    // Read once, so the path and the save-location flag describe the same place.
    const auto location = GlimmoraDataSource::systemScreenshotPlace();
    content.advancedContent.location = location.path;
    content.advancedContent.locationIsSaveLocation = location.isKnownSaveLocation();
    content.advancedContent.showPreviews = GlimmoraDataSource::systemShowsThumbnail();
    return content;
}

void PreferencesWindowController::updateContent() { window_->setContent(makeContent()); }

// "/home/me/My%20Pics/" loses its trailing slash, is cut to "My%20Pics" and becomes "My Pics"; "/"
// stays "/". Cutting comes before decoding, so an encoded slash inside a name does not split it.
std::string PreferencesWindowController::folderDisplayName(const std::string& pathText) {
    std::string_view text = pathText;
    while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
    const auto slash = text.rfind('/');
    std::string_view component = (slash == std::string_view::npos || text.size() == 1) ? text : text.substr(slash + 1);
    if (component.empty()) component = text;
    if (auto decoded = percentDecode(component); decoded && !decoded->empty()) return *decoded;
    return std::string(component);
}

std::string PreferencesWindowController::displayedPath(const std::string& pathText) {
    if (auto decoded = percentDecode(pathText)) return *decoded;
    return pathText;
}

// Both bounds are included: 0 is stored as 2, 9 as 6, and 4 stays 4.
std::int64_t PreferencesWindowController::clampedColumns(std::int64_t n) {
    return std::clamp(n, kFewestColumns, kMostColumns);
}

bool PreferencesWindowController::isVisible() const { return window_->isVisible(); }

// showNormal also brings the window back from a minimized state, which raising alone would not do.
void PreferencesWindowController::showWindow() {
    window_->showNormal();
    window_->raise();
    window_->activateWindow();
}

// Only moves of the visible window are saved, and not those restoreFrame makes. The event is
// passed on, so the window still handles it.
bool PreferencesWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_.get() && event->type() == QEvent::Move && window_->isVisible() && !restoringFrame_) {
        saveFrame();
    }
    return QObject::eventFilter(watched, event);
}

void PreferencesWindowController::saveFrame() {
    // The outer top-left corner, which move() takes back; then the size.
    const QPoint p = window_->pos();
    const QSize s = window_->size();
    // Four integers parted by spaces, such as "720 377 480 325"; restoreFrame relies on this order
    // and count.
    defaults().setString(kFrameAutosaveName,
                         QStringLiteral("%1 %2 %3 %4").arg(p.x()).arg(p.y()).arg(s.width()).arg(s.height()).toStdString());
}

// Text that is missing, malformed or off screen leaves the window where setUpWindow centred it.
// All four numbers must parse, even though only the first two are used.
void PreferencesWindowController::restoreFrame() {
    const auto text = defaults().stringForKey(kFrameAutosaveName);
    if (!text) return;
    const QStringList parts = QString::fromStdString(*text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4) return;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].toInt(&ok);
        if (!ok) return;
    }
    // Only the place comes back: the size is always the pane's.
    const QPoint topLeft(values[0], values[1]);
    // The top-left corner must lie in some screen's available area. A place saved at 2000, 100 on
    // a second monitor is ignored once only a 1920-wide screen at the origin remains.
    bool onScreen = false;
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().contains(topLeft)) onScreen = true;
    }
    if (!onScreen) return;
    restoringFrame_ = true;
    window_->move(topLeft);
    restoringFrame_ = false;
}

}  // namespace glimmora
