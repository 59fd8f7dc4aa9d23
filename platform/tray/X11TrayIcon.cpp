#include "platform/tray/X11TrayIcon.h"

#include <cstring>
#include <string>

#include <QCoreApplication>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include "platform/tray/XcbSupport.h"

namespace glimmora::tray {

namespace {

constexpr std::uint32_t kRequestDock = 0;  // SYSTEM_TRAY_REQUEST_DOCK
constexpr std::uint32_t kXEmbedVersion = 0;
constexpr std::uint32_t kXEmbedMapped = 1;
constexpr QSize kInitialSize(22, 22);
constexpr QSize kMinimumSize(20, 22);

std::string selectionName() { return "_NET_SYSTEM_TRAY_S" + std::to_string(xcb::defaultScreen()); }

}  // namespace

bool X11TrayIcon::trayManagerRuns() {
    xcb_connection_t* c = xcb::connection();
    return c && xcb::selectionOwner(c, xcb::atom(c, selectionName())) != XCB_NONE;
}

X11TrayIcon::X11TrayIcon()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setFocusPolicy(Qt::NoFocus);
    setAcceptDrops(true);
    setWindowTitle(QStringLiteral("Glimmora"));
    resize(kInitialSize);
    // Trays size an icon from its size hints (a GtkSocket takes the minimum size); without
    // one some give it a single pixel. The icon's own box is the least it needs.
    setMinimumSize(kMinimumSize);

    connection_ = xcb::connection();
    if (!connection_) return;
    root_ = xcb::rootWindow(connection_, xcb::defaultScreen());
    selection_ = xcb::atom(connection_, selectionName());
    managerAtom_ = xcb::atom(connection_, "MANAGER");
    opcodeAtom_ = xcb::atom(connection_, "_NET_SYSTEM_TRAY_OPCODE");

    // A new tray manager announces itself on the root window with a MANAGER message,
    // which only clients listening for structure changes there receive. Keep what Qt
    // already listens for.
    xcb::Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, root_), nullptr));
    const std::uint32_t mask =
        (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    QCoreApplication::instance()->installNativeEventFilter(this);
    dock();
}

X11TrayIcon::~X11TrayIcon() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

void X11TrayIcon::dock() {
    if (!connection_ || removed_) return;
    manager_ = xcb::selectionOwner(connection_, selection_);
    if (manager_ == XCB_NONE) return;
    // Hear when this manager goes away.
    const std::uint32_t managerMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_, manager_, XCB_CW_EVENT_MASK, &managerMask);
    readTrayProperties();

    // The visual decides the window: make it (again) with or without alpha.
    if (testAttribute(Qt::WA_WState_Created) && testAttribute(Qt::WA_TranslucentBackground) != argb_) destroy();
    setAttribute(Qt::WA_TranslucentBackground, argb_);
    winId();
    const auto window = static_cast<xcb_window_t>(winId());
    // The tray reads the size hints when it embeds us, before Qt would write them on show.
    writeSizeHints();
    const xcb_atom_t xembedInfo = xcb::atom(connection_, "_XEMBED_INFO");
    const std::uint32_t info[] = {kXEmbedVersion, kXEmbedMapped};
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, xembedInfo, xembedInfo, 32, 2, info);

    // Not shown yet: a tray that finds the window already mapped sizes it wrongly (a
    // single pixel), so it maps the window itself and Qt hears of it on the reparenting.
    xcb_client_message_event_t request;
    std::memset(&request, 0, sizeof request);
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = manager_;
    request.type = opcodeAtom_;
    request.data.data32[0] = XCB_CURRENT_TIME;
    request.data.data32[1] = kRequestDock;
    request.data.data32[2] = window;
    xcb_send_event(connection_, 0, manager_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&request));
    xcb_flush(connection_);
}

void X11TrayIcon::writeSizeHints() {
    std::uint32_t hints[18] = {};
    hints[0] = 16 | 256;  // PMinSize | PBaseSize
    hints[5] = hints[15] = static_cast<std::uint32_t>(kMinimumSize.width());
    hints[6] = hints[16] = static_cast<std::uint32_t>(kMinimumSize.height());
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(winId()),
                        XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    xcb_flush(connection_);
}


