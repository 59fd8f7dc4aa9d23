#pragma once
// One of the small hint pictures that appear next to the tray icon, as the pop-up
// controller drives it. Such a window never takes the focus.
#include <chrono>

#include <QPoint>
#include <QSize>

namespace glimmora {

// The three hints, in the order the controller keeps them.
enum class HintKind { folderAdded = 0, controlGrab = 1, dragFromIcon = 2 };

class HintPopup {
public:
    virtual ~HintPopup() = default;
    // Logical size of the picture.
    virtual QSize size() const = 0;
    // Brings the window up with its top-left corner at topLeft, fading in where it can.
    virtual void fadeIn(QPoint topLeft) = 0;
    // Starts fading it out; it stays mapped until orderOut.
    virtual void fadeOut() = 0;
    virtual void orderOut() = 0;
    // How long a fade takes.
    virtual std::chrono::milliseconds fadeDuration() const = 0;
};

}  // namespace glimmora
