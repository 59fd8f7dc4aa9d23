#pragma once
// One application object for the whole test program (Qt allows one per process, and
// widgets need it), made before the first test and destroyed after the last. It is the
// application's own class, so the tests see what the application does.
#include <QApplication>

namespace glimmora::testing {

inline QApplication& testApplication() { return *qobject_cast<QApplication*>(QApplication::instance()); }

}  // namespace glimmora::testing
