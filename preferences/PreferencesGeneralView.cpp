/*
 * Builds the General pane once, at a fixed size, and connects its checkboxes to the callbacks.
 * State comes in through applyContent, which sets the checkboxes without triggering those
 * callbacks, and the user's clicks go out through them. The shortcut recorder stands apart from
 * this path: it is given its settings store and binder in the constructor, and applyContent does
 * not touch it. Layout also runs only in the constructor, after the widgets it measures have been
 * created.
 */
#include "preferences/PreferencesGeneralView.h"

#include <QCheckBox>
#include <QLabel>

#include "platform/shortcut/ShortcutDefaults.h"
#include "platform/shortcut/ShortcutRecorder.h"
#include "preferences/PaneSupport.h"
#include "preferences/PreferencesToolbar.h"
#include "shell/views/DividerView.h"
#include "shell/views/PaddingButton.h"

namespace glimmora {

PreferencesGeneralView::PreferencesGeneralView(Options options, QWidget* parent) : QWidget(parent) {
    setFixedSize(paneSize(PreferencesToolbar::general));

    firstSectionTitle_ = pane::makeLabel(QStringLiteral("Launch behavior:"), this, 13);
    launchAtLogin_ = pane::makeCheckBox(QStringLiteral("Launch Glimmora at login"), this);
    hideInDock_ = pane::makeCheckBox(QStringLiteral("Hide Glimmora in the taskbar"), this);
    firstDivider_ = new DividerView(this);
    secondSectionTitle_ = pane::makeLabel(QStringLiteral("Keyboard shortcut:"), this, 13);
    shortcutHint_ = pane::makeLabel(QStringLiteral("Use this shortcut to hide and show Glimmora"), this, 10);
    shortcutView_ = new shortcut::ShortcutRecorder(this);
    // Only a click starts a recording: opening the pane must not.
    shortcutView_->setFocusPolicy(Qt::ClickFocus);
    // Without a settings store the recorder is left with no key to read from or write to.
    if (options.defaults) {
        shortcutView_->setAssociatedUserDefaultsKey(options.defaults, std::string(shortcut::kWindowShortcutKey));
    }
    shortcutView_->setBinder(options.binder);
    secondDivider_ = new DividerView(this);
    thirdSectionTitle_ = pane::makeLabel(QStringLiteral("Glimmora Updates:"), this, 13);
    // The version is fixed text from here on; applyContent leaves it alone.
    versionLabel_ = pane::makeLabel(QStringLiteral("Currently using Glimmora v") + options.version, this, 10);

    // A program installed from the distribution's packages is updated by the package
    // manager; a button that silently did nothing would claim otherwise.
    checkForUpdates_ = new PaddingButton(QStringLiteral("Check for updates"), this);
    pane::compact(*checkForUpdates_);
    checkForUpdates_->setPadding(20);
    checkForUpdates_->setEnabled(false);
    checkForUpdates_->setToolTip(QString::fromUtf8(kUpdatesToolTip));
    automaticallyCheckForUpdates_ = pane::makeCheckBox(QStringLiteral("Automatically download updates"), this);
    automaticallyCheckForUpdates_->setEnabled(false);
    automaticallyCheckForUpdates_->setToolTip(QString::fromUtf8(kUpdatesToolTip));

    // clicked, not toggled: applying content must report nothing.
    connect(launchAtLogin_, &QCheckBox::clicked, this, [this](bool on) {
        if (startAtLogin) startAtLogin(on);
    });
    connect(hideInDock_, &QCheckBox::clicked, this, [this](bool on) {
        // The checkbox says "hide" but the callback says "show", so the value is inverted: ticking
        // the box calls showInDock(false).
        if (showInDock) showInDock(!on);
    });
    connect(automaticallyCheckForUpdates_, &QCheckBox::clicked, this, [this](bool on) {
        if (checksForUpdates) checksForUpdates(on);
    });

    layOut();
}

PreferencesGeneralView::~PreferencesGeneralView() = default;

// setChecked emits toggled but not clicked, so content can be applied repeatedly, for instance to
// undo a tick whose change failed, without reporting back to the caller.
void PreferencesGeneralView::applyContent(const PreferencesGeneralContent& content) {
    // Not inverted, unlike the callback: hideInDock has the same sense as the checkbox.
    hideInDock_->setChecked(content.hideInDock);
    // A disabled checkbox can still be set from code, so it shows the stored setting although the
    // user cannot change it.
    automaticallyCheckForUpdates_->setChecked(content.checksForUpdates);
    launchAtLogin_->setChecked(content.startAtLogin);
}

void PreferencesGeneralView::layOut() {
    const int w = width();
    const QSize dockSize = pane::naturalSize(*hideInDock_, w - 40);
    const QSize launchSize = pane::naturalSize(*launchAtLogin_, w - 40);
    // Both checkboxes share a leading edge: the wider one is centred.
    const int checkX = (w - std::max(dockSize.width(), launchSize.width())) / 2;
    const int titleX = std::max(10, checkX - 50);

    const QSize divider(pane::kDividerWidth, 1);
    // The entries are in the order they appear on the pane. Titles share titleX and the two launch
    // checkboxes share checkX, while the dividers and the recorder pass no x of their own.
    pane::placeColumn(w, height(),
                      {{firstSectionTitle_, 18, titleX},
                       {launchAtLogin_, 16, checkX, launchSize},
                       {hideInDock_, 12, checkX, dockSize},
                       {firstDivider_, 18, std::nullopt, divider},
                       {secondSectionTitle_, 8, titleX},
                       {shortcutHint_, 8},
                       {shortcutView_, 10, std::nullopt, QSize(200, 19)},
                       {secondDivider_, 18, std::nullopt, divider},
                       {thirdSectionTitle_, 8, titleX},
                       {versionLabel_, 11},
                       {checkForUpdates_, 7},
                       {automaticallyCheckForUpdates_, 13}});
}

}  // namespace glimmora
