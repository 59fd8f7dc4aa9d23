#pragma once
// A hint pop-up on screen: a borderless window above others that shows one of our hint
// pictures. It never takes the focus (the search window hides when the application loses
// activation, and a hint must not be what takes it). Where a compositor runs it fades in
// and out; where none does it is an opaque rounded panel that just appears.
#include <memory>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "shell/menubar/HintPopup.h"

class QPropertyAnimation;
class QSvgRenderer;

namespace glimmora {

class HintPopupWindow final : public QWidget, public HintPopup {
public:
    static constexpr std::chrono::milliseconds kFade{250};
    // The corners of the hint pictures.
    static constexpr double kCornerRadius = 9;

    // picture: a vector file of ours; size: its logical size.
    HintPopupWindow(const QString& picture, QSize size);
    ~HintPopupWindow() override;

    QSize size() const override { return size_; }
    void fadeIn(QPoint topLeft) override;
    void fadeOut() override;
    void orderOut() override;
    std::chrono::milliseconds fadeDuration() const override { return kFade; }

    // The picture of each hint kind, from the application's resources.
    static std::unique_ptr<HintPopupWindow> make(HintKind kind);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool compositing() const;
    void animateOpacity(double to);

    QSize size_;
    std::unique_ptr<QSvgRenderer> renderer_;
    QPointer<QPropertyAnimation> animation_;
};

}  // namespace glimmora
