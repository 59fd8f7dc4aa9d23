#pragma once
// The application's icon in the desktop's system tray, as the menu-bar machinery sees it:
// it paints what it is given, reports the mouse, hands on dropped folders and starts drags
// of a file off the icon. Main thread only.
#include <functional>
#include <optional>

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QUrl>
#include <Qt>

class QPainter;

namespace glimmora::tray {

struct TrayMouseEvent {
    enum class Type { leftDown, leftUp, leftDragged, rightDown, rightUp };
    Type type = Type::leftDown;
    Qt::KeyboardModifiers modifiers;
    // The pointer in global (screen) coordinates.
    QPoint globalPosition;
};

// The colours the icon is drawn in. A tray that publishes its panel's colours gives a
// foreground without an outline; otherwise a light glyph with a dark outline reads on
// light and dark panels alike.
struct TrayPalette {
    QColor foreground{240, 240, 240};
    QColor highlighted{120, 180, 255};
    std::optional<QColor> outline = QColor(30, 30, 30, 220);
};

// What a drag off the icon carries.
struct TrayDragItem {
    QUrl fileUrl;
    QString path;
    QImage picture;
};

// The end of a drag off the icon: what the target did and where the pointer was.
struct TrayDragResult {
    Qt::DropAction action = Qt::IgnoreAction;
    QPoint endPoint;
};

class TrayIcon {
public:
    struct Handlers {
        std::function<void(const TrayMouseEvent&)> mouse;
        // The path of the first folder of a drop on the icon.
        std::function<void(const QString& folderPath)> folderDropped;
    };
    // Paints the icon for this moment into rect (logical pixels) with the tray's colours.
    using Painter = std::function<void(QPainter& painter, const QRectF& rect, const TrayPalette& palette)>;

    virtual ~TrayIcon() = default;

    virtual void setHandlers(Handlers handlers) = 0;
    virtual void setPainter(Painter painter) = 0;
    virtual void setToolTip(const QString& text) = 0;
    // Paints the icon again (once, soon).
    virtual void update() = 0;

    // The icon's rectangle on screen, when the tray tells where it is.
    virtual std::optional<QRect> geometry() const = 0;
    // Where the pointer was when the icon was last activated, for trays that give no
    // geometry.
    virtual std::optional<QPoint> lastActivationPoint() const = 0;

    // Whether files can be dragged off the icon and folders dropped on it.
    virtual bool supportsDrag() const = 0;
    // True while the left button that pressed the icon is still down.
    virtual bool leftButtonHeld() const = 0;
    // Starts a drag of item while the button is held; done gets its end. Offers copy,
    // move and link with copy as default; never deletes the file.
    virtual void startDrag(const TrayDragItem& item, std::function<void(const TrayDragResult&)> done) = 0;

    // Takes the icon out of the tray for good.
    virtual void remove() = 0;
};

// The path of the first local folder among urls, as a drop on the icon takes it.
std::optional<QString> firstFolderPath(const QList<QUrl>& urls);

}  // namespace glimmora::tray
