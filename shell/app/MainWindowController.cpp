/*
 * Runs the search window: it builds the window and its view, fills them from the search and turns
 * keys, clicks and drags into previews, file actions and hiding. Text from the header goes through
 * the bindings and comes back by two outputs, items with a column preference for the grid and a
 * status for the rest of the view. Hiding goes through one hider, which also knows the settings
 * menu and the preview, so that opening these does not put the window away. Two single-shot timers
 * hold work back: one decodes the picture under a resting pointer, the other saves the window's
 * frame. Preview and drag read the grid's current items when they start and keep no list of their
 * own.
 */
#include "shell/app/MainWindowController.h"

#include <QRegion>

#include <cstdlib>

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

#include "library/GlimmoraDataSource.h"
#include "library/GlimmoraDataSourceHelper.h"
#include "library/PreferencesDataSource.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/preview/PreviewPanel.h"
#include "platform/dock/DockPolicy.h"
#include "platform/reporting/UsageReporter.h"
#include "shell/app/DragOutResult.h"
#include "platform/sharing/SharingService.h"
#include "shell/app/ScreenMapping.h"
#include "platform/desktop/FileActions.h"
#include "shell/app/SettingsMenu.h"
#include "shell/views/MainTextView.h"
#include "shell/views/MainWindow.h"
#include "shell/views/MainWindowView.h"
#include "shell/views/ResultsGridView.h"
#include "shell/views/ScreenshotViewItem.h"
#include "shell/views/SearchHeaderView.h"
#include "shell/views/ThumbnailImageView.h"

