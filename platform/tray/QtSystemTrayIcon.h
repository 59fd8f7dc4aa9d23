#pragma once
// The tray icon where no X11 system tray runs but the desktop hosts StatusNotifierItems
// (KDE Plasma, GNOME with its tray extension): Qt's own tray icon. The host tells no
// geometry and takes no drops or drags; its activation counts as the click and its context
// request as the right click. Main thread only.
#include <memory>

#include <QObject>

#include "platform/tray/TrayIcon.h"

class QSystemTrayIcon;

namespace glimmora::tray {

class QtSystemTrayIcon final : public QObject, public TrayIcon {
public:
    QtSystemTrayIcon();
    ~QtSystemTrayIcon() override;

    void setHandlers(Handlers handlers) override { handlers_ = std::move(handlers); }
    void setPainter(Painter painter) override { painter_ = std::move(painter); }
    void setToolTip(const QString& text) override;
    void update() override;
    std::optional<QRect> geometry() const override;
    std::optional<QPoint> lastActivationPoint() const override { return lastActivation_; }
    bool supportsDrag() const override { return false; }
    bool leftButtonHeld() const override { return false; }
    void startDrag(const TrayDragItem&, std::function<void(const TrayDragResult&)>) override {}
    void remove() override;

    // Qt's icon underneath (tests play the host's activations on it).
    QSystemTrayIcon& systemTrayIcon() { return *icon_; }

private:
    std::unique_ptr<QSystemTrayIcon> icon_;
    Handlers handlers_;
    Painter painter_;
    std::optional<QPoint> lastActivation_;
};

// The tray the desktop offers: our XEmbed client where an X11 tray runs (or where no
// StatusNotifierItem host does either, so it docks once a tray starts), else Qt's.
std::unique_ptr<TrayIcon> makeTrayIcon();

}  // namespace glimmora::tray
