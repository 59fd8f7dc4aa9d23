#include "shell/app/GlimmoraApplication.h"

namespace glimmora {

GlimmoraApplication::GlimmoraApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Glimmora"));
    setOrganizationDomain(QStringLiteral("korvane.com"));
    setDesktopFileName(QStringLiteral("glimmora"));
    setQuitOnLastWindowClosed(false);
}

}  // namespace glimmora
