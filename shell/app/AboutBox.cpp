/*
 * Builds the About box on first request and reuses it while it stays open, so repeated requests
 * raise one window. Closing it deletes it, and a guarded static pointer then reads null, which
 * makes the next request build a new one. The version text is settled once and kept; the icon
 * falls back from the application's own to the resource and then to a drawn one.
 */
#include "shell/app/AboutBox.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <string>

#ifndef GLIMMORA_VERSION
#define GLIMMORA_VERSION "0.0"
#endif

namespace glimmora {

// The text is fixed at the first call, so the application version must be set before then. The
// static string keeps the returned pointer valid until exit.
const char* applicationVersionText() {
    static const std::string version = [] {
        const QString set = QCoreApplication::applicationVersion();
        return set.isEmpty() ? std::string(GLIMMORA_VERSION) : set.toStdString();
    }();
    return version.c_str();
}

namespace {

// The application's mark drawn here, for builds that carry no icon resource: a ring with a
// dot, in the colours of the icon.
QIcon drawnIcon() {
    QPixmap pixmap(128, 128);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(40, 44, 64));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(4, 4, 120, 120), 26, 26);
    // The 10 wide pen straddles the radius of 38, so the ring covers 33 to 43 and leaves a gap of
    // 15 around the dot.
    painter.setPen(QPen(QColor(250, 250, 255), 10));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(64, 64), 38, 38);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 196, 64));
    painter.drawEllipse(QPointF(64, 64), 18, 18);
    // The painter must let go of the pixmap before the icon takes it.
    painter.end();
    return QIcon(pixmap);
}

}  // namespace

QWidget* showAboutBox() {
    static QPointer<QMessageBox> box;
    if (!box) {
        box = new QMessageBox();  // deletes itself when closed
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->setWindowTitle(QStringLiteral("About Glimmora"));
        QIcon icon = QApplication::windowIcon();
        if (icon.isNull() || icon.availableSizes().isEmpty()) {
            const QIcon resource(QStringLiteral(":/glimmora/icons/glimmora.svg"));
            // An icon made from an absent resource is not null, so a rendered pixmap decides.
            icon = resource.pixmap(64, 64).isNull() ? drawnIcon() : resource;
        }
        box->setWindowIcon(icon);
        box->setIconPixmap(icon.pixmap(64, 64));
        box->setText(QStringLiteral("<b>Glimmora</b>"));
        box->setStyleSheet(QStringLiteral("QLabel#qt_msgbox_informativelabel { min-width: 260px; }"));
        box->setInformativeText(QStringLiteral("Version %1\n\nYour screenshots, searchable by the text inside them.")
                                    .arg(QString::fromUtf8(applicationVersionText())));
        box->setStandardButtons(QMessageBox::Ok);
    }
    box->show();
    box->raise();
    box->activateWindow();
    return box;
}

}  // namespace glimmora
