/*
 * Lets the user record the global shortcut, then moves on by Return or a click on the animation.
 * The recorder is tied to its defaults key once, in the constructor, so nextClicked has nothing to
 * save. Return goes through returnKey_ to the invisible button, and from there to the same slot as
 * the animation.
 */
#include "preferences/ftue/FTUESecondView.h"

#include <string>

#include "platform/shortcut/ShortcutDefaults.h"
#include "preferences/ftue/FTUENextButton.h"

namespace glimmora::ftue {

FTUESecondView::FTUESecondView(std::shared_ptr<defaults::UserDefaults> defaults, shortcut::ShortcutBinder* binder,
                               QWidget* parent)
    : FTUEView(parent),
      mainImage(makeMainImage(this)),
      line(makeLine(this, mainImage->width())),
      subtitleLabel(
          makeLabel(this, QStringLiteral("You can bring up Glimmora anytime using the keyboard shortcut"))),
      shortcutView(new shortcut::ShortcutRecorder(this)),
      button(makeInvisibleButton(this)),
      animationButton(makeNextAnimation(this)),
      titleLabel(makeTitleLabel(this, QStringLiteral("What keyboard shortcut do you want Glimmora to use?"))),
      returnKey_(this, [this] { return button; }) {
    QFont small = subtitleLabel->font();
    small.setPixelSize(10);
    // The smaller font is set before layoutPage, which measures the label to place everything
    // below it.
    subtitleLabel->setFont(small);
    subtitleLabel->setAlignment(Qt::AlignCenter);
    // Tab and the page's first focus pass it by: it records only once clicked.
    shortcutView->setFocusPolicy(Qt::ClickFocus);
    shortcutView->setAssociatedUserDefaultsKey(std::move(defaults), std::string(shortcut::kWindowShortcutKey));
    shortcutView->setBinder(binder);
    connect(button, &QPushButton::clicked, this, &FTUESecondView::nextClicked);
    connect(animationButton, &animation::AnimationView::clicked, this, &FTUESecondView::nextClicked);
    resize(kPageWidth, kPageHeight);
    layoutPage();
}

void FTUESecondView::nextClicked() {
    // Stopped first, because the looping animation would otherwise go on playing after the page
    // has advanced.
    animationButton->stop();
    advance();
}

void FTUESecondView::resizeEvent(QResizeEvent* event) {
    FTUEView::resizeEvent(event);
    layoutPage();
}

void FTUESecondView::layoutPage() {
    const int w = width();
    const int centre = w / 2;
    const int textMax = w - 2 * kSideMargin;
    placeCentred(mainImage, mainImage->size(), centre, kSideMargin);
    // May switch the label to several lines, so it is measured again at each layout for the
    // current width.
    const QSize subtitle = fittedSize(subtitleLabel, textMax);
    placeCentred(subtitleLabel, subtitle, centre, mainImage->geometry().bottom() + 1 + 20);
    // Reads the subtitle's new geometry, so the subtitle must be placed first; a wrapped subtitle
    // pushes the recorder down. At width 579 the recorder's left edge is 289 - 100 = 189.
    placeCentred(shortcutView, QSize(200, 19), centre, subtitleLabel->geometry().bottom() + 1 + 8);
    const QSize next = animationButton->sizeHint();
    const int nextTop = height() - kSideMargin - next.height();
    placeCentred(animationButton, next, centre, nextTop);
    const int lineTop = nextTop - kSideMargin - 1;
    placeCentred(line, QSize(mainImage->width(), 1), centre, lineTop);
    const QSize title = fittedSize(titleLabel, textMax);
    // The title is placed by its lower edge, 10 pixels above the line, so a second line of text
    // makes it grow upwards and never across the line.
    placeCentred(titleLabel, title, centre, lineTop - 10 - title.height());
}

}  // namespace glimmora::ftue
