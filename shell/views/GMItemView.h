#pragma once
#include <QColor>
#include <QPoint>
#include <QWidget>

#include "shell/views/OverlayViewObserver.h"

class QVariantAnimation;

namespace glimmora {

// The root view of a result cell: rounded (radius 8), filled with the selection colour
// while the cell is selected, and tinted while the pointer is over it. Only one cell is
// tinted at a time (OverlayViewManager).
class GMItemView final : public QWidget, public OverlayViewObserver {
    Q_OBJECT
public:
    static constexpr int kCornerRadius = 8;
    static constexpr int kHoverAnimationMs = 200;
    static QColor hoverTint();        // white 0.2 at alpha 0.4
    static QColor clearTint();        // white 0.2 at alpha 0
    static QColor selectedBackground();  // #A8A8AB

    explicit GMItemView(QWidget* parent = nullptr);
    ~GMItemView() override;

    // True while the cell counts as hovered.
    bool inTracking() const { return inTracking_; }
    bool isSelected() const { return inTracking_; }

    // The pointer entered: highlight (animated), after every other cell dropped its own.
    void mouseEntered();
    // The pointer may have left: the highlight goes (animated) only when globalPointer lies
    // outside the cell.
    void mouseExited(QPoint globalPointer);
    // The cell moved or resized under a pointer at globalPointer: gains or drops the
    // highlight so that it matches where the pointer is.
    void updateTracking(QPoint globalPointer);
    // Another cell took the highlight: drop it at once, without animation.
    void notify() override;

    // The tint currently painted (what the animation has reached).
    QColor overlayColor() const { return overlayColor_; }
    // The colour the tint is animating towards, or holds.
    QColor overlayTarget() const { return overlayTarget_; }

    // The cell's background: the selection colour or transparent.
    void setBackgroundSelected(bool selected);
    bool backgroundSelected() const { return backgroundSelected_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void animateOverlay(const QColor& target);
    bool containsGlobal(QPoint globalPointer) const;

    bool inTracking_ = false;
    bool backgroundSelected_ = false;
    QColor overlayColor_;
    QColor overlayTarget_;
    QVariantAnimation* animation_;
};

}  // namespace glimmora
