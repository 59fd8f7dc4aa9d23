/*
 * Turns activations of Qt's tray icon into press and release pairs for the mouse handler, and
 * renders the painter's picture into a pixmap for the host. The painter runs only inside update,
 * so after setPainter the old picture stays until update is called. makeTrayIcon chooses between
 * this class and the X11 one.
 */
#include "platform/tray/QtSystemTrayIcon.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>

#include "platform/tray/X11TrayIcon.h"

namespace glimmora::tray {

namespace {
constexpr QSize kIconSize(22, 22);
}

QtSystemTrayIcon::QtSystemTrayIcon() : icon_(std::make_unique<QSystemTrayIcon>()) {
    QObject::connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        const QPoint at = QCursor::pos();
        // Stored before the handler runs, so lastActivationPoint already gives this click's
        // position inside it.
        lastActivation_ = at;
        if (!handlers_.mouse) return;
        if (reason == QSystemTrayIcon::Context) {
            handlers_.mouse({TrayMouseEvent::Type::rightDown, {}, at});
            handlers_.mouse({TrayMouseEvent::Type::rightUp, {}, at});
            return;
        }
        if (reason != QSystemTrayIcon::Trigger) return;
        handlers_.mouse({TrayMouseEvent::Type::leftDown, QGuiApplication::keyboardModifiers(), at});
        handlers_.mouse({TrayMouseEvent::Type::leftUp, QGuiApplication::keyboardModifiers(), at});
    });
    // No painter is set yet, so the icon is first shown with a fully transparent picture.
    update();
    icon_->show();
}

QtSystemTrayIcon::~QtSystemTrayIcon() = default;

void QtSystemTrayIcon::setToolTip(const QString& text) { icon_->setToolTip(text); }

void QtSystemTrayIcon::update() {
    const double ratio = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1.0;
    // At ratio 2 this is 44 by 44 pixels for 22 by 22 logical ones.
    QImage image(kIconSize * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    if (painter_) {
        QPainter painter(&image);
        painter_(painter, QRectF(QPointF(0, 0), QSizeF(kIconSize)), TrayPalette{});
    }
    icon_->setIcon(QIcon(QPixmap::fromImage(image)));
}

std::optional<QRect> QtSystemTrayIcon::geometry() const {
    const QRect rect = icon_->geometry();
    if (rect.isEmpty()) return std::nullopt;
    return rect;
}

void QtSystemTrayIcon::remove() { icon_->hide(); }

std::unique_ptr<TrayIcon> makeTrayIcon() {
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    // On xcb a running X11 tray wins even if Qt also reports one. Off xcb Qt's icon is used even
    // when it reports no tray.
    if (x11 && X11TrayIcon::trayManagerRuns()) return std::make_unique<X11TrayIcon>();
    if (QSystemTrayIcon::isSystemTrayAvailable() || !x11) return std::make_unique<QtSystemTrayIcon>();
    return std::make_unique<X11TrayIcon>();
}

}  // namespace glimmora::tray
