#pragma once
// One QApplication for the whole test program, made on first use (Qt allows one per
// process, and widgets need it).
#include <QApplication>

namespace glimmora::testing {

inline QApplication& testApplication() {
    static int argc = 1;
    static char name[] = "shell_app_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? qobject_cast<QApplication*>(QApplication::instance())
                                                        : new QApplication(argc, argv);  // lives until exit
    return *app;
}

}  // namespace glimmora::testing
