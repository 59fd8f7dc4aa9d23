#pragma once
// The walkthrough's page about the tray icon: what a left and a right click on it do.
#include <QLabel>
#include <QPushButton>

#include "platform/animation/AnimationView.h"
#include "preferences/ftue/FTUEPageParts.h"
#include "preferences/ftue/FTUEView.h"

namespace glimmora::ftue {

class FTUEMenubarView final : public FTUEView {
    Q_OBJECT
public:
    explicit FTUEMenubarView(QWidget* parent = nullptr);

    QAbstractButton* returnKeyOwner() const override { return button; }
    void nextClicked();

    QWidget* containerView;
    QWidget* floatingContainerView;
    QLabel* mainImage;
    QWidget* line;
    QPushButton* button;
    QLabel* subtitleLabel;
    QLabel* secondSubtitleLabel;
    QLabel* titleLabel;
    animation::AnimationView* animationButton;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutPage();
    ReturnKey returnKey_;
};

}  // namespace glimmora::ftue