namespace glimmora {

MainWindowController::MainWindowController(GlimmoraDataSourceHelper& helper)
    : MainWindowController(helper, Options{}) {}

MainWindowController::MainWindowController(GlimmoraDataSourceHelper& helper, Options options)
    : glimmoraDataSource_(helper.sharedDataSource()), options_(std::move(options)) {
    window_ = std::make_unique<MainWindow>();
    mainWindowView_ = new MainWindowView(window_.get());  // owned by the window
    // The callback does the actual hiding. The preview panel is made on first use, so it can still
    // be null here.
    hider_ = std::make_unique<SearchWindowHider>(*window_, [this] {
        mainWindowView_->collectionView()->deselectAll();
        window_->hide();
        // A picture decoded ahead is not kept while nobody can ask for it.
        prefetchTimer_.stop();
        if (previewPanel_) previewPanel_->dropPrefetch();
    });
    // The pointer resting on a cell decodes its picture ahead, so the space bar finds it.
    prefetchTimer_.setSingleShot(true);
    prefetchTimer_.setInterval(kPrefetchDwell);
    QObject::connect(&prefetchTimer_, &QTimer::timeout, this, [this] { prefetchHighlighted(); });
    // A filter on the application also sees the events of cells made later. The view must exist by
    // now, because eventFilter asks it for the grid.
    qApp->installEventFilter(this);

    SettingsMenu::Actions menuActions;
    // The menu entries capture the controller and look the block up when chosen, so a block set
    // after construction is found and a missing one does nothing.
    menuActions.openPreferences = [this] {
        if (didTapPreferences_) didTapPreferences_();
    };
    menuActions.openHelp = [this] {
        if (openHelpBlock_) openHelpBlock_();
    };
    settingsMenu_ = std::make_unique<SettingsMenu>(glimmoraDataSource_, std::move(menuActions), options_.shareServices);
    // Opening the menu, or one of its submenus, keeps the search window up.
    settingsMenu_->willShowMenu = [this](QMenu* menu) { hider_->registerTransientWindow(menu); };

    // Bindings.
    mainWindowView_->headerView()->didTapSettings = [this](QObject* sender, QWidget* anchor) {
        showSettingsMenu(sender, anchor);
    };
    mainWindowView_->addFolder = [this](const std::string& folderPath) { addDroppedFolder(folderPath); };
    SearchBindings::Outputs outputs;
    // Items and column preference arrive together because the layout depends on both: fewer items
    // than columns narrow the grid.
    outputs.grid = [this](const SharedScreenshots& items, long long columns) {
        applyLayoutAndSnapshot(items, columns);
    };
    outputs.status = [this](const SearchWindowStatus& status) { applyStatus(status); };
    bindings_ = std::make_unique<SearchBindings>(glimmoraDataSource_,
                                                 mainWindowView_->headerView()->searchText.publisher(),
                                                 std::move(outputs), options_.bindings);

    setUpWindow();
    setUpCollectionView();
    // The first text is sent last, when the window is placed and the grid has its makeItem and
    // dragItems blocks, so whatever this search brings to the grid finds them ready.
    mainWindowView_->headerView()->searchText.send(std::string());
}

MainWindowController::~MainWindowController() {
    // The subscriptions go before the views they feed.
    bindings_.reset();
    settingsMenu_.reset();
    previewPanel_.reset();
    // An active timer means a move or resize that is not stored yet. It is written here while the
    // window still exists; an idle timer means there is nothing to write.
    if (frameSaveTimer_.isActive()) saveFrame();
    if (qApp) qApp->removeEventFilter(this);
    if (window_) window_->removeEventFilter(this);
}

// A store given in the options wins over the shared one. Reading and writing the frame both come
// through here, so they use the same store.
defaults::UserDefaults& MainWindowController::defaults() const {
    return options_.defaults ? *options_.defaults : *defaults::UserDefaults::standard();
}

// Gives the window a centred default place first, then lets a saved frame replace it if that still
// fits the screens. A missing or refused frame therefore needs no handling of its own.
void MainWindowController::setUpWindow() {
    MainWindow& w = *window_;
    // Above ordinary windows, without a title bar; whether it has a taskbar entry is the
    // taskbar policy's business.
    w.setWindowFlags(w.windowFlags() | Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    w.setProperty(dock::kFollowsTaskbarPolicyProperty, true);
    w.setWindowTitle(QStringLiteral("Glimmora"));
    auto* layout = new QVBoxLayout(&w);  // owned by the window
    // The margins keep a strip around the view for the shadow. They lie inside the window, so its
    // minimum size, its default size and the saved frame all include them.
    layout->setContentsMargins(w.shadowMargins());
    layout->setSpacing(0);
    layout->addWidget(mainWindowView_);
    w.setMinimumSize(kMinimumWidth, kMinimumHeight);
    w.resize(kContentWidth, kContentHeight);

    // screenAt gives null when the point is on no screen, hence the primary screen as second
    // choice. With no screen at all the window is left unplaced.
    QScreen* screen = options_.mainScreen ? options_.mainScreen() : QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame(QPoint(0, 0), w.size());
        frame.moveCenter(screen->availableGeometry().center());
        w.move(frame.topLeft());
    }
    frameSaveTimer_.setSingleShot(true);
    frameSaveTimer_.setInterval(options_.frameSaveDelay);
    connect(&frameSaveTimer_, &QTimer::timeout, this, [this] { saveFrame(); });
    // Available areas leave out panels and docks, so a frame that now lies partly under a panel is
    // refused as well.
    QList<QRect> areas;
    for (const QScreen* each : QGuiApplication::screens()) areas.push_back(each->availableGeometry());
    if (const auto saved = savedFrame(defaults()); saved && frameFitsScreens(*saved, areas)) {
        // Setting the geometry can send move and resize events; the flag keeps eventFilter from
        // scheduling a save of the frame that was just read.
        restoringFrame_ = true;
        w.setGeometry(*saved);
        restoringFrame_ = false;
    }

    // In these key blocks a result of true means the controller has used the key, and false leaves
    // it to the window.
    w.showQuickLook = [this] { return toggleQuickLook(); };
    w.keyPressed = [this](const QString& characters) { return handleTypedCharacters(characters.toStdString()); };
    w.closeWindow = [this] { return closeIfMinimal(); };
    w.cancelOperation = [this] { cancelOperation(); };
    w.openPreferences = [this] {
        if (didTapPreferences_) didTapPreferences_();
    };
    w.willStartSystemMoveResize = [this] { hider_->windowManagerMoveResizeStarted(); };
    w.installEventFilter(this);
}

void MainWindowController::setUpCollectionView() {
    mainWindowView_->collectionView()->dragItems = [this](const std::vector<std::size_t>& indexes) {
        dragItems(indexes);
    };
    mainWindowView_->collectionView()->makeItem = [this](ScreenshotViewItem& cell, const NewScreenShot& screenshot,
                                                         std::size_t index) { makeItem(cell, screenshot, index); };
}

// Only watches: the base class returns false, so no event is held back from its receiver.
bool MainWindowController::eventFilter(QObject* watched, QEvent* event) {
    // The pointer entering a cell of the grid (or anything in it).
    if (event->type() == QEvent::Enter && watched->isWidgetType() &&
        mainWindowView_->collectionView()->isAncestorOf(static_cast<QWidget*>(watched))) {
        // Starting a running timer begins the wait again, so a pointer crossing several cells
        // decodes nothing until it rests. Which cell is meant is decided when the timer fires, not
        // here.
        prefetchTimer_.start();
    }
    // The window's events come by twice, through the filter on the application and the one on the
    // window itself, so each case must bear repetition: a second start only restarts the timer,
    // and a second Hide finds it stopped.
    if (watched == window_.get()) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            // Each event restarts the delay, so dragging or resizing the window writes the frame
            // once, after it has stayed still. Changes to a hidden window do not start it.
            if (window_->isVisible() && !restoringFrame_) frameSaveTimer_.start();
            break;
        case QEvent::Hide:
            // A waiting save is written at once, because saveFrame reads the geometry of the
            // moment and the next showWindow may already have moved the window to another screen.
            if (frameSaveTimer_.isActive()) {
                frameSaveTimer_.stop();
                saveFrame();
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Reads back what saveFrame writes: x, y, width and height as integers with spaces between.
// Missing text, another number of parts, a part that is no integer or a size below the minimum
// gives none; "100 80 900" fails for having three parts. Negative x and y are accepted, since a
// screen may lie left of or above the primary one.
std::optional<QRect> MainWindowController::savedFrame(const defaults::UserDefaults& store) {
    const auto text = store.stringForKey(kFrameAutosaveName);
    if (!text) return std::nullopt;
    const QStringList parts = QString::fromStdString(*text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4) return std::nullopt;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].toInt(&ok);
        if (!ok) return std::nullopt;
    }
    if (values[2] < kMinimumWidth || values[3] < kMinimumHeight) return std::nullopt;
    return QRect(values[0], values[1], values[2], values[3]);
}

// True when the whole frame lies on available areas, taken together, so it may span neighbouring
// screens. With areas of 1920 by 1080 at x 0 and x 1920, a frame of 400 by 300 at 1800, 100 fits.
// With the first area alone only 120 of its 400 columns remain, the intersection differs from the
// frame and the answer is false.
bool MainWindowController::frameFitsScreens(const QRect& frame, const QList<QRect>& availableAreas) {
    // Far beyond any screen: also keeps the region arithmetic below from overflowing.
    constexpr int kFar = 1 << 20;
    if (frame.width() > kFar || frame.height() > kFar || std::abs(frame.x()) > kFar || std::abs(frame.y()) > kFar) {
        return false;
    }
    QRegion available;
    for (const QRect& area : availableAreas) available += area;
    // An empty frame would equal its own empty intersection and pass, so it is ruled out first.
    return !frame.isEmpty() && available.intersected(frame) == QRegion(frame);
}

// Stores the same rectangle that setGeometry takes on restoring. The order of the four numbers
// must stay the one savedFrame expects.
void MainWindowController::saveFrame() {
    const QRect g = window_->geometry();
    defaults().setString(kFrameAutosaveName, QStringLiteral("%1 %2 %3 %4")
                                                 .arg(g.x())
                                                 .arg(g.y())
                                                 .arg(g.width())
                                                 .arg(g.height())
                                                 .toStdString());
}

void MainWindowController::showSettingsMenu(QObject*, QWidget*) {
    // The button reports its release, so the pointer is where it was let go.
    showSettingsMenuAt(options_.pointerLocation ? options_.pointerLocation() : QCursor::pos());
}

void MainWindowController::showSettingsMenuAt(const QPoint& globalPosition) { settingsMenu_->popUp(globalPosition); }

bool MainWindowController::isVisible() const { return window_->isVisible(); }

void MainWindowController::showWindow() {
    MainWindow& w = *window_;
    // The window follows the pointer to its screen on each showing. There is no second choice
    // here: if either screen is unknown, the window stays where it is.
    QScreen* mainScreen = options_.mainScreen ? options_.mainScreen() : QGuiApplication::screenAt(QCursor::pos());
    QScreen* windowScreen = w.screen();
    if (mainScreen && windowScreen) {
        const QRect frame = w.geometry();
        // Only the position changes; the size is carried over as it is, whatever the size of the
        // other screen.
        w.move(mapWindowOntoScreen(frame, windowScreen->geometry(), mainScreen->geometry()));
    }
    w.show();
    w.raise();
    // Made the key window only within an application that has the focus already; taking
    // the focus from another application is the callers' decision (they activate).
    if (QGuiApplication::applicationState() == Qt::ApplicationActive) w.activateWindow();

    // The style is read from the preferences on each showing. Typing expands a minimal window in
    // the view alone, so the next showing brings the preferred style back.
    const WindowStyle style = glimmoraDataSource_->preferencesDataSource().windowStyle.value();
    mainWindowView_->style = style;
    mainWindowView_->applyStyle();
    // Typing goes to the search from the first key, also when the window is activated later
    // (the field is the window's focus widget then).
    if (style == WindowStyle::expanded) mainWindowView_->headerView()->textField()->becomeFirstResponder();
    reporting::Reporting::record("open_window", {{"style", std::string(rawValue(style))}});
}

void MainWindowController::hideWindow(SearchWindowHider::Reason reason) { hider_->hide(reason); }

// Takes characters typed anywhere in the window and returns whether they were used. In a minimal
// window the first characters expand it and start the search; otherwise they are appended to the
// text.
bool MainWindowController::handleTypedCharacters(const std::string& characters) {
    if (mainWindowView_->style != WindowStyle::minimal) {
        // Whatever else has the focus (a cell, the grid), typing goes on in the search.
        MainTextView* field = mainWindowView_->headerView()->textField();
        QWidget* focus = QApplication::focusWidget();
        // When the focus is nowhere or in another window, the widget this window would give the
        // focus to is the one that counts.
        if (focus == nullptr || focus->window() != window_.get()) focus = window_->focusWidget();
        // The field enters its own keys; appending them here too would double each character.
        if (focus == field) return false;
        mainWindowView_->headerView()->appendText(characters);
        return true;
    }
    mainWindowView_->style = WindowStyle::expanded;
    mainWindowView_->applyStyle();
    mainWindowView_->headerView()->appendText(SearchBindings::trimmed(characters));
    return true;
}

// Hides the window only in the minimal style; in another style it returns false and leaves the
// close key unused.
bool MainWindowController::closeIfMinimal() {
    if (mainWindowView_->style != WindowStyle::minimal) return false;
    hideWindow(SearchWindowHider::Reason::escape);
    return true;
}

void MainWindowController::cancelOperation() { hideWindow(SearchWindowHider::Reason::escape); }

void MainWindowController::addDroppedFolder(const std::string& folderPath) {
    // A dropped folder is selected as soon as it is added. If adding it yields no directory, the
    // selection stays as it was.
    if (auto directory = glimmoraDataSource_->addDirectory(folderPath)) glimmoraDataSource_->selectDirectory(directory);
}

void MainWindowController::applyLayoutAndSnapshot(const SharedScreenshots& items,
                                                  long long columnPreference) {
    ResultsGridView& grid = *mainWindowView_->collectionView();
    // Rows are as wide as the viewport (the scroll bar takes the rest), so the ratio is the
    // viewport's; a grid never laid out has no size to take one from.
    const QSize viewport = grid.hasBeenLaidOut() ? grid.viewport()->size() : QSize(0, 0);
    const GridLayoutDecision decision =
        gridLayoutFactors(columnPreference, items.size(), viewport.width(), viewport.height());
    // The layout is rebuilt only when a factor changed. Take 10 items, a preference of 2 and a
    // grid not laid out yet: both factors are 2, but the row is remembered as NaN. When the
    // viewport is later 800 by 400, the row is again 2, and the comparison with NaN still forces
    // the rebuild.
    if (gridLayoutNeedsRebuild({lastColumn_, lastRow_}, decision.factors)) {
        lastColumn_ = decision.factors.column;
        // A fallback row factor is not remembered, so the next update, when the grid has
        // a size, builds the real layout.
        lastRow_ = decision.provisional ? std::numeric_limits<double>::quiet_NaN() : decision.factors.row;
        grid.setLayoutFactors(static_cast<int>(decision.factors.column), decision.factors.row);
        ++layoutBuildCount_;
    }
    // The items are set on each update, also when the layout stays, and after it, so a new list
    // never meets the old factors.
    grid.setItems(items);
}

void MainWindowController::applyStatus(const SearchWindowStatus& status) {
    // The content is built anew for each status, so a message from an earlier one is not carried
    // along.
    MainWindowViewContent content;
    content.placeholder = status.placeholder;
    content.isFinished = status.isFinished;
    content.progress = status.progress;
    if (status.message) content.message = SingleMessageViewContent{*status.message};
    mainWindowView_->applyContent(content);
}

// Prepares a cell for one screenshot. The screenshot and both data sources are set before the
// image is reloaded; the sources are borrowed from the shared data source and must outlive the
// cell's use of them.
void MainWindowController::makeItem(ScreenshotViewItem& cell, const NewScreenShot& screenshot, std::size_t) {
    cell.screenShot = screenshot;
    cell.shareServiceDataSource = &glimmoraDataSource_->shareServiceDataSource();
    cell.fileImagesDataSource = &glimmoraDataSource_->imagesDataSource();
    cell.reloadImage();
    // Each block keeps its own copy of the path, so it acts on this file even if the cell's
    // screenshot is changed later.
    const std::filesystem::path file = screenshot.url();
    cell.showInFinder = [file] { desktop::revealFile(file); };
    cell.onOpen = [file] { desktop::openFile(file); };
    cell.onCopy = [file] { desktop::copyFile(file); };
    cell.onShare = [file](const sharing::SharingService& service) { service.perform(file); };
}

void MainWindowController::collectionItemDoubleClick(const ScreenshotViewItem& sender) {
    // A cell that the grid does not hold is ignored.
    if (!mainWindowView_->collectionView()->indexOf(&sender)) return;
    if (sender.screenShot) desktop::openFile(sender.screenShot->url());
}

}  // namespace glimmora

