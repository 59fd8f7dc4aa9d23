#pragma once
class QWidget;

namespace glimmora {

// The About box: the application's icon, name and version, with an OK button. Not modal;
// one at a time (asking again brings the open one forward). Returns the box shown.
QWidget* showAboutBox();

// The version the About box shows: the application's version when one was set, else the
// version this build was made as.
const char* applicationVersionText();

}  // namespace glimmora
