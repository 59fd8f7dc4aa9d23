#pragma once
// The General pane: launch at login, the taskbar entry, the global shortcut, the version
// and the (package-managed) updates.
#include <functional>
#include <memory>

#include <QString>
#include <QWidget>

#include "preferences/PreferencesContent.h"

class QCheckBox;
class QLabel;

namespace glimmora {

class DividerView;
class PaddingButton;

namespace defaults {
class UserDefaults;
}
namespace shortcut {
class ShortcutBinder;
class ShortcutRecorder;
}  // namespace shortcut

class PreferencesGeneralView final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // Where the recorder reads and stores the shortcut; none: it shows nothing.
        std::shared_ptr<defaults::UserDefaults> defaults;
        // Paused while the recorder records, so the current chord can be typed; not owned.
        shortcut::ShortcutBinder* binder = nullptr;
        // Shown after "Currently using Glimmora v".
        QString version;
    };

    static constexpr const char* kUpdatesToolTip = "Updates come through your system's package manager.";

    explicit PreferencesGeneralView(Options options, QWidget* parent = nullptr);
    ~PreferencesGeneralView() override;

    // true = a taskbar entry for the search window (the checkbox turned off).
    std::function<void(bool)> showInDock;
    std::function<void(bool)> checksForUpdates;
    std::function<void(bool)> startAtLogin;

    // Ticks the three checkboxes; the recorder and the version stay as they are.
    void applyContent(const PreferencesGeneralContent& content);

    QCheckBox* launchAtLoginCheck() const { return launchAtLogin_; }
    QCheckBox* hideInDockCheck() const { return hideInDock_; }
    QCheckBox* automaticallyCheckForUpdatesCheck() const { return automaticallyCheckForUpdates_; }
    PaddingButton* checkForUpdatesButton() const { return checkForUpdates_; }
    shortcut::ShortcutRecorder* shortcutView() const { return shortcutView_; }
    QLabel* versionLabel() const { return versionLabel_; }

private:
    void layOut();

    QLabel* firstSectionTitle_;
    QCheckBox* launchAtLogin_;
    QCheckBox* hideInDock_;
    DividerView* firstDivider_;
    QLabel* secondSectionTitle_;
    QLabel* shortcutHint_;
    shortcut::ShortcutRecorder* shortcutView_;
    DividerView* secondDivider_;
    QLabel* thirdSectionTitle_;
    QLabel* versionLabel_;
    PaddingButton* checkForUpdates_;
    QCheckBox* automaticallyCheckForUpdates_;
};

}  // namespace glimmora
