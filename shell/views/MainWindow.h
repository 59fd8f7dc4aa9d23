#pragma once
#include <functional>
#include <optional>

#include <QColor>
#include <QMargins>
#include <QRect>
#include <QString>
#include <QWidget>

class QKeyEvent;

namespace glimmora {

// The search window: a frameless top-level window that sees key presses before the focused
// widget and routes a few of them to its controller:
//   Space                 -> showQuickLook; consumed when it returns true, otherwise the
//                            focused widget gets it (keyPressed never sees a space)
//   Ctrl+comma            -> openPreferences; always consumed
//   Escape                -> closeWindow; consumed when it returns true, otherwise
//                            cancelOperation runs (and the key is consumed)
//   printable text typed
//   without Ctrl or Alt   -> keyPressed(text); consumed when it returns true
// Everything else goes its normal way. Callbacks are absent until the controller sets them.
class MainWindow final : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    std::function<bool()> showQuickLook;
    std::function<bool(const QString& characters)> keyPressed;
    std::function<void()> openPreferences;
    std::function<bool()> closeWindow;
    // Escape that closeWindow did not take (the window's standard cancel).
    std::function<void()> cancelOperation;
    // The window manager is about to move or resize the window at our request (it takes the
    // activation for as long as it does).
    std::function<void()> willStartSystemMoveResize;

    // The routing above for one key press; true when it was consumed.
    bool routeKeyPress(const QKeyEvent& event);

    // Whether a translucent background was set up (only where a compositor runs).
    bool isTranslucent() const { return translucent_; }

    // Room left around the content for the window's shadow: only where a compositor runs
    // (elsewhere a shadow could not be see-through). The content goes inside it.
    QMargins shadowMargins() const;
    static constexpr int kShadowSize = 12;
    // The one-pixel line around the content that keeps the frameless window apart from
    // what lies behind it, a light window on a light desktop too.
    QColor borderColor() const;
    QRect contentRect() const { return rect().marginsRemoved(shadowMargins()); }

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The window's edges under a point in window coordinates: the band along each edge where
    // a press resizes the window (none in the middle).
    Qt::Edges resizeEdgesAt(const QPoint& position) const;
    static constexpr int kResizeBand = 6;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Presses and hovers on the native window, before any child widget sees them.
    bool handleWindowMouseEvent(QEvent* event);

    bool translucent_ = false;
    QWidget* border_ = nullptr;  // owned by the window, above the content
    bool watchingWindow_ = false;
    bool edgeCursor_ = false;
};

// The text a key press types into a search, or absent: printable text only, with neither
// Ctrl nor Alt held (Shift is fine), so shortcuts and editing keys never start a search.
std::optional<QString> typedSearchText(const QKeyEvent& event);

}  // namespace glimmora
