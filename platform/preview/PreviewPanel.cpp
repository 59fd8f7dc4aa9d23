#include "platform/preview/PreviewPanel.h"

#include <algorithm>

#include <QBuffer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMovie>
#include <QPainter>
#include <QPainterPath>
#include <QRunnable>
#include <QScreen>
#include <QThreadPool>
#include <QVariantAnimation>
#include <QWindow>

#include "platform/desktop/CompositingManager.h"
#include "platform/preview/PreviewDecoder.h"

namespace glimmora::preview {
namespace {

QRect lerp(const QRect& a, const QRect& b, double t) {
    auto mix = [t](int x, int y) { return int(x + (y - x) * t + 0.5); };
    return QRect(mix(a.x(), b.x()), mix(a.y(), b.y()), std::max(1, mix(a.width(), b.width())),
                 std::max(1, mix(a.height(), b.height())));
}

}  // namespace

// A tool window: only those carry the window they were opened from as their transient parent
// on X11, and a window manager that keeps the search window (a tool window of the
// application) above the application's ordinary windows would otherwise stack the preview
// under it.
PreviewPanel::PreviewPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      zoom_(new QVariantAnimation(this)),
      decoders_(std::make_unique<QThreadPool>()) {
    setObjectName(QStringLiteral("GlimmoraPreview"));
    setWindowTitle(QStringLiteral("Preview"));
    setFocusPolicy(Qt::StrongFocus);
    // Rounded, see-through corners need a compositor; without one the panel is a plain
    // dark rectangle.
    translucent_ = desktop::compositingManagerRunning();
    if (translucent_) setAttribute(Qt::WA_TranslucentBackground);
    decoders_->setMaxThreadCount(1);
    zoom_->setDuration(kZoomMs);
    zoom_->setEasingCurve(QEasingCurve::OutCubic);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive && isVisible()) dismiss();
    });
}

PreviewPanel::~PreviewPanel() {
    ++token_;
    decoders_->clear();
    decoders_->waitForDone();
}

QRect PreviewPanel::frameFor(QSize pictureSize, const QRect& available) {
    const QSize box(std::max(1, available.width() * 4 / 5) - 2 * kPadding,
                    std::max(1, available.height() * 4 / 5) - kTitleHeight - kPadding);
    QSize picture = pictureSize.isEmpty() ? QSize(4, 3) : pictureSize;
    // Small pictures are shown at their own size; large ones shrink to fit.
    picture = fittedSize(picture, box, pictureSize.isEmpty());
    const QSize frame(std::max(picture.width() + 2 * kPadding, 240), std::max(picture.height() + kTitleHeight + kPadding, 160));
    QRect rect(QPoint(0, 0), frame);
    rect.moveCenter(available.center());
    return rect;
}

QRect PreviewPanel::imageArea() const {
    return QRect(kPadding, kTitleHeight, std::max(1, width() - 2 * kPadding),
                 std::max(1, height() - kTitleHeight - kPadding));
}

PreviewPanel::Plan PreviewPanel::planFor(const QString& path, const QRect& sourceRect, QWidget* above) const {
    QScreen* screen = nullptr;
    if (!sourceRect.isEmpty()) screen = QGuiApplication::screenAt(sourceRect.center());
    if (!screen && above) screen = above->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    // Only the header is read here; the pixels are decoded off the main thread.
    QSize picture = previewSourceSize(path);
    // A page is drawn, not decoded: it is shown at twice its size in points (144 dpi) where
    // the screen has room, so its text reads like the document's.
    if (isPdf(path)) picture *= 2;
    Plan plan;
    plan.frame = frameFor(picture, available);
    plan.box = QSize(plan.frame.width() - 2 * kPadding, plan.frame.height() - kTitleHeight - kPadding) *
               (above ? above->devicePixelRatioF() : devicePixelRatioF());
    return plan;
}

void PreviewPanel::startDecode(const QString& path, QSize box, std::function<void(const PreviewContent&)> done) {
    QPointer<PreviewPanel> self(this);
    decoders_->start([self, path, box, done = std::move(done)] {
        PreviewContent content = decodePreview(path, box);
        QMetaObject::invokeMethod(
            qApp,
            [self, done, content = std::move(content)] {
                if (self) done(content);
            },
            Qt::QueuedConnection);
    });
}

void PreviewPanel::prefetch(const QString& path, const QRect& sourceRect, QWidget* above) {
    if (open_) return;
    const Plan plan = planFor(path, sourceRect, above);
    if (prefetch_ && prefetch_->path == path && prefetch_->box == plan.box) return;
    const unsigned token = ++prefetchToken_;
    prefetch_ = Prefetch{path, plan.box, std::nullopt};
    startDecode(path, plan.box, [this, token](const PreviewContent& content) {
        if (token != prefetchToken_ || !prefetch_) return;
        prefetch_->content = content;
        // Asked for while the decode ran: shown now.
        if (open_ && !decoded_ && path_ == prefetch_->path && box_ == prefetch_->box) applyDecoded(token_, content);
    });
}

void PreviewPanel::dropPrefetch() {
    ++prefetchToken_;
    prefetch_.reset();
}

