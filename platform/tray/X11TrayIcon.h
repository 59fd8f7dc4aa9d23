#pragma once
// Our own client of the freedesktop system tray on X11: a small widget that asks the tray
// manager of the screen (the owner of _NET_SYSTEM_TRAY_S<screen>) to embed it with
// XEmbed, docks again whenever a new manager announces itself, and takes the size, the
// visual and the colours the tray gives. Being a plain widget, it sees presses, moves,
// releases and drops directly, and can start drags. Main thread only.
#include <QAbstractNativeEventFilter>
#include <QWidget>

#include <xcb/xcb.h>

#include "platform/tray/TrayIcon.h"

namespace glimmora::tray {

class X11TrayIcon final : public QWidget, public TrayIcon, public QAbstractNativeEventFilter {
public:
    X11TrayIcon();
    ~X11TrayIcon() override;

    // Whether a tray manager runs on this display now.
    static bool trayManagerRuns();

    void setHandlers(Handlers handlers) override { handlers_ = std::move(handlers); }
    void setPainter(Painter painter) override { painter_ = std::move(painter); }
    void setToolTip(const QString& text) override { QWidget::setToolTip(text); }
    void update() override { QWidget::update(); }
    std::optional<QRect> geometry() const override;
    std::optional<QPoint> lastActivationPoint() const override { return lastPress_; }
    bool supportsDrag() const override { return true; }
    bool leftButtonHeld() const override { return leftHeld_; }
    void startDrag(const TrayDragItem& item, std::function<void(const TrayDragResult&)> done) override;
    void remove() override;

    // True while a tray manager has us embedded.
    bool isDocked() const { return manager_ != XCB_NONE && isVisible(); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void dock();
    void undock();
    void readTrayProperties();
    void writeSizeHints();
    void sampleBackground();
    void report(TrayMouseEvent::Type type, QMouseEvent* event);

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
    xcb_atom_t managerAtom_ = XCB_ATOM_NONE;
    xcb_atom_t opcodeAtom_ = XCB_ATOM_NONE;
    xcb_window_t manager_ = XCB_NONE;
    Handlers handlers_;
    Painter painter_;
    TrayPalette palette_;
    // The panel behind us, when the tray cannot give a transparent background.
    std::optional<QColor> background_;
    bool argb_ = false;
    bool leftHeld_ = false;
    bool removed_ = false;
    std::optional<QPoint> lastPress_;
};

}  // namespace glimmora::tray
