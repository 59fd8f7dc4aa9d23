/*
 * Builds the first walkthrough page and lays it out by hand: image at the top, animated next
 * button at the bottom with a line above it, and the icon, title and subtitle centred as a group
 * in the space between. Clicks on either button end in nextClicked, which hands over to the
 * controller through advance.
 */
#include "preferences/ftue/FTUEFirstView.h"

#include <algorithm>

namespace glimmora::ftue {
namespace {

constexpr int kIconSide = 50;
constexpr int kIconGap = 8;

}  // namespace

FTUEFirstView::FTUEFirstView(QWidget* parent)
    : FTUEView(parent),
      containerView(new QWidget(this)),
      floatingContainerView(new QWidget(containerView)),
      mainImage(makeMainImage(this)),
      line(makeLine(this, mainImage->width())),
      appImage(new QLabel(floatingContainerView)),
      button(makeInvisibleButton(this, 20)),
      subtitleLabel(makeLabel(floatingContainerView, QStringLiteral("Just a couple things to get you started..."))),
      titleLabel(makeTitleLabel(floatingContainerView, QStringLiteral("Welcome to Glimmora"))),
      animationButton(new FTUENextButton(this)),
      returnKey_(this, [this] { return button; }) {
    // Rendered at the screen's pixel ratio, so the icon stays sharp when scaled.
    appImage->setPixmap(applicationIcon().pixmap(QSize(kIconSide, kIconSide), devicePixelRatioF()));
    appImage->setFixedSize(kIconSide, kIconSide);
    connect(button, &QPushButton::clicked, this, &FTUEFirstView::nextClicked);
    connect(animationButton->playerView(), &animation::AnimationView::clicked, this, &FTUEFirstView::nextClicked);
    resize(kPageWidth, kPageHeight);
    // Called directly because Qt holds back the resize event of a hidden widget until it is shown.
    layoutPage();
}

void FTUEFirstView::nextClicked() {
    // The page stays in the controller's stack after it is left, so its animation is stopped here.
    animationButton->playerView()->stop();
    advance();
}

void FTUEFirstView::resizeEvent(QResizeEvent* event) {
    FTUEView::resizeEvent(event);
    layoutPage();
}

void FTUEFirstView::layoutPage() {
    const int w = width();
    const int centre = w / 2;
    placeCentred(mainImage, mainImage->size(), centre, kSideMargin);
    const QSize next = animationButton->sizeHint();
    const int nextTop = height() - kSideMargin - next.height();
    placeCentred(animationButton, next, centre, nextTop);
    const int lineTop = nextTop - kSideMargin - 1;
    placeCentred(line, QSize(mainImage->width(), 1), centre, lineTop);

    const int top = mainImage->geometry().bottom() + 1;
    // On a page too short for everything the height becomes 0 instead of negative.
    containerView->setGeometry(0, top, w, std::max(0, lineTop - top));

    // The icon and the title are centred as a pair, so the title's centre sits half the
    // icon and its gap right of the page's centre.
    const int titleMax = w - 2 * kSideMargin - kIconSide - kIconGap;
    const QSize title = fittedSize(titleLabel, titleMax);
    const QSize subtitle = fittedSize(subtitleLabel, w - 2 * kSideMargin);
    const int height = std::max(kIconSide, title.height()) + kIconGap + subtitle.height();
    floatingContainerView->setGeometry(0, (containerView->height() - height) / 2, w, height);
    // At width 579 the centre is 289 and the title's centre 289 + 29 = 318. A title 200 wide then
    // starts at 218 and the icon at 160, so the pair spans 160 to 418, with its middle at 289.
    const int titleCentre = centre + (kIconSide + kIconGap) / 2;
    const int titleLeft = titleCentre - title.width() / 2;
    appImage->setGeometry(titleLeft - kIconGap - kIconSide, 0, kIconSide, kIconSide);
    // Centres the title on the icon's height: a title 30 tall starts at 25 - 15 = 10.
    titleLabel->setGeometry(titleLeft, kIconSide / 2 - title.height() / 2, title.width(), title.height());
    placeCentred(subtitleLabel, subtitle, centre, kIconSide + kIconGap);
}

}  // namespace glimmora::ftue