namespace glimmora {

// Makes the panel on first use, so it is registered with the hider and given its close block once.
// Code that only asks about or clears the preview tests previewPanel_ directly, which avoids
// making a panel for nothing.
preview::PreviewPanel& MainWindowController::previewPanel() {
    if (!previewPanel_) {
        previewPanel_ = std::make_unique<preview::PreviewPanel>();
        // The preview taking the activation keeps the search window up; activation leaving
        // the preview for another application puts both away (the hider sees to that).
        hider_->registerTransientWindow(previewPanel_.get());
        previewPanel_->didClose = [this](bool dismissed) {
            // Closed by the user: the search window has the keys again.
            if (!dismissed && window_->isVisible()) window_->activateWindow();
        };
    }
    return *previewPanel_;
}

void MainWindowController::prefetchHighlighted() {
    // Time has passed since the pointer entered the cell: the window may be hidden, the preview
    // open or the highlight gone by now, and each of these ends the attempt quietly.
    if (!window_->isVisible() || isPreviewOpen()) return;
    const std::optional<std::size_t> highlighted = mainWindowView_->selectedVisibleItemIndex();
    if (!highlighted) return;
    const std::optional<NewScreenShot> item = quickLookItem(mainWindowView_->collectionView()->items(), highlighted);
    if (!item) return;
    // The path and source frame are obtained the same way as when the preview opens, so the
    // decoding ahead is for the picture that the space bar would ask for.
    previewPanel().prefetch(QString::fromStdString(item->url().string()), previewSourceFrame(), window_.get());
}

bool MainWindowController::isPreviewOpen() const { return previewPanel_ && previewPanel_->isOpen(); }

std::size_t MainWindowController::numberOfPreviewItems() const {
    return quickLookItemCount(mainWindowView_->collectionView()->items());
}

std::optional<NewScreenShot> MainWindowController::previewItem() const {
    return quickLookItem(mainWindowView_->collectionView()->items(), mainWindowView_->selectedVisibleItemIndex());
}

// Gives the highlighted picture's rectangle in global coordinates, or an empty one without a
// highlight. Fractions are rounded: with the view at 100, 200, a picture at 20.4, 30.6 lands at
// 120, 231.
QRect MainWindowController::previewSourceFrame() const {
    const std::optional<QRectF> rect = mainWindowView_->selectedItemImageRect();
    if (!rect || !mainWindowView_->window()) return {};
    return QRect(mainWindowView_->mapToGlobal(rect->topLeft().toPoint()), rect->size().toSize());
}

// Collects the state, lets quickLookDecision choose and carries the choice out. It returns true
// only after closing or opening the preview; with no items or no highlighted one the key stays
// unused.
bool MainWindowController::toggleQuickLook() {
    QuickLookState state;
    state.previewOpen = isPreviewOpen();
    state.highlightedIndex = mainWindowView_->selectedVisibleItemIndex();
    state.lastTextChangedTime = mainWindowView_->headerView()->lastTextChangedTime();
    state.now = options_.now ? options_.now() : QuickLookState::Clock::now();
    switch (quickLookDecision(state)) {
        case QuickLookAction::passKey:
            return false;
        case QuickLookAction::close:
            previewPanel_->close();
            return true;
        case QuickLookAction::open:
            break;
    }
    if (numberOfPreviewItems() == 0) return false;
    // Item, rectangle and picture are taken now: mapping the preview sends the grid leave
    // events that clear the highlight.
    const std::optional<NewScreenShot> item = previewItem();
    if (!item) return false;
    const QRect source = previewSourceFrame();
    QImage placeholder;
    // The cell can be missing even though the item exists; the preview then opens with a null
    // placeholder.
    if (ScreenshotViewItem* cell = mainWindowView_->collectionView()->itemAt(*state.highlightedIndex)) {
        placeholder = cell->screenshotImageView()->image();
    }
    previewPanel().open(QString::fromStdString(item->url().string()), source, placeholder, window_.get());
    reporting::Reporting::record("quicklook_open");
    return true;
}

// Packs the files as URLs and, for targets that take text, as paths on separate lines, both in the
// order of the indexes. Indexes past the end are skipped: with 3 items, indexes 1 and 7 give one
// file. If none is left the result is null and dragItems starts no drag.
std::unique_ptr<QMimeData> MainWindowController::dragData(const std::vector<std::size_t>& indexes) const {
    const std::vector<NewScreenShot>& items = mainWindowView_->collectionView()->items();
    QList<QUrl> urls;
    QStringList paths;
    for (const std::size_t index : indexes) {
        if (index >= items.size()) continue;
        const QString path = QString::fromStdString(items[index].url().string());
        urls << QUrl::fromLocalFile(path);
        paths << path;
    }
    if (urls.isEmpty()) return nullptr;
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    data->setText(paths.join(QLatin1Char('\n')));
    return data;
}

void MainWindowController::dragItems(const std::vector<std::size_t>& indexes) {
    std::unique_ptr<QMimeData> data = dragData(indexes);
    if (!data) return;
    QImage picture;
    const std::vector<NewScreenShot>& items = mainWindowView_->collectionView()->items();
    // The first dragged cell that has an image lends its picture to the whole drag; without one
    // the drag goes on with no picture of its own.
    for (const std::size_t index : indexes) {
        ScreenshotViewItem* cell = index < items.size() ? mainWindowView_->collectionView()->itemAt(index) : nullptr;
        if (cell && cell->screenshotImageView()->hasImage()) {
            picture = cell->screenshotImageView()->image();
            break;
        }
    }
    Qt::DropAction action = Qt::IgnoreAction;
    if (options_.runDrag) {
        // The replacement only borrows the data, which stays owned here; a QDrag takes it over,
        // hence the release below.
        action = options_.runDrag(data.get(), picture);
    } else {
        auto* drag = new QDrag(window_.get());  // owned by Qt once exec starts
        drag->setMimeData(data.release());
        if (!picture.isNull()) {
            // The box is 160 logical pixels wide and high, multiplied by the pixel ratio to stay
            // sharp. An image of 3200 by 2000 at ratio 2 becomes 320 by 200, shown as 160 by 100,
            // and the hot spot of 80, 50 is its middle in logical pixels.
            const QImage scaled = picture.scaled(QSize(160, 160) * picture.devicePixelRatio(), Qt::KeepAspectRatio,
                                                 Qt::SmoothTransformation);
            drag->setPixmap(QPixmap::fromImage(scaled));
            drag->setHotSpot(QPoint(scaled.width(), scaled.height()) / (2 * scaled.devicePixelRatio()));
        }
        // Copy is the default, so a plain drop into a folder never takes the screenshot
        // out of the watched folder; a move is the target's to make.
        action = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
    }
    draggingSessionEnded(dragOperationNumber(action));
}

// Reports how the drag ended and hides the window if the drop did something. A copy is reported as
// "1" and hides it; a drag let go over nothing is 0, counts as empty and leaves the window up for
// another try.
void MainWindowController::draggingSessionEnded(int operation) {
    reporting::Reporting::record("window_drag_ended", {{"operation_string", std::to_string(operation)},
                                                       {"has_delete", false},
                                                       {"is_empty_operation", operation == 0}});
    if (dragOutcome(operation).hideWindow) hideWindow();
}

}  // namespace glimmora
