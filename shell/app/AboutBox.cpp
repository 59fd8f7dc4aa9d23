#include "shell/app/AboutBox.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <string>

#ifndef GLIMMORA_VERSION
#define GLIMMORA_VERSION "0.0"
#endif

namespace glimmora {

const char* applicationVersionText() {
    static const std::string version = [] {
        const QString set = QCoreApplication::applicationVersion();
        return set.isEmpty() ? std::string(GLIMMORA_VERSION) : set.toStdString();
    }();
    return version.c_str();
}

QWidget* showAboutBox() {
    static QPointer<QMessageBox> box;
    if (!box) {
        box = new QMessageBox();  // deletes itself when closed
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->setWindowTitle(QStringLiteral("About Glimmora"));
        QIcon icon = QApplication::windowIcon();
        if (icon.isNull()) icon = QIcon(QStringLiteral(":/glimmora/icons/glimmora.svg"));
        box->setWindowIcon(icon);
        box->setIconPixmap(icon.pixmap(64, 64));
        box->setText(QStringLiteral("<b>Glimmora</b>"));
        box->setInformativeText(QStringLiteral("Version %1\nYour screenshots, searchable by the text inside them.")
                                    .arg(QString::fromUtf8(applicationVersionText())));
        box->setStandardButtons(QMessageBox::Ok);
    }
    box->show();
    box->raise();
    box->activateWindow();
    return box;
}

}  // namespace glimmora
