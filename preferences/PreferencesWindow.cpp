#include "preferences/PreferencesWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QToolBar>
#include <QVBoxLayout>

#include "preferences/PreferencesAdvancedView.h"
#include "preferences/PreferencesAppearanceView.h"
#include "preferences/PreferencesFoldersView.h"
#include "preferences/PreferencesGeneralView.h"

namespace glimmora {

namespace {

// A relay of the pane's report to the window's callback of the same name, looked up when
// it fires: the window may be gone, or the callback replaced, by then.
template <class... Args>
auto relay(QPointer<PreferencesWindow> window, std::function<void(Args...)> PreferencesWindow::*member) {
    return [window, member](Args... args) {
        if (!window) return;
        auto callback = (*window).*member;  // a copy: the call may replace it
        if (callback) callback(args...);
    };
}

std::size_t position(PreferencesToolbar item) { return static_cast<std::size_t>(item); }

}  // namespace

PreferencesWindow::PreferencesWindow() : PreferencesWindow(GeneralPaneOptions{}) {}

PreferencesWindow::PreferencesWindow(GeneralPaneOptions generalOptions, QWidget* parent)
    : QWidget(parent, Qt::Window), generalOptions_(std::move(generalOptions)) {
    // Titled, closable and minimisable; no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Preferences"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    // Ctrl+1 ... Ctrl+4 choose the panes from the keyboard, as the toolbar does.
    int number = 1;
    for (PreferencesToolbar item : kPreferencesToolbarItems) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + number++)), this);
        connect(shortcut, &QShortcut::activated, this, [this, item] { viewSelected(rawValue(item)); });
    }
}

PreferencesWindow::~PreferencesWindow() = default;

QAction* PreferencesWindow::toolbarAction(PreferencesToolbar item) const { return actionFor_[position(item)]; }

void PreferencesWindow::setContent(std::optional<PreferencesContent> content) {
    if (!content) return;
    content_ = std::move(content);
    refreshPane();
}

void PreferencesWindow::refreshPane() {
    if (!content_ || !pane_) return;
    if (auto* folders = qobject_cast<PreferencesFoldersView*>(pane_)) {
        folders->setContent(content_->foldersContent);
    } else if (auto* advanced = qobject_cast<PreferencesAdvancedView*>(pane_)) {
        advanced->applyContent(content_->advancedContent);
    } else if (auto* appearance = qobject_cast<PreferencesAppearanceView*>(pane_)) {
        appearance->applyContent(content_->appearanceContent);
    } else if (auto* general = qobject_cast<PreferencesGeneralView*>(pane_)) {
        // Refreshed too: a launch-at-login change that failed must not stay ticked.
        general->applyContent(content_->generalContent);
    }
}

void PreferencesWindow::setUpToolbar() {
    if (toolbar_) return;
    toolbar_ = new QToolBar(this);
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar_->setIconSize(QSize(24, 24));
    toolbar_->setContextMenuPolicy(Qt::PreventContextMenu);
    actions_ = new QActionGroup(this);
    actions_->setExclusive(true);
    // The items sit in the middle, as a row of pane tabs.
    auto* leading = new QWidget(toolbar_);
    leading->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar_->addWidget(leading);
    for (PreferencesToolbar item : kPreferencesToolbarItems) {
        QAction* action = toolbar_->addAction(toolbarImage(item), toolbarLabel(item));
        action->setCheckable(true);
        action->setData(QString::fromUtf8(rawValue(item).data(), static_cast<int>(rawValue(item).size())));
        actions_->addAction(action);
        actionFor_[position(item)] = action;
        // triggered comes from the person (or trigger()), never from setChecked.
        connect(action, &QAction::triggered, this, [this, item] { viewSelected(rawValue(item)); });
    }
    auto* trailing = new QWidget(toolbar_);
    trailing->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar_->addWidget(trailing);
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, toolbar_);
    actionFor_[position(selectedItem_)]->setChecked(true);
    switchPane(selectedItem_);
}

