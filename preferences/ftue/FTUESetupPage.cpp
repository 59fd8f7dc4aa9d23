/*
 * Runs a page that asks for a folder: choose one in a panel, or skip. The choice is kept in
 * location_, and updateButtons derives the button text, Return owner, default button and animation
 * from it, so it must run after each change and once from the subclass's constructor. What
 * skipping and moving on do is left to the subclass. Messages borrow the subtitle's label, and
 * each change of text ends in layoutPage because sizes may have changed.
 */
#include "preferences/ftue/FTUESetupPage.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QPointer>

#include "library/GlimmoraDataSource.h"
#include "platform/panels/QtFolderPanel.h"

namespace glimmora::ftue {
namespace {

constexpr int kButtonOffset = 80;
constexpr qreal kDimmed = 0.5;

// A panel that gives the keyboard back to the walkthrough when it closes, whatever the
// answer: window managers do not all return the focus to the window a dialog came from.
class RefocusingPanel final : public panels::FolderPanel {
public:
    RefocusingPanel(std::shared_ptr<panels::FolderPanel> inner, QWidget* window)
        : inner_(std::move(inner)), window_(window) {}

    void chooseFolder(const panels::PanelOptions& options, Done done) override {
        // The callback takes its own guarded copy of the window instead of using this wrapper,
        // which is a local of chooseClicked and may be gone when the answer comes.
        inner_->chooseFolder(options, [window = window_, done = std::move(done)](std::optional<std::string> path) {
            // A walkthrough closed or hidden in the meantime is not brought back. The window is
            // raised before the answer is passed on, and on a cancel too.
            if (window && window->isVisible()) {
                window->raise();
                window->activateWindow();
            }
            if (done) done(std::move(path));
        });
    }
    void bringToFront() override { inner_->bringToFront(); }

private:
    std::shared_ptr<panels::FolderPanel> inner_;
    QPointer<QWidget> window_;
};

}  // namespace

QString displayPath(const std::string& path) {
    const QString text = QString::fromStdString(path);
    const QString home = QDir::homePath();
    // The slash keeps neighbours apart: with home "/home/me", "/home/me/Shots" becomes "~/Shots"
    // but "/home/mesa" stays whole. A home of "/" is never shortened.
    if (home.size() > 1 && (text == home || text.startsWith(home + QLatin1Char('/')))) {
        return QLatin1Char('~') + text.mid(home.size());
    }
    return text;
}

FTUESetupPage::FTUESetupPage(GlimmoraDataSource& source, PanelFactory panels, const QString& title,
                             const QString& subtitle, const QString& skipTitle, QString chooseTitle, QWidget* parent)
    : FTUEView(parent),
      mainImage(makeMainImage(this)),
      dataSource(source),
      line(makeLine(this, mainImage->width())),
      subtitleLabel(makeLabel(this, subtitle)),
      chooseButton(makePushButton(this, chooseTitle)),
      nextButton(new FTUENextButton(this)),
      skipButton(makePushButton(this, skipTitle)),
      titleLabel(makeTitleLabel(this, title)),
      panels_(std::move(panels)),
      subtitle_(subtitle),
      chooseTitle_(std::move(chooseTitle)),
      returnKey_(this, [this] { return returnKeyOwner_; }) {
    subtitleLabel->setAlignment(Qt::AlignCenter);
    // Tab walks the page as it reads: the choice, then the way past it, then on.
    setTabOrder(chooseButton, skipButton);
    setTabOrder(skipButton, nextButton->playerView());
    // returnKey_ reads returnKeyOwner_ at each press, so updateButtons can hand Return to another
    // button without new connections.
    connect(chooseButton, &QPushButton::clicked, this, [this] { chooseClicked(); });
    connect(skipButton, &QPushButton::clicked, this, [this] { skipClicked(); });
    connect(nextButton->playerView(), &animation::AnimationView::clicked, this, [this] { nextClicked(); });
    resize(kPageWidth, kPageHeight);
}

void FTUESetupPage::chooseClicked() {
    // The panel belongs to the walkthrough's window, so the window manager hands the
    // keyboard back to it when the panel closes, chosen or cancelled.
    std::shared_ptr<panels::FolderPanel> inner =
        panels_ ? panels_() : std::make_shared<panels::QtFolderPanel>(window());
    // A factory may return no panel; the default one then takes its place, so the wrapper always
    // has a panel to call.
    if (!inner) inner = panels::makeDefaultFolderPanel();
    RefocusingPanel panel(std::move(inner), window());
    // The panel may answer after the page (or the whole walkthrough) is gone.
    GlimmoraDataSource::chooseFolder(panel, [page = QPointer<FTUESetupPage>(this)](std::string folderPath) {
        if (!page) return;
        page->location_ = std::move(folderPath);
        // An empty text brings back the page's own subtitle, clearing a refusal of the folder
        // chosen before.
        page->showMessage(QString());
        page->updateButtons();
    });
}

void FTUESetupPage::updateButtons() {
    const bool chosen = location_.has_value();
    if (chosen) {
        const QString path = QString::fromStdString(*location_);
        // At width 579 this gives 579 - 40 - 24 = 515 pixels of text. The button itself may be 539
        // wide, which leaves 24 for the space around its title. The full path stays readable in
        // the tooltip.
        const int room = width() - 2 * kSideMargin - 24;
        chooseButton->setText(chooseButton->fontMetrics().elidedText(path, Qt::ElideMiddle, room));
        chooseButton->setToolTip(path);
    } else {
        chooseButton->setText(chooseTitle_);
        chooseButton->setToolTip(QString());
    }
    // A null owner is allowed: ReturnKey then ignores the press. The folder page uses this once a
    // folder is chosen.
    returnKeyOwner_ = chosen ? returnKeyOwnerAfterChoice() : skipButton;
    skipButton->setDefault(!chosen);
    animation::AnimationView* player = nextButton->playerView();
    // Dimmed and still means nothing is chosen yet. The player is not disabled, so its clicks
    // still arrive and nextClicked has to check location_ itself.
    player->setOpacity(chosen ? 1.0 : kDimmed);
    if (chosen) {
        player->play();
    } else {
        player->stop();
    }
    layoutPage();
}

void FTUESetupPage::showMessage(const QString& text) {
    setLabelText(subtitleLabel, text.isEmpty() ? subtitle_ : text);
    // A long message may wrap to more lines, and the choose button below has to move down with it.
    layoutPage();
}

void FTUESetupPage::showEvent(QShowEvent* event) {
    FTUEView::showEvent(event);
    // The page's question is answered with the choose button: the space bar opens the
    // panel at once, while Return stays the page's own.
    QWidget* focus = QApplication::focusWidget();
    // Focus already inside the page is left alone, so showing the page again does not take the
    // user off another control.
    if (!focus || !isAncestorOf(focus)) chooseButton->setFocus(Qt::OtherFocusReason);
}

void FTUESetupPage::resizeEvent(QResizeEvent* event) {
    FTUEView::resizeEvent(event);
    layoutPage();
}

void FTUESetupPage::layoutPage() {
    const int w = width();
    const int centre = w / 2;
    const int textMax = w - 2 * kSideMargin;
    placeCentred(mainImage, mainImage->size(), centre, kSideMargin);
    const QSize subtitle = fittedSize(subtitleLabel, textMax);
    placeCentred(subtitleLabel, subtitle, centre, mainImage->geometry().bottom() + 1 + 20);
    QSize choose = chooseButton->sizeHint();
    // A long title or path would otherwise make the button wider than the space between the side
    // margins.
    choose.setWidth(std::min(choose.width(), textMax));
    placeCentred(chooseButton, choose, centre, subtitleLabel->geometry().bottom() + 1 + 8);

    const QSize next = nextButton->sizeHint();
    const int nextTop = height() - kSideMargin - next.height();
    // The offset is measured between centres: at width 579 the next control is centred on 369 and
    // the skip button on 209, whatever their widths.
    placeCentred(nextButton, next, centre + kButtonOffset, nextTop);
    const QSize skip = skipButton->sizeHint();
    // Centres the skip button on the animation's height: with 60 and 28 pixels it starts 16 lower.
    placeCentred(skipButton, skip, centre - kButtonOffset, nextTop + (next.height() - skip.height()) / 2);
    const int lineTop = nextTop - kSideMargin - 1;
    placeCentred(line, QSize(mainImage->width(), 1), centre, lineTop);
    const QSize title = fittedSize(titleLabel, textMax);
    placeCentred(titleLabel, title, centre, lineTop - 10 - title.height());
}

}  // namespace glimmora::ftue
