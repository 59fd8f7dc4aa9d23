#include "preferences/ftue/FTUEController.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidget>

#include "library/GlimmoraDataSource.h"
#include "library/GlimmoraDataSourceHelper.h"
#include "library/PreferencesDataSource.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dock/DockPolicy.h"
#include "preferences/ftue/FTUEFirstView.h"
#include "preferences/ftue/FTUEFolderView.h"
#include "preferences/ftue/FTUEFourthView.h"
#include "preferences/ftue/FTUEMenubarView.h"
#include "preferences/ftue/FTUESecondView.h"
#include "preferences/ftue/FTUEThirdView.h"

namespace glimmora::ftue {

FTUEController::FTUEController(GlimmoraDataSourceHelper& helper) : FTUEController(helper, Options()) {}

FTUEController::FTUEController(GlimmoraDataSourceHelper& helper, Options options)
    : dataSource_(helper.sharedDataSource()), options_(std::move(options)), window_(std::make_unique<QWidget>()) {
    window_->setWindowTitle(QString::fromLatin1(kWindowTitle));
    // Under the taskbar policy as it was when the walkthrough was written: as an ordinary
    // window, its going at the end hands the focus elsewhere and puts the search window,
    // just shown, away again.
    window_->setProperty(dock::kFollowsTaskbarPolicyProperty, true);
    window_->setFixedSize(kContentWidth, kContentHeight);
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    stack_ = new QStackedWidget(window_.get());
    layout->addWidget(stack_);

    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect available = screen->availableGeometry();
        window_->move(available.center() - QPoint(kContentWidth / 2, kContentHeight / 2));
    }
    showCurrentPage();
}

FTUEController::~FTUEController() = default;

std::unique_ptr<FTUEController> FTUEController::showIfNecessary(GlimmoraDataSourceHelper& helper) {
    return showIfNecessary(helper, Options());
}

std::unique_ptr<FTUEController> FTUEController::showIfNecessary(GlimmoraDataSourceHelper& helper, Options options) {
    if (!helper.dataSource().preferencesDataSource().shouldShowFTUE()) return nullptr;
    auto controller = std::make_unique<FTUEController>(helper, std::move(options));
    controller->showWindow();
    // The person has just started Glimmora for the first time: the walkthrough is what
    // they look at, and Return must reach it.
    controller->window_->activateWindow();
    return controller;
}

bool FTUEController::isVisible() const { return window_->isVisible(); }

void FTUEController::showWindow() {
    window_->show();
    window_->raise();
}

FTUEView* FTUEController::currentPage() const {
    if (index_ < 0 || index_ >= static_cast<int>(views_.size())) return nullptr;
    return views_[static_cast<std::size_t>(index_)];
}

void FTUEController::makeViews() {
    if (viewsMade_) return;
    viewsMade_ = true;
    // The folder page only when no folder is saved as the walkthrough is made; a folder
    // added while it is open leaves the list alone.
    const bool noFolders = dataSource_->directories().value().empty();
    std::shared_ptr<defaults::UserDefaults> defaults =
        options_.defaults ? options_.defaults : defaults::UserDefaults::standard();
    views_.push_back(new FTUEFirstView);
    views_.push_back(new FTUEMenubarView);
    views_.push_back(new FTUESecondView(defaults, options_.binder));
    views_.push_back(new FTUEThirdView(*dataSource_, options_.folderPanels));
    if (noFolders) views_.push_back(new FTUEFolderView(*dataSource_, options_.folderPanels));
    views_.push_back(new FTUEFourthView(options_.startAtLogin));
    // The stack owns them; only the page on show is visible, so only it hears keys.
    for (FTUEView* page : views_) stack_->addWidget(page);
}

void FTUEController::showCurrentPage() {
    makeViews();
    FTUEView* page = currentPage();
    if (!page) qFatal("Walkthrough page %d is outside its %zu pages", index_, views_.size());
    page->onAdvance = [controller = QPointer<FTUEController>(this)] {
        if (controller) controller->advance();
    };
    stack_->setCurrentWidget(page);
}

void FTUEController::advance() {
    if (finished_) return;
    ++index_;
    if (index_ < static_cast<int>(views_.size())) {
        showCurrentPage();
        return;
    }
    finished_ = true;
    dataSource_->preferencesDataSource().setShouldShowFTUE(false);
    window_->hide();
    if (delegate_) {
        // Once only, and the delegate may drop this controller.
        std::function<void()> delegate = std::move(delegate_);
        delegate_ = nullptr;
        delegate();
    }
}

}  // namespace glimmora::ftue
