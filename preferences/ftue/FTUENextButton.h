#pragma once
// The walkthrough's "next" control: the looping "nextAnimation", playing from the moment
// the control is made and filling it, so the control takes the animation's natural size.
// It reacts to nothing itself; the page that holds it listens to playerView's clicks.
#include <QWidget>

#include "platform/animation/AnimationView.h"

namespace glimmora::ftue {

class FTUENextButton final : public QWidget {
    Q_OBJECT
public:
    explicit FTUENextButton(QWidget* parent = nullptr);

    animation::AnimationView* playerView() const { return playerView_; }

    QSize sizeHint() const override;

private:
    animation::AnimationView* playerView_;
};

// A player of "nextAnimation", looping and playing; reached with Tab like a button.
animation::AnimationView* makeNextAnimation(QWidget* parent);

}  // namespace glimmora::ftue
