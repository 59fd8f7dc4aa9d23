#pragma once
#include <functional>

class QWidget;

namespace glimmora {

// A small window (240 x 200, "Debug") holding the debug view, whose "Clear data" runs
// reset. Every call opens another one; each lives until the user closes it. Returns it.
QWidget* showDebugWindow(std::function<void()> reset);

}  // namespace glimmora
