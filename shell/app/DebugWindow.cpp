/*
 * Puts the debug view in a parentless top-level window, hands it the caller's callback and shows
 * it in front; the layout and view belong to the window, and the returned pointer dangles once the
 * window closes.
 */
#include "shell/app/DebugWindow.h"

#include <QVBoxLayout>
#include <QWidget>

#include "shell/views/DebugView.h"

namespace glimmora {

QWidget* showDebugWindow(std::function<void()> reset) {
    auto* window = new QWidget(nullptr, Qt::Window);  // deletes itself when closed
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Debug"));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new DebugView(window);
    view->reset = std::move(reset);
    layout->addWidget(view);
    window->resize(240, 200);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

}  // namespace glimmora