void PreferencesWindow::viewSelected(std::string_view identifier) {
    const auto item = preferencesToolbarFromRawValue(identifier);
    if (!item) return;
    if (QAction* action = actionFor_[position(*item)]) action->setChecked(true);
    if (*item == selectedItem_ && pane_) return;
    selectedItem_ = *item;
    switchPane(*item);
}

void PreferencesWindow::switchPane(PreferencesToolbar item) {
    const QPoint topLeft = pos();
    const int toolbarHeight = toolbar_ ? toolbar_->sizeHint().height() : 0;
    if (pane_) {
        layout()->removeWidget(pane_);
        pane_->hide();
        // Later: the switch may come from inside one of the old pane's own events.
        pane_->deleteLater();
        pane_ = nullptr;
    }
    const QSize size = paneSize(item);
    setFixedSize(size.width(), size.height() + toolbarHeight);
    // The window grows or shrinks below its top edge, which stays where it was.
    move(topLeft);
    pane_ = makePane(item);
    layout()->addWidget(pane_);
    pane_->show();
    focusFirstControl();
    emit paneSwitched();
}

void PreferencesWindow::focusFirstControl() {
    // The keyboard starts at the pane's first control that Tab reaches; a control that
    // takes the focus only by a click (the shortcut recorder) is never focused by this.
    for (QWidget* w = pane_->nextInFocusChain(); w && w != pane_ && pane_->isAncestorOf(w); w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() && w->isVisibleTo(pane_)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

QWidget* PreferencesWindow::makePane(PreferencesToolbar item) {
    QPointer<PreferencesWindow> self(this);
    switch (item) {
    case PreferencesToolbar::general: {
        PreferencesGeneralView::Options options;
        options.defaults = generalOptions_.defaults;
        options.binder = generalOptions_.binder;
        options.version = generalOptions_.version;
        auto* pane = new PreferencesGeneralView(std::move(options), this);
        if (content_) pane->applyContent(content_->generalContent);
        pane->showInDock = relay(self, &PreferencesWindow::showInDock);
        pane->checksForUpdates = relay(self, &PreferencesWindow::checksForUpdates);
        pane->startAtLogin = relay(self, &PreferencesWindow::startAtLogin);
        return pane;
    }
    case PreferencesToolbar::appearance: {
        auto* pane = new PreferencesAppearanceView(this);
        if (content_) pane->applyContent(content_->appearanceContent);
        pane->setStyle = relay(self, &PreferencesWindow::setStyle);
        pane->setColumns = relay(self, &PreferencesWindow::setColumns);
        return pane;
    }
    case PreferencesToolbar::folders: {
        auto* pane = new PreferencesFoldersView(this);
        if (content_) pane->setContent(content_->foldersContent);
        pane->removeFolders = relay(self, &PreferencesWindow::removeFolders);
        pane->updateSelectedFolder = relay(self, &PreferencesWindow::updateSelectedFolder);
        pane->addFolder = relay(self, &PreferencesWindow::addFolder);
        return pane;
    }
    case PreferencesToolbar::advanced: {
        auto* pane = new PreferencesAdvancedView(this);
        if (content_) pane->applyContent(content_->advancedContent);
        pane->setSpeed = relay(self, &PreferencesWindow::setSpeed);
        pane->clearCachedData = relay(self, &PreferencesWindow::clearCachedData);
        pane->showPreviews = relay(self, &PreferencesWindow::showPreviews);
        pane->setLocation = relay(self, &PreferencesWindow::setLocation);
        return pane;
    }
    }
    return new QWidget(this);
}

void PreferencesWindow::changeEvent(QEvent* event) {
    // A new theme may bring icons the fallbacks stood in for.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) {
        for (PreferencesToolbar item : kPreferencesToolbarItems) {
            if (QAction* action = actionFor_[position(item)]) action->setIcon(toolbarImage(item));
        }
    }
    QWidget::changeEvent(event);
}

}  // namespace glimmora
