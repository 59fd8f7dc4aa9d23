/*
 * Builds the looping next animation, either bare for a page to place itself or wrapped in a widget
 * that is exactly its size.
 */
#include "preferences/ftue/FTUENextButton.h"

#include <QVBoxLayout>

namespace glimmora::ftue {

animation::AnimationView* makeNextAnimation(QWidget* parent) {
    auto* player = new animation::AnimationView(QStringLiteral("nextAnimation"), parent);
    player->setLooping(true);
    player->setFocusPolicy(Qt::TabFocus);
    player->setAccessibleName(QStringLiteral("Next"));
    player->play();
    return player;
}

FTUENextButton::FTUENextButton(QWidget* parent) : QWidget(parent), playerView_(makeNextAnimation(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(playerView_);
    // Focus given to the wrapper goes to the player, which is the part that takes Tab and reports
    // clicks.
    setFocusProxy(playerView_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    resize(sizeHint());
}

QSize FTUENextButton::sizeHint() const { return playerView_->sizeHint(); }

}  // namespace glimmora::ftue
