/*
 * Lays out the search header above a stack of empty-state message, results grid and drop
 * highlight, and turns a dropped folder into an addFolder call. The controller's state comes in
 * through applyContent, and style takes effect when applyStyle is called. The drag handlers all
 * judge the data with draggedFolderPath, so what is accepted on entering is also what a drop
 * delivers. Queries about the selected item look at the hovered cell among those in view, not at a
 * stored selection.
 */
#include "shell/views/MainWindowView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

#include "shell/views/GMItemView.h"
#include "shell/views/MainTextView.h"
#include "shell/views/ResultsGridView.h"
#include "shell/views/ScreenshotViewItem.h"
#include "shell/views/SearchHeaderView.h"
#include "shell/views/SingleMessageView.h"
#include "shell/views/ThumbnailImageView.h"

namespace glimmora {
namespace {

constexpr double kTranslucentAlpha = 0.82;

// The border drawn over the grid while a folder is dragged over the window.
class DropHighlightView final : public QWidget {
public:
    explicit DropHighlightView(QWidget* parent) : QWidget(parent) {
        // Together with hide(), this keeps the overlay from intercepting the mouse: it is
        // invisible until a folder is dragged in and lets events through while shown.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const int w = MainWindowView::kDropBorderWidth;
        QPen pen(palette().color(QPalette::Highlight), w);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Insetting by half the pen width keeps the stroke inside the widget: with width 10 the
        // path runs 5 pixels in, so the stroke covers pixels 0 to 10 instead of being cut in half.
        painter.drawRect(QRectF(rect()).adjusted(w / 2.0, w / 2.0, -w / 2.0, -w / 2.0));
    }
};

}  // namespace

MainWindowView::MainWindowView(QWidget* parent)
    : QWidget(parent),
      headerView_(new SearchHeaderView(this)),
      messageView_(new SingleMessageView(this)),
      collectionView_(new ResultsGridView(this)) {
    setAcceptDrops(true);
    // A folder dropped on the field is a folder to add, not text to search.
    headerView_->textField()->setAcceptDrops(false);

    auto* body = new QGridLayout();
    body->setContentsMargins(0, 0, 0, 0);
    // The message lies behind the see-through grid, which keeps clicks and drops.
    body->addWidget(messageView_, 0, 0);
    // Sharing one grid cell makes the three widgets overlap at the same size; the raise() calls
    // below then fix their order, with the highlight on top.
    body->addWidget(collectionView_, 0, 0);
    auto* highlight = new DropHighlightView(this);
    highlight->setObjectName(QStringLiteral("dropHighlight"));
    body->addWidget(highlight, 0, 0);
    collectionView_->raise();
    highlight->raise();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(headerView_);
    layout->addLayout(body, 1);

    // Brings the header in line with the initial style; later changes to style need another call.
    applyStyle();
}

MainWindowView::~MainWindowView() = default;

void MainWindowView::applyStyle() { headerView_->setHidden(style == WindowStyle::minimal); }

void MainWindowView::applyContent(const MainWindowViewContent& content) {
    headerView_->updateProgress(content.placeholder, content.isFinished, content.progress);
    if (content.message) {
        messageView_->messageView()->setText(QString::fromStdString(content.message->title));
        messageView_->show();
    } else {
        messageView_->hide();
    }
}

std::optional<std::size_t> MainWindowView::selectedVisibleItemIndex() const {
    // For a GMItemView, isSelected() reports the hover, not the selection background, and since
    // one cell at a time holds the hover, the first match is enough.
    for (ScreenshotViewItem* cell : collectionView_->visibleItems()) {
        if (cell->view()->isSelected()) return collectionView_->indexOf(cell);
    }
    return std::nullopt;
}

std::optional<QRectF> MainWindowView::selectedItemImageRect() const {
    for (ScreenshotViewItem* cell : collectionView_->visibleItems()) {
        const ThumbnailImageView* imageView = cell->screenshotImageView();
        if (!imageView->hasImage()) continue;
        const QSizeF image = imageView->imagePointSize();
        const QSizeF bounds = cell->view()->size();
        if (image.isEmpty()) continue;
        // Scales the longer image side to the cell and keeps the proportions. In a 120 by 120
        // cell, a 400 by 200 image becomes 120 by 60 and, once centred below, starts at (0, 30); a
        // 200 by 400 image becomes 60 by 120 at (30, 0). Square images take the second branch.
        // Empty sizes were skipped above, which rules out a division by zero.
        const QSizeF size = image.width() > image.height()
                                ? QSizeF(bounds.width(), bounds.width() * image.height() / image.width())
                                : QSizeF(bounds.width() * image.width() / image.height(), bounds.height());
        if (!cell->view()->isSelected()) continue;
        const QPointF origin(bounds.width() / 2 - size.width() / 2, bounds.height() / 2 - size.height() / 2);
        return QRectF(cell->view()->mapTo(this, origin), size);
    }
    return std::nullopt;
}

// The folder test reads the file system, so a path that does not exist is passed over like a plain
// file. Further folders after the first are not reported.
std::optional<std::string> MainWindowView::draggedFolderPath(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasUrls()) return std::nullopt;
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        if (QFileInfo(path).isDir()) return path.toStdString();
    }
    return std::nullopt;
}

void MainWindowView::dragEnterEvent(QDragEnterEvent* event) {
    if (!draggedFolderPath(event->mimeData())) {
        event->ignore();
        return;
    }
    setDropHighlighted(true);
    // Linking is preferred because only the folder's path is handed on and nothing is copied or
    // moved. setDropAction must be paired with accept(), as acceptProposedAction() would put the
    // source's proposed action back.
    if (event->possibleActions() & Qt::LinkAction) {
        event->setDropAction(Qt::LinkAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
}

// Each move is judged anew, with the same choice of action as on entering, so the cursor feedback
// stays consistent.
void MainWindowView::dragMoveEvent(QDragMoveEvent* event) {
    if (!draggedFolderPath(event->mimeData())) {
        event->ignore();
        return;
    }
    if (event->possibleActions() & Qt::LinkAction) {
        event->setDropAction(Qt::LinkAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
}

void MainWindowView::dragLeaveEvent(QDragLeaveEvent* event) {
    setDropHighlighted(false);
    QWidget::dragLeaveEvent(event);
}

void MainWindowView::dropEvent(QDropEvent* event) {
    // A drop ends the drag without a leave event, so the highlight is cleared here, before the
    // data is checked, and goes away for rejected drops too.
    setDropHighlighted(false);
    const std::optional<std::string> folder = draggedFolderPath(event->mimeData());
    if (!folder) {
        event->ignore();
        return;
    }
    if (addFolder) addFolder(*folder);
    if (event->possibleActions() & Qt::LinkAction) {
        event->setDropAction(Qt::LinkAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
}

void MainWindowView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor background = palette().color(QPalette::Window);
    // Where a compositor runs the desktop shows through a little, as through frosted glass.
    if (window()->testAttribute(Qt::WA_TranslucentBackground)) background.setAlphaF(kTranslucentAlpha);
    // Source mode writes the background's alpha as it is; blending would build up opacity over
    // what was painted beneath, and the 0.82 would be lost.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), background);
}

void MainWindowView::setDropHighlighted(bool highlighted) {
    dropHighlighted_ = highlighted;
    // The highlight is found by the object name given in the constructor, so the two strings must
    // stay equal.
    if (auto* highlight = findChild<QWidget*>(QStringLiteral("dropHighlight"))) highlight->setVisible(highlighted);
}

}  // namespace glimmora