void X11TrayIcon::undock() {
    manager_ = XCB_NONE;
    // The tray hands its icons back to the root window as it goes; do not stay there.
    hide();
}

void X11TrayIcon::readTrayProperties() {
    argb_ = false;
    const xcb_atom_t visualAtom = xcb::atom(connection_, "_NET_SYSTEM_TRAY_VISUAL");
    xcb::Reply<xcb_get_property_reply_t> visual(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, manager_, visualAtom, XCB_ATOM_VISUALID, 0, 1), nullptr));
    if (visual && xcb_get_property_value_length(visual.get()) >= 4) {
        const auto id = *static_cast<const xcb_visualid_t*>(xcb_get_property_value(visual.get()));
        for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection_)); screens.rem;
             xcb_screen_next(&screens)) {
            for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem;
                 xcb_depth_next(&depths)) {
                for (auto v = xcb_depth_visuals_iterator(depths.data); v.rem; xcb_visualtype_next(&v)) {
                    if (v.data->visual_id == id && depths.data->depth == 32) argb_ = true;
                }
            }
        }
    }
    // The panel's own colours, where the tray publishes them: draw in its foreground.
    const xcb_atom_t colorsAtom = xcb::atom(connection_, "_NET_SYSTEM_TRAY_COLORS");
    xcb::Reply<xcb_get_property_reply_t> colors(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, manager_, colorsAtom, XCB_ATOM_CARDINAL, 0, 12), nullptr));
    palette_ = TrayPalette{};
    if (colors && colors->format == 32 && xcb_get_property_value_length(colors.get()) >= 12) {
        const auto* c = static_cast<const std::uint32_t*>(xcb_get_property_value(colors.get()));
        palette_.foreground = QColor::fromRgb(static_cast<int>(c[0] >> 8), static_cast<int>(c[1] >> 8),
                                              static_cast<int>(c[2] >> 8));
        palette_.outline.reset();
    }
}

void X11TrayIcon::sampleBackground() {
    background_.reset();
    if (argb_ || !connection_ || !isVisible()) return;
    // Without a transparent visual the icon paints its own background: the tray's colour
    // just outside the icon.
    const auto window = static_cast<xcb_window_t>(winId());
    xcb::Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
    if (!tree || tree->parent == root_) return;
    xcb::Reply<xcb_get_geometry_reply_t> own(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    xcb::Reply<xcb_get_geometry_reply_t> parent(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, tree->parent), nullptr));
    if (!own || !parent) return;
    int x = own->x + own->width;
    if (x >= parent->width) x = own->x - 1;
    if (x < 0) return;
    const int y = std::min<int>(own->y + own->height / 2, parent->height - 1);
    xcb::Reply<xcb_get_image_reply_t> pixel(xcb_get_image_reply(
        connection_, xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, tree->parent, static_cast<std::int16_t>(x),
                                   static_cast<std::int16_t>(y), 1, 1, ~0u),
        nullptr));
    if (!pixel || xcb_get_image_data_length(pixel.get()) < 4) return;
    std::uint32_t value = 0;
    std::memcpy(&value, xcb_get_image_data(pixel.get()), 4);
    background_ = QColor::fromRgb(value & 0xffffff);
}

bool X11TrayIcon::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || removed_) return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const auto type = event->response_type & 0x7f;
    if (type == XCB_CLIENT_MESSAGE) {
        auto* client = reinterpret_cast<xcb_client_message_event_t*>(event);
        if (client->type == managerAtom_ && client->format == 32 && client->data.data32[1] == selection_) {
            // A new tray: dock there, from the event loop rather than inside the filter.
            QTimer::singleShot(0, this, [this] {
                if (manager_ != XCB_NONE) undock();
                dock();
            });
        }
    } else if (type == XCB_REPARENT_NOTIFY) {
        auto* reparented = reinterpret_cast<xcb_reparent_notify_event_t*>(event);
        if (testAttribute(Qt::WA_WState_Created) && reparented->window == static_cast<xcb_window_t>(winId())) {
            const bool embedded = reparented->parent != root_;
            if (embedded) {
                // Shown here, before Qt reads the tray's map that follows the reparenting:
                // shown later, Qt would find its window already mapped and complain that it
                // cannot set the window's state any more.
                if (manager_ != XCB_NONE) show();
            } else {
                QTimer::singleShot(0, this, [this] { hide(); });
            }
        }
    } else if (type == XCB_DESTROY_NOTIFY) {
        auto* destroyed = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
        if (manager_ != XCB_NONE && destroyed->window == manager_) {
            QTimer::singleShot(0, this, [this] { undock(); });
        }
    }
    return false;
}

