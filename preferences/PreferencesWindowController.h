#pragma once
// The preferences window's controller: it maps each of the window's callbacks onto the
// model (folders, preferences, words cache, launch at login, the screenshot tool's
// settings) and rebuilds the window's content from the model after every change.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QString>

#include "preferences/PreferencesContent.h"
#include "shell/app/AppWindow.h"

class QScreen;

namespace glimmora {

class GlimmoraDataSource;
class GlimmoraDataSourceHelper;
class ImageWordsCache;
class PreferencesWindow;

namespace autostart {
class RFStartAtLoginController;
}
namespace defaults {
class UserDefaults;
}
namespace shortcut {
class ShortcutBinder;
}

class PreferencesWindowController final : public QObject, public AppWindow {
    Q_OBJECT
public:
    struct Options {
        // The shortcut's and the window frame's store; empty: UserDefaults::standard().
        std::shared_ptr<defaults::UserDefaults> defaults;
        // The global shortcut's binder, paused while the recorder records; not owned.
        shortcut::ShortcutBinder* binder = nullptr;
        // Absent: RFStartAtLoginController::sharedInstance(); nullptr: none.
        std::optional<autostart::RFStartAtLoginController*> startAtLogin;
        // Empty: ImageWordsCache::shared() (which may be absent).
        std::function<std::shared_ptr<ImageWordsCache>()> wordsCache;
        // Empty: the project's version.
        QString version;
        // The screen the window is centred on first; empty: the primary screen.
        std::function<QScreen*()> screen;
    };

    static constexpr const char* kFrameAutosaveName = "GlimmoraPreferencesWindowFrame";

    explicit PreferencesWindowController(GlimmoraDataSourceHelper& helper);
    PreferencesWindowController(GlimmoraDataSourceHelper& helper, Options options);
    ~PreferencesWindowController() override;

    bool isVisible() const override;
    // Shows the window and raises it; activating the application is the caller's.
    void showWindow() override;

    PreferencesWindow& window() const { return *window_; }

    // The content the model gives now.
    PreferencesContent makeContent() const;
    void updateContent();

    // A folder's name in the table: the last component of its path text, percent-decoded;
    // a trailing "/" still leaves a name; a component that does not decode is shown as it
    // stands.
    static std::string folderDisplayName(const std::string& pathText);
    // The selected folder's path as shown: percent-decoded, or as it stands when it does
    // not decode.
    static std::string displayedPath(const std::string& pathText);
    // A column count for the store: 2...6.
    static std::int64_t clampedColumns(std::int64_t n);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpWindow();
    void installCallbacks();
    void saveFrame();
    void restoreFrame();
    defaults::UserDefaults& defaults() const;
    autostart::RFStartAtLoginController* loginController() const;
    std::shared_ptr<ImageWordsCache> wordsCache() const;

    std::shared_ptr<GlimmoraDataSource> glimmoraDataSource_;
    Options options_;
    std::unique_ptr<PreferencesWindow> window_;
    bool restoringFrame_ = false;
};

}  // namespace glimmora
