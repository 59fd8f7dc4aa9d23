/*
 * Asks a yes-or-no question and hands the answer to the login controller before advancing. Return
 * reaches the yes button through returnKey_, so key and mouse run the same yesClicked. The layout
 * works inwards from both ends: picture and subtitle hang from the top, while buttons, line and
 * title stack up from the bottom.
 */
#include "preferences/ftue/FTUEFourthView.h"

namespace glimmora::ftue {
namespace {

constexpr int kSubtitleWidth = 440;
constexpr int kButtonWidth = 100;

}  // namespace

FTUEFourthView::FTUEFourthView(autostart::RFStartAtLoginController* login, QWidget* parent)
    : FTUEView(parent),
      mainImage(makeMainImage(this)),
      line(makeLine(this, mainImage->width())),
      subtitleLabel(makeLabel(this, QStringLiteral("Glimmora usually works best when it runs in the background and "
                                                   "stays out of your way until you need it. Don\u2019t worry Glimmora "
                                                   "is lightweight and battery friendly!"))),
      yesButton(makePushButton(this, QStringLiteral("Yes, please!"))),
      noButton(makePushButton(this, QStringLiteral("Nope \U0001F643"))),
      titleLabel(makeTitleLabel(this, QStringLiteral("Do you want to have Glimmora launch at login?"))),
      login_(login),
      returnKey_(this, [this] { return yesButton; }) {
    QFont small = subtitleLabel->font();
    small.setPixelSize(11);
    subtitleLabel->setFont(small);
    subtitleLabel->setAlignment(Qt::AlignCenter);
    subtitleLabel->setWordWrap(true);
    // Marks the button that returnKey_ presses, so the highlighted button and the Return key
    // agree.
    yesButton->setDefault(true);
    connect(yesButton, &QPushButton::clicked, this, &FTUEFourthView::yesClicked);
    connect(noButton, &QPushButton::clicked, this, &FTUEFourthView::noClicked);
    resize(kPageWidth, kPageHeight);
    // Qt holds back the resize event of a hidden widget until it is shown, so the first layout is
    // done here.
    layoutPage();
}

autostart::RFStartAtLoginController& FTUEFourthView::login() const {
    // Looked up at each use, so a page built with null does not touch the shared controller until
    // an answer is given.
    return login_ ? *login_ : autostart::RFStartAtLoginController::sharedInstance();
}

void FTUEFourthView::noClicked() {
    // A no is passed on as well, not just skipped, so an earlier yes does not simply stand.
    login().disableStartAtLogin();
    advance();
}

void FTUEFourthView::yesClicked() {
    login().enableStartAtLogin();
    advance();
}

void FTUEFourthView::resizeEvent(QResizeEvent* event) {
    FTUEView::resizeEvent(event);
    layoutPage();
}

void FTUEFourthView::layoutPage() {
    const int w = width();
    const int centre = w / 2;
    placeCentred(mainImage, mainImage->size(), centre, kSideMargin);
    // At the normal width 579 - 40 leaves 539, so 440 applies; below 480 the subtitle narrows with
    // the page.
    const int subtitleWidth = std::min(kSubtitleWidth, w - 2 * kSideMargin);
    placeCentred(subtitleLabel, QSize(subtitleWidth, subtitleLabel->heightForWidth(subtitleWidth)), centre,
                 mainImage->geometry().bottom() + 1 + 28);
    const int buttonHeight = std::max(yesButton->sizeHint().height(), noButton->sizeHint().height());
    const int buttonTop = height() - kSideMargin - buttonHeight;
    // The buttons stand 20 pixels either side of the centre: at width 579 the centre is 289, so
    // yes starts at 309 and no covers 169 to 268.
    yesButton->setGeometry(centre + 20, buttonTop, kButtonWidth, buttonHeight);
    noButton->setGeometry(centre - 20 - kButtonWidth, buttonTop, kButtonWidth, buttonHeight);
    const int lineTop = buttonTop - kSideMargin - 1;
    placeCentred(line, QSize(mainImage->width(), 1), centre, lineTop);
    const QSize title = fittedSize(titleLabel, w - 2 * kSideMargin);
    placeCentred(titleLabel, title, centre, lineTop - 10 - title.height());
}

}  // namespace glimmora::ftue
