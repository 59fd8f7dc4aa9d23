/*
 * Keeps requests in public fields and calls the stored handlers directly from mouse, dropFolder
 * and endDrag, so a test sees their effects as soon as the call returns. A drag spans two calls:
 * startDrag stores the item and its callback, and endDrag runs that callback. The painter runs in
 * render alone; update just counts.
 */
#pragma once
// A tray icon for tests: records what the manager asks of it and lets the test play the
// user's mouse and drops.
#include <utility>
#include <vector>

#include <QImage>
#include <QPainter>

#include "platform/tray/TrayIcon.h"

namespace glimmora::tray {

class FakeTrayIcon : public TrayIcon {
public:
    void setHandlers(Handlers handlers) override { handlers_ = std::move(handlers); }
    void setPainter(Painter painter) override { painter_ = std::move(painter); }
    void setToolTip(const QString& text) override { toolTip = text; }
    void update() override { ++updateCount; }
    std::optional<QRect> geometry() const override { return iconGeometry; }
    std::optional<QPoint> lastActivationPoint() const override { return activationPoint; }
    bool supportsDrag() const override { return dragSupported; }
    bool leftButtonHeld() const override { return buttonHeld; }
    // A second drag before endDrag replaces the first callback, which then never runs, while drags
    // keeps both items.
    void startDrag(const TrayDragItem& item, std::function<void(const TrayDragResult&)> done) override {
        drags.push_back(item);
        pendingDragEnd = std::move(done);
    }
    void remove() override { removed = true; }

    // The user's side.
    void mouse(TrayMouseEvent::Type type, QPoint at, Qt::KeyboardModifiers modifiers = {}) {
        // Set before the handler runs, so a handler that asks leftButtonHeld sees the new state.
        if (type == TrayMouseEvent::Type::leftDown) buttonHeld = true;
        if (type == TrayMouseEvent::Type::leftUp) buttonHeld = false;
        if (handlers_.mouse) handlers_.mouse({type, modifiers, at});
    }
    void dropFolder(const QString& path) {
        if (handlers_.folderDropped) handlers_.folderDropped(path);
    }
    // Ends the last drag started.
    void endDrag(Qt::DropAction action, QPoint at) {
        buttonHeld = false;
        // The field is emptied before the call, so done can start another drag and its callback is
        // kept. A second endDrag calls nothing.
        if (auto done = std::exchange(pendingDragEnd, {})) done({action, at});
    }
    // What the icon shows now, at 20 by 22 logical pixels.
    QImage render(double devicePixelRatio = 1.0, bool* painted = nullptr) const {
        // At ratio 2 the image is 40 by 44 pixels, while the painter still draws in 20 by 22.
        QImage image(QSize(20, 22) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(devicePixelRatio);
        image.fill(Qt::transparent);
        if (painter_) {
            QPainter p(&image);
            painter_(p, QRectF(0, 0, 20, 22), TrayPalette{});
        }
        if (painted) *painted = static_cast<bool>(painter_);
        return image;
    }

    QString toolTip;
    int updateCount = 0;
    std::optional<QRect> iconGeometry = QRect(1000, 0, 20, 22);
    std::optional<QPoint> activationPoint;
    bool dragSupported = true;
    bool buttonHeld = false;
    bool removed = false;
    std::vector<TrayDragItem> drags;
    std::function<void(const TrayDragResult&)> pendingDragEnd;

private:
    Handlers handlers_;
    Painter painter_;
};

}  // namespace glimmora::tray
