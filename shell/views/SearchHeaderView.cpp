#include "shell/views/SearchHeaderView.h"

#include <algorithm>
#include <cmath>
#include <functional>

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

namespace glimmora {
namespace {

constexpr int kMargin = 8;
constexpr int kIconSize = 18;
constexpr int kProgressWidth = 200;
constexpr int kProgressSteps = 1000;

// The icons are drawn here, in the palette's text colour, so they follow the theme the way
// template images do.
QPixmap drawnIcon(const QColor& color, qreal dpr, const std::function<void(QPainter&)>& draw) {
    QPixmap pixmap(static_cast<int>(std::ceil(kIconSize * dpr)), static_cast<int>(std::ceil(kIconSize * dpr)));
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 1.8);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    draw(painter);
    return pixmap;
}

QPixmap searchIcon(const QColor& color, qreal dpr) {
    return drawnIcon(color, dpr, [](QPainter& p) {
        p.drawEllipse(QRectF(2.5, 2.5, 10, 10));
        p.drawLine(QPointF(11.2, 11.2), QPointF(15.5, 15.5));
    });
}

QPixmap settingsIcon(const QColor& color, qreal dpr) {
    return drawnIcon(color, dpr, [](QPainter& p) {
        // A cog: eight teeth around a ring.
        const QPointF centre(9, 9);
        QPainterPath teeth;
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            teeth.moveTo(centre + QPointF(std::cos(a) * 5.2, std::sin(a) * 5.2));
            teeth.lineTo(centre + QPointF(std::cos(a) * 7.5, std::sin(a) * 7.5));
        }
        p.drawPath(teeth);
        p.drawEllipse(centre, 5.0, 5.0);
        p.drawEllipse(centre, 2.0, 2.0);
    });
}

}  // namespace

SearchHeaderView::SearchHeaderView(QWidget* parent)
    : QWidget(parent),
      searchIconField_(new QLabel(this)),
      settingsButton_(new QToolButton(this)),
      separator_(new DividerView(this)),
      textField_(new MainTextView(this)),
      loadingView_(new QProgressBar(this)) {
    const QColor iconColor = palette().color(QPalette::WindowText);
    const qreal dpr = devicePixelRatioF();
    searchIconField_->setPixmap(searchIcon(iconColor, dpr));
    searchIconField_->setAlignment(Qt::AlignCenter);

    settingsButton_->setIcon(QIcon(settingsIcon(iconColor, dpr)));
    settingsButton_->setIconSize(QSize(kIconSize, kIconSize));
    settingsButton_->setAutoRaise(true);
    settingsButton_->setFocusPolicy(Qt::NoFocus);
    connect(settingsButton_, &QToolButton::clicked, this, [this] { didTapSettingsButton(); });

    loadingView_->setRange(0, kProgressSteps);
    loadingView_->setValue(0);
    loadingView_->setTextVisible(false);
    loadingView_->setFixedWidth(kProgressWidth);
    loadingView_->setFixedHeight(6);

    connect(textField_, &QLineEdit::textEdited, this, [this](const QString& text) { controlTextDidChange(text); });

    auto* content = new QGridLayout();
    content->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    content->setHorizontalSpacing(kMargin);
    content->setVerticalSpacing(4);
    content->addWidget(searchIconField_, 0, 0, Qt::AlignVCenter);
    content->addWidget(textField_, 0, 1);
    content->addWidget(settingsButton_, 0, 2, Qt::AlignVCenter);
    content->addWidget(loadingView_, 1, 1, Qt::AlignLeft | Qt::AlignTop);
    content->setColumnStretch(1, 1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addLayout(content);
    outer->addWidget(separator_);
}

SearchHeaderView::~SearchHeaderView() = default;

void SearchHeaderView::appendText(const std::string& text) {
    textField_->setText(textField_->text() + QString::fromStdString(text));
    searchText.send(textField_->text().toStdString());
    textField_->becomeFirstResponder();
}

void SearchHeaderView::updateProgress(const std::string& placeholder, bool isFinished, double progress) {
    const double clamped = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    loadingView_->setValue(static_cast<int>(std::lround(clamped * kProgressSteps)));
    textField_->setPlaceholderText(QString::fromStdString(placeholder));
    if (loadingView_->isHidden() == isFinished) return;
    // The grid layout closes the row up when the bar is hidden, so the field then sits on
    // the bottom margin by itself.
    loadingView_->setHidden(isFinished);
}

void SearchHeaderView::didTapSettingsButton() {
    if (didTapSettings) didTapSettings(settingsButton_, settingsButton_);
}

void SearchHeaderView::controlTextDidChange(const QString& text) {
    searchText.send(text.toStdString());
    lastTextChangedTime_ = Clock::now();
}

}  // namespace glimmora
