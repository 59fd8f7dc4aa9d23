#pragma once
// A player of one vector animation: it takes the animation's natural size, plays it once
// or in a loop, can be dimmed, and reports clicks. Frames are drawn only while the player
// is on screen: hidden (or in a hidden or minimised window) it keeps its place in the
// animation and runs no timer, so a looping animation nobody sees costs nothing.
//
// When the animation cannot be loaded, a drawn arrow of a fixed size stands in for it, so
// the control can still be seen and clicked. Main thread only.
#include <cstddef>
#include <memory>

#include <QBasicTimer>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include "platform/animation/LottieAnimation.h"

class QWindow;

namespace glimmora::animation {

class AnimationView : public QWidget {
    Q_OBJECT
public:
    // The bundled animation called name, from AnimationCache::shared().
    explicit AnimationView(const QString& name, QWidget* parent = nullptr);
    // A given animation (null: the stand-in arrow).
    explicit AnimationView(std::shared_ptr<LottieAnimation> animation, QWidget* parent = nullptr);
    ~AnimationView() override;

    static constexpr int kFallbackSize = 40;

    bool hasAnimation() const { return animation_ != nullptr; }
    const std::shared_ptr<LottieAnimation>& lottieAnimation() const { return animation_; }

    void setLooping(bool loop) { looping_ = loop; }
    bool isLooping() const { return looping_; }
    // Starts from the current frame (the first after stop()).
    void play();
    // Stops and goes back to the first frame.
    void stop();
    bool isPlaying() const { return playing_; }
    // Whether frames are being advanced right now: playing and on screen.
    bool isTicking() const { return timer_.isActive(); }

    // 1 is fully drawn; 0.5 is the dimmed look.
    void setOpacity(qreal opacity);
    qreal opacity() const { return opacity_; }

    std::size_t currentFrame() const { return frame_; }
    // How many frames have been drawn so far (tests see that hidden players draw none).
    std::size_t framesDrawn() const { return framesDrawn_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // A left click that was pressed and released on the player.
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateTimer();
    bool onScreen() const;
    void watchWindow();
    void drawFallback(QPainter& painter) const;
    int frameInterval() const;

    std::shared_ptr<LottieAnimation> animation_;
    QBasicTimer timer_;
    QPointer<QWindow> watchedWindow_;
    QImage frameImage_;
    std::size_t imageFrame_ = static_cast<std::size_t>(-1);
    std::size_t frame_ = 0;
    std::size_t framesDrawn_ = 0;
    qreal opacity_ = 1.0;
    bool looping_ = false;
    bool playing_ = false;
    bool pressed_ = false;
};

}  // namespace glimmora::animation
