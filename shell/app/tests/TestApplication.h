#pragma once
// One application object for the whole test program, made on first use (Qt allows one
// per process, and widgets need it). It is the application's own class, so the tests see
// what the application does.
#include <QApplication>

#include "shell/app/GlimmoraApplication.h"

namespace glimmora::testing {

inline QApplication& testApplication() {
    static int argc = 1;
    static char name[] = "shell_app_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance()
                                   ? qobject_cast<QApplication*>(QApplication::instance())
                                   : new GlimmoraApplication(argc, argv);  // lives until exit
    return *app;
}

}  // namespace glimmora::testing