std::optional<QRect> X11TrayIcon::geometry() const {
    if (!connection_ || manager_ == XCB_NONE || !isVisible()) return std::nullopt;
    const auto window = static_cast<xcb_window_t>(const_cast<X11TrayIcon*>(this)->winId());
    xcb::Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
    if (!at) return std::nullopt;
    return QRect(QPoint(at->dst_x, at->dst_y), size());
}

void X11TrayIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (argb_) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        painter.fillRect(rect(), background_.value_or(QColor(48, 48, 52)));
    }
    if (painter_) painter_(painter, QRectF(rect()), palette_);
}

void X11TrayIcon::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Docked or resized by the tray: the panel behind may differ.
    QTimer::singleShot(0, this, [this] {
        sampleBackground();
        QWidget::update();
    });
}

void X11TrayIcon::report(TrayMouseEvent::Type type, QMouseEvent* event) {
    if (handlers_.mouse) handlers_.mouse({type, event->modifiers(), event->globalPosition().toPoint()});
}

void X11TrayIcon::mousePressEvent(QMouseEvent* event) {
    lastPress_ = event->globalPosition().toPoint();
    if (event->button() == Qt::LeftButton) {
        leftHeld_ = true;
        report(TrayMouseEvent::Type::leftDown, event);
    } else if (event->button() == Qt::RightButton) {
        report(TrayMouseEvent::Type::rightDown, event);
    }
}

void X11TrayIcon::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) report(TrayMouseEvent::Type::leftDragged, event);
}

void X11TrayIcon::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        leftHeld_ = false;
        report(TrayMouseEvent::Type::leftUp, event);
    } else if (event->button() == Qt::RightButton) {
        report(TrayMouseEvent::Type::rightUp, event);
    }
}

void X11TrayIcon::startDrag(const TrayDragItem& item, std::function<void(const TrayDragResult&)> done) {
    // Run the drag's own event loop from the main loop, not inside whoever asked.
    QTimer::singleShot(0, this, [this, item, done = std::move(done)] {
        if (!leftHeld_) return;
        auto* mime = new QMimeData;
        mime->setUrls({item.fileUrl});
        mime->setText(item.path);
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        if (!item.picture.isNull()) {
            QPixmap picture = QPixmap::fromImage(item.picture);
            drag->setPixmap(picture);
            drag->setHotSpot(QPoint(static_cast<int>(picture.width() / picture.devicePixelRatio() / 2),
                                    static_cast<int>(picture.height() / picture.devicePixelRatio() / 2)));
        }
        // No delete: the target moves a file if it wants to, never we.
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
        leftHeld_ = false;
        // The drag stays: the target may read the data after exec returned, and Qt deletes
        // the drag when that exchange is over.
        if (done) done({action, QCursor::pos()});
    });
}

void X11TrayIcon::remove() {
    removed_ = true;
    manager_ = XCB_NONE;
    hide();
}

namespace {

// A folder is taken as a link to it, when the source allows that.
bool acceptFolder(QDropEvent* event) {
    if (!event->mimeData()->hasUrls() || !firstFolderPath(event->mimeData()->urls())) {
        event->ignore();
        return false;
    }
    event->setDropAction((event->possibleActions() & Qt::LinkAction) ? Qt::LinkAction : event->proposedAction());
    event->accept();
    return true;
}

}  // namespace

void X11TrayIcon::dragEnterEvent(QDragEnterEvent* event) { acceptFolder(event); }

void X11TrayIcon::dragMoveEvent(QDragMoveEvent* event) { acceptFolder(event); }

void X11TrayIcon::dropEvent(QDropEvent* event) {
    if (!acceptFolder(event)) return;
    const auto folder = firstFolderPath(event->mimeData()->urls());
    // Adding a folder starts listing it; let the drop finish first.
    QTimer::singleShot(0, this, [this, path = *folder] {
        if (handlers_.folderDropped) handlers_.folderDropped(path);
    });
}

}  // namespace glimmora::tray
