/*
 * Builds the bar above the results: a search icon, the text field and a settings button in one
 * row, a progress bar below the field and a divider at the bottom. Typed text and text added by
 * appendText() both go out through searchText, while updateProgress() brings the loading state in.
 * The icons are drawn as pixmaps in the current text colour and pixel density, so palette, style,
 * show and screen events all lead back to renderIcons().
 */
#include "shell/views/SearchHeaderView.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <QEvent>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/views/DividerView.h"
#include "shell/views/MainTextView.h"
#include "shell/views/TemplateIcon.h"

namespace glimmora {
namespace {

constexpr int kMargin = 8;
constexpr int kProgressWidth = 200;
// The bar counts in whole numbers, so the fraction is scaled up: 0.4567 becomes step 457 of 1000.
constexpr int kProgressSteps = 1000;

}  // namespace

SearchHeaderView::SearchHeaderView(QWidget* parent)
    : QWidget(parent),
      searchIconField_(new QLabel(this)),
      settingsButton_(new QToolButton(this)),
      separator_(new DividerView(this)),
      textField_(new MainTextView(this)),
      loadingView_(new QProgressBar(this)) {
    searchIconField_->setAlignment(Qt::AlignCenter);
    searchIconField_->setFixedSize(kIconSize, kIconSize);

    settingsButton_->setIconSize(QSize(kIconSize, kIconSize));
    // Borderless: the icon alone, with no frame on hover or press.
    settingsButton_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
    settingsButton_->setFocusPolicy(Qt::NoFocus);
    settingsButton_->setCursor(Qt::PointingHandCursor);
    renderIcons();
    connect(settingsButton_, &QToolButton::clicked, this, [this] { didTapSettingsButton(); });

    loadingView_->setRange(0, kProgressSteps);
    loadingView_->setValue(0);
    loadingView_->setTextVisible(false);
    loadingView_->setFixedWidth(kProgressWidth);
    loadingView_->setFixedHeight(6);

    // textEdited fires for the user's edits but not for setText(), so appendText() has to send its
    // text itself.
    connect(textField_, &QLineEdit::textEdited, this, [this](const QString& text) { controlTextDidChange(text); });

    auto* content = new QGridLayout();
    content->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    content->setHorizontalSpacing(kMargin);
    content->setVerticalSpacing(4);
    content->addWidget(searchIconField_, 0, 0, Qt::AlignVCenter);
    content->addWidget(textField_, 0, 1);
    content->addWidget(settingsButton_, 0, 2, Qt::AlignVCenter);
    // Placed in the field's column, so the bar starts at the field's left edge.
    content->addWidget(loadingView_, 1, 1, Qt::AlignLeft | Qt::AlignTop);
    content->setColumnStretch(1, 1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addLayout(content);
    outer->addWidget(separator_);
}

SearchHeaderView::~SearchHeaderView() = default;

void SearchHeaderView::renderIcons() {
    const QColor color = palette().color(QPalette::WindowText);
    const qreal dpr = devicePixelRatioF();
    // Many of these events change neither colour nor density, and drawing both icons again would
    // then be wasted. The pair is stored before drawing and describes the icons now shown.
    if (color == iconColor_ && dpr == iconDevicePixelRatio_) return;
    iconColor_ = color;
    iconDevicePixelRatio_ = dpr;
    const QSize size(kIconSize, kIconSize);
    searchIconField_->setPixmap(renderTemplateIcon(QStringLiteral(":/glimmora/icons/search.svg"), size, color, dpr));
    settingsButton_->setIcon(
        QIcon(renderTemplateIcon(QStringLiteral(":/glimmora/icons/settings.svg"), size, color, dpr)));
}

void SearchHeaderView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) renderIcons();
}

bool SearchHeaderView::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // Shown, or moved to a screen of another pixel density.
    if (event->type() == QEvent::Show || event->type() == QEvent::ScreenChangeInternal) renderIcons();
    return handled;
}

void SearchHeaderView::appendText(const std::string& text) {
    textField_->setText(textField_->text() + QString::fromStdString(text));
    // Sends the whole text, not just the added part. The time of the last change is left alone;
    // only typing updates it.
    searchText.send(textField_->text().toStdString());
    textField_->becomeFirstResponder();
}

void SearchHeaderView::updateProgress(const std::string& placeholder, bool isFinished, double progress) {
    // NaN and infinities count as 0, since clamp would let NaN through to the rounding; 1.7
    // becomes 1.
    const double clamped = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    loadingView_->setValue(static_cast<int>(std::lround(clamped * kProgressSteps)));
    textField_->setPlaceholderText(QString::fromStdString(placeholder));
    // isHidden() tells whether the bar itself was hidden. isVisible() would also be false while
    // the header is not yet on screen, and the comparison would go wrong.
    if (loadingView_->isHidden() == isFinished) return;
    // The grid layout closes the row up when the bar is hidden, so the field then sits on
    // the bottom margin by itself.
    loadingView_->setHidden(isFinished);
}

void SearchHeaderView::didTapSettingsButton() {
    // The button is passed for both arguments; without a callback the click does nothing.
    if (didTapSettings) didTapSettings(settingsButton_, settingsButton_);
}

void SearchHeaderView::controlTextDidChange(const QString& text) {
    searchText.send(text.toStdString());
    lastTextChangedTime_ = Clock::now();
}

}  // namespace glimmora
