#pragma once
// The first-run walkthrough: a small window of pages shown one after another (welcome,
// the tray icon, the shortcut, where screenshots are saved, which folder to search when
// none is saved yet, launch at login). After the last page it stores "shouldShowFTUE" =
// false, hides its window and tells whoever asked that it is over. Main thread only.
#include <functional>
#include <memory>
#include <vector>

#include <QObject>

#include "platform/panels/FolderPanel.h"
#include "shell/app/AppWindow.h"

class QStackedWidget;
class QWidget;

namespace glimmora {
class GlimmoraDataSource;
class GlimmoraDataSourceHelper;
namespace autostart {
class RFStartAtLoginController;
}
namespace defaults {
class UserDefaults;
}
namespace shortcut {
class ShortcutBinder;
}
}  // namespace glimmora

namespace glimmora::ftue {

class FTUEView;

class FTUEController final : public QObject, public AppWindow {
    Q_OBJECT
public:
    // What the pages work with; every member left empty means the application's own.
    struct Options {
        // Where the shortcut page stores "GlimmoraWindowShortcut"; empty: the standard store.
        std::shared_ptr<defaults::UserDefaults> defaults;
        // The global shortcut, paused while the shortcut page records; not owned.
        shortcut::ShortcutBinder* binder = nullptr;
        // The folder panels of the save-location and folder pages; empty: folder dialogs
        // over the walkthrough's window.
        panels::FolderPanelFactory folderPanels;
        // The launch-at-login switch; null: the shared one.
        autostart::RFStartAtLoginController* startAtLogin = nullptr;
    };

    static constexpr const char* kWindowTitle = "Getting started with Glimmora";
    static constexpr int kContentWidth = 579;
    static constexpr int kContentHeight = 390;

    // Builds the window (centred, not shown) and puts the first page in it.
    explicit FTUEController(GlimmoraDataSourceHelper& helper);
    FTUEController(GlimmoraDataSourceHelper& helper, Options options);
    ~FTUEController() override;

    // At launch: while "shouldShowFTUE" is true (or not a stored boolean), a new
    // walkthrough, on screen with the keyboard; otherwise nothing is made.
    static std::unique_ptr<FTUEController> showIfNecessary(GlimmoraDataSourceHelper& helper);
    static std::unique_ptr<FTUEController> showIfNecessary(GlimmoraDataSourceHelper& helper, Options options);

    // Told once, when the last page has been left. The walkthrough from "Help" has none.
    void setDelegate(std::function<void()> ftueDidFinish) { delegate_ = std::move(ftueDidFinish); }

    // AppWindow.
    bool isVisible() const override;
    // Shows the window in front; it does not bring the application forward.
    void showWindow() override;

    // Moves to the next page, or ends the walkthrough after the last. Once it has ended
    // nothing more happens.
    void advance();

    QWidget& window() const { return *window_; }
    int index() const { return index_; }
    const std::vector<FTUEView*>& views() const { return views_; }
    FTUEView* currentPage() const;
    bool isFinished() const { return finished_; }

private:
    void showCurrentPage();
    void makeViews();

    std::function<void()> delegate_;
    std::shared_ptr<GlimmoraDataSource> dataSource_;
    Options options_;
    int index_ = 0;
    std::vector<FTUEView*> views_;
    bool viewsMade_ = false;
    bool finished_ = false;
    std::unique_ptr<QWidget> window_;
    QStackedWidget* stack_ = nullptr;
};

}  // namespace glimmora::ftue
