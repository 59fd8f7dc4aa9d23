#pragma once
// The preferences window: a toolbar of four exclusive panes over the pane on show. It
// makes a fresh pane on every switch, fills it from its one content record, and relays
// the pane's reports to its own callbacks, which the controller sets.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "GlimmoraCore/IndexSpeed.h"
#include "library/WindowStyle.h"
#include "preferences/PreferencesContent.h"
#include "preferences/PreferencesToolbar.h"

class QAction;
class QActionGroup;
class QToolBar;

namespace glimmora {

namespace defaults {
class UserDefaults;
}
namespace shortcut {
class ShortcutBinder;
}

class PreferencesWindow final : public QWidget {
    Q_OBJECT
public:
    // What the General pane's recorder and version line need.
    struct GeneralPaneOptions {
        std::shared_ptr<defaults::UserDefaults> defaults;
        shortcut::ShortcutBinder* binder = nullptr;
        QString version;
    };

    PreferencesWindow();
    explicit PreferencesWindow(GeneralPaneOptions generalOptions, QWidget* parent = nullptr);
    ~PreferencesWindow() override;

    std::function<void(bool)> showInDock;
    std::function<void(bool)> checksForUpdates;
    std::function<void(bool)> startAtLogin;
    std::function<void(WindowStyle)> setStyle;
    std::function<void(IndexSpeed)> setSpeed;
    std::function<void(const std::set<std::size_t>&)> removeFolders;
    std::function<void(std::size_t)> updateSelectedFolder;
    std::function<void()> addFolder;
    std::function<void()> clearCachedData;
    std::function<void(bool)> showPreviews;
    std::function<void(std::int64_t)> setColumns;
    std::function<void()> setLocation;

    const std::optional<PreferencesContent>& content() const { return content_; }
    // Stores content and refreshes the pane on show from it (absent: nothing happens).
    void setContent(std::optional<PreferencesContent> content);

    PreferencesToolbar selectedItem() const { return selectedItem_; }

    // Installs the toolbar and shows the selected pane; once, last in set-up.
    void setUpToolbar();
    // A toolbar item was chosen: another pane than the one on show is made and shown;
    // the one on show, or an unknown identifier, does nothing.
    void viewSelected(std::string_view identifier);

    QToolBar* toolbar() const { return toolbar_; }
    QAction* toolbarAction(PreferencesToolbar item) const;
    // The pane on show; null before the toolbar is set up.
    QWidget* pane() const { return pane_; }

signals:
    // After every pane switch (the window has its new size).
    void paneSwitched();

protected:
    void changeEvent(QEvent* event) override;

private:
    void switchPane(PreferencesToolbar item);
    QWidget* makePane(PreferencesToolbar item);
    void refreshPane();
    void focusFirstControl();

    GeneralPaneOptions generalOptions_;
    std::optional<PreferencesContent> content_;
    PreferencesToolbar selectedItem_ = PreferencesToolbar::general;
    QToolBar* toolbar_ = nullptr;
    QActionGroup* actions_ = nullptr;
    std::array<QAction*, 4> actionFor_{};
    QPointer<QWidget> pane_;
};

}  // namespace glimmora
