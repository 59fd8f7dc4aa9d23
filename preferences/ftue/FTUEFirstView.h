#pragma once
// The walkthrough's welcome page: the picture, the application's icon beside the title,
// a subtitle, and the next animation.
#include <QLabel>
#include <QPushButton>

#include "preferences/ftue/FTUENextButton.h"
#include "preferences/ftue/FTUEPageParts.h"
#include "preferences/ftue/FTUEView.h"

namespace glimmora::ftue {

class FTUEFirstView final : public FTUEView {
    Q_OBJECT
public:
    explicit FTUEFirstView(QWidget* parent = nullptr);

    QAbstractButton* returnKeyOwner() const override { return button; }
    // Stops the animation, then advances.
    void nextClicked();

    QWidget* containerView;
    QWidget* floatingContainerView;
    QLabel* mainImage;
    QWidget* line;
    QLabel* appImage;
    QPushButton* button;
    QLabel* subtitleLabel;
    QLabel* titleLabel;
    FTUENextButton* animationButton;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutPage();
    ReturnKey returnKey_;
};

}  // namespace glimmora::ftue
