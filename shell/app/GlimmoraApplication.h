#pragma once
#include <QApplication>

namespace glimmora {

// The application object. Glimmora lives in the tray: hiding or closing its windows never
// ends it.
class GlimmoraApplication final : public QApplication {
public:
    GlimmoraApplication(int& argc, char** argv);
};

}  // namespace glimmora