void PreviewPanel::open(const QString& path, const QRect& sourceRect, const QImage& placeholder, QWidget* above) {
    if (isVisible()) finishClosing(false);
    const unsigned token = ++token_;
    path_ = path;
    source_ = sourceRect;
    placeholder_ = placeholder;
    decodedImage_ = QImage();
    decoded_ = false;
    delete movie_;
    movie_ = nullptr;
    open_ = true;
    firstFramePending_ = true;
    decodedFramePending_ = true;

    const Plan plan = planFor(path, sourceRect, above);
    target_ = plan.frame;
    box_ = plan.box;
    if (prefetch_ && prefetch_->path == path && prefetch_->box == box_) {
        // Decoded ahead while the pointer rested on the cell: the first frame has the
        // picture. A decode still running is taken when it lands.
        if (prefetch_->content) applyDecoded(token, *prefetch_->content);
    } else {
        // Decoding starts before the window maps, so it overlaps the mapping and the zoom.
        startDecode(path, box_, [this, token](const PreviewContent& content) { applyDecoded(token, content); });
    }

    // Kept above the window it was opened from, and counted as that window's own.
    if (above) {
        above->winId();
        winId();
        windowHandle()->setTransientParent(above->windowHandle());
    }
    const bool zoom = animationsEnabled_ && !sourceRect.isEmpty();
    setGeometry(zoom ? sourceRect : target_);
    show();
    raise();
    activateWindow();
    if (zoom) animateTo(sourceRect, target_, {});
}

void PreviewPanel::applyDecoded(unsigned token, const PreviewContent& content) {
    if (token != token_ || !open_) return;
    if (content.kind == PreviewContent::Kind::failed) return;  // the placeholder stays
    decodedImage_ = content.image;
    decodedImage_.setDevicePixelRatio(devicePixelRatioF());
    if (content.kind == PreviewContent::Kind::animated) {
        auto* animation = new QBuffer(this);
        animation->setData(content.animation);
        animation->open(QIODevice::ReadOnly);
        movie_ = new QMovie(animation, QByteArray(), this);
        connect(movie_, &QObject::destroyed, animation, &QObject::deleteLater);
        movie_->setScaledSize(content.image.size());
        connect(movie_, &QMovie::frameChanged, this, [this] { update(); });
        movie_->start();
    }
    decoded_ = true;
    update();
}

QImage PreviewPanel::shownImage() const {
    if (movie_ && movie_->currentImage().isNull() == false) return movie_->currentImage();
    return decoded_ ? decodedImage_ : placeholder_;
}

void PreviewPanel::animateTo(const QRect& from, const QRect& to, std::function<void()> done) {
    zoom_->stop();
    zoom_->disconnect(this);
    zoom_->setStartValue(0.0);
    zoom_->setEndValue(1.0);
    connect(zoom_, &QVariantAnimation::valueChanged, this,
            [this, from, to](const QVariant& value) { setGeometry(lerp(from, to, value.toDouble())); });
    if (done) connect(zoom_, &QVariantAnimation::finished, this, [done = std::move(done)] { done(); });
    zoom_->start();
}

void PreviewPanel::close() {
    if (!open_) return;
    open_ = false;
    // The activation goes back to the window the preview was opened from before the preview
    // unmaps; otherwise the window manager hands it to whatever was active before.
    QWindow* parent = windowHandle() ? windowHandle()->transientParent() : nullptr;
    if (parent && parent->isVisible() && isActiveWindow()) parent->requestActivate();
    if (animationsEnabled_ && !source_.isEmpty() && isVisible()) {
        animateTo(geometry(), source_, [this] { finishClosing(false); });
    } else {
        finishClosing(false);
    }
}

void PreviewPanel::dismiss() {
    open_ = false;
    finishClosing(true);
}

void PreviewPanel::finishClosing(bool dismissed) {
    zoom_->stop();
    zoom_->disconnect(this);
    ++token_;
    const bool wasShown = isVisible();
    hide();
    open_ = false;
    // Nothing of a closed preview stays in memory.
    delete movie_;
    movie_ = nullptr;
    decodedImage_ = QImage();
    placeholder_ = QImage();
    decoded_ = false;
    if (wasShown && didClose) didClose(dismissed);
}

void PreviewPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Escape) {
        close();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PreviewPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QColor background(28, 28, 30, translucent_ ? 235 : 255);
    if (translucent_) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(path, background);
    } else {
        painter.fillRect(rect(), background);
    }

    painter.setPen(QColor(235, 235, 240));
    QFont font = painter.font();
    font.setPointSizeF(std::max(9.0, font.pointSizeF()));
    painter.setFont(font);
    const QRect title(kPadding, 0, width() - 2 * kPadding, kTitleHeight);
    painter.drawText(title, Qt::AlignCenter,
                     painter.fontMetrics().elidedText(QFileInfo(path_).fileName(), Qt::ElideMiddle, title.width()));

    const QImage image = shownImage();
    if (!image.isNull()) {
        const QRect area = imageArea();
        const QSizeF points = image.deviceIndependentSize();
        QSizeF fit = points.scaled(area.size(), Qt::KeepAspectRatio);
        if (decoded_ && points.width() <= area.width() && points.height() <= area.height()) fit = points;
        QRectF where(QPointF(0, 0), fit);
        where.moveCenter(QRectF(area).center());
        painter.drawImage(where, image);
    }

    if (firstFramePending_) {
        firstFramePending_ = false;
        if (firstFramePainted) firstFramePainted();
    }
    if (decoded_ && decodedFramePending_) {
        decodedFramePending_ = false;
        if (decodedFramePainted) decodedFramePainted();
    }
}

}  // namespace glimmora::preview
