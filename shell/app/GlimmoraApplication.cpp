#include "shell/app/GlimmoraApplication.h"

#include <QFile>
#include <QIcon>

#ifndef GLIMMORA_VERSION
#error "the build gives the project's version"
#endif

namespace glimmora {

GlimmoraApplication::GlimmoraApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Glimmora"));
    // The About box, crash reports and the desktop read it from here.
    setApplicationVersion(QStringLiteral(GLIMMORA_VERSION));
    setOrganizationDomain(QStringLiteral("korvane.com"));
    setDesktopFileName(QStringLiteral("glimmora"));
    setQuitOnLastWindowClosed(false);
    // The icon travels inside the program, so windows (and the walkthrough's welcome page)
    // never lack it, whatever icon theme the desktop has.
    const QString icon = QStringLiteral(":/glimmora/icons/glimmora.svg");
    if (QFile::exists(icon)) setWindowIcon(QIcon(icon));
}

}  // namespace glimmora
