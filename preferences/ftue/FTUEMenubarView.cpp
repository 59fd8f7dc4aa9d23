/*
 * Shows three lines of text centred as one block between the picture and the separator, and moves
 * on by Return or by a click on the animation. Return presses the invisible button, whose clicked
 * signal leads to the same nextClicked as the animation's. The texts live in
 * floatingContainerView, which is moved as a whole inside containerView, so their own positions
 * are relative to the block.
 */
#include "preferences/ftue/FTUEMenubarView.h"

#include <algorithm>

#include "preferences/ftue/FTUENextButton.h"

namespace glimmora::ftue {

// Members are built in the order the class declares them: the containers must exist before the
// labels they hold, and the picture before the line that takes its width.
FTUEMenubarView::FTUEMenubarView(QWidget* parent)
    : FTUEView(parent),
      containerView(new QWidget(this)),
      floatingContainerView(new QWidget(containerView)),
      mainImage(makeMainImage(this)),
      line(makeLine(this, mainImage->width())),
      button(makeInvisibleButton(this, 20)),
      subtitleLabel(makeLabel(floatingContainerView,
                              QStringLiteral("\u2B05\uFE0F Left-click on the icon to bring up Glimmora search"))),
      secondSubtitleLabel(makeLabel(floatingContainerView,
                                    QStringLiteral("\u27A1\uFE0F Right-click on the icon to bring up extras"))),
      titleLabel(makeTitleLabel(floatingContainerView,
                                QStringLiteral("You can use Glimmora anytime from your system tray"))),
      animationButton(makeNextAnimation(this)),
      returnKey_(this, [this] { return button; }) {
    connect(button, &QPushButton::clicked, this, &FTUEMenubarView::nextClicked);
    connect(animationButton, &animation::AnimationView::clicked, this, &FTUEMenubarView::nextClicked);
    resize(kPageWidth, kPageHeight);
    layoutPage();
}

void FTUEMenubarView::nextClicked() {
    // The animation loops without end, so it is stopped before the page is left.
    animationButton->stop();
    advance();
}

void FTUEMenubarView::resizeEvent(QResizeEvent* event) {
    FTUEView::resizeEvent(event);
    layoutPage();
}

void FTUEMenubarView::layoutPage() {
    const int w = width();
    const int centre = w / 2;
    placeCentred(mainImage, mainImage->size(), centre, kSideMargin);
    const QSize next = animationButton->sizeHint();
    const int nextTop = height() - kSideMargin - next.height();
    placeCentred(animationButton, next, centre, nextTop);
    // The line's position sets the lower edge of the text area, so the animation and line are
    // placed before the containers.
    const int lineTop = nextTop - kSideMargin - 1;
    placeCentred(line, QSize(mainImage->width(), 1), centre, lineTop);

    const int top = mainImage->geometry().bottom() + 1;
    // On a page too low for everything the line can rise above the picture's lower edge; the area
    // then has height 0, not a negative one.
    containerView->setGeometry(0, top, w, std::max(0, lineTop - top));
    const int textMax = w - 2 * kSideMargin;
    const QSize title = fittedSize(titleLabel, textMax);
    const QSize subtitle = fittedSize(subtitleLabel, textMax);
    const QSize second = fittedSize(secondSubtitleLabel, textMax);
    const int height = title.height() + 8 + subtitle.height() + 8 + second.height();
    // Half of the spare height goes above the block: an area of 100 and texts of 70 give a top of
    // 15. The block is as wide as the page, so centre holds inside it too.
    floatingContainerView->setGeometry(0, (containerView->height() - height) / 2, w, height);
    placeCentred(titleLabel, title, centre, 0);
    placeCentred(subtitleLabel, subtitle, centre, title.height() + 8);
    // The two lines start at the same edge, so their arrows stand one above the other.
    secondSubtitleLabel->setGeometry(subtitleLabel->x(), subtitleLabel->geometry().bottom() + 1 + 8, second.width(),
                                     second.height());
}

}  // namespace glimmora::ftue
