#include "shell/app/GlimmoraApplication.h"

#include <QFile>
#include <QIcon>

namespace glimmora {

GlimmoraApplication::GlimmoraApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Glimmora"));
    setOrganizationDomain(QStringLiteral("korvane.com"));
    setDesktopFileName(QStringLiteral("glimmora"));
    setQuitOnLastWindowClosed(false);
    // The icon travels inside the program, so windows (and the walkthrough's welcome page)
    // never lack it, whatever icon theme the desktop has.
    const QString icon = QStringLiteral(":/glimmora/icons/glimmora.svg");
    if (QFile::exists(icon)) setWindowIcon(QIcon(icon));
}

}  // namespace glimmora
