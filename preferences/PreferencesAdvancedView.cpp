/*
 * Builds the Advanced pane once and then passes data in two directions. Clicks go out through the
 * callbacks, which are tested at each click and so may be assigned after construction or left
 * unset. Values come in through applyContent, which fills the controls and then lays the column
 * out again, because the new texts can have other widths. The pane stores no setting itself; its
 * controls only show the last content or click.
 */
#include "preferences/PreferencesAdvancedView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "preferences/ByteCountText.h"
#include "preferences/PaneSupport.h"
#include "preferences/PreferencesToolbar.h"
#include "shell/views/DividerView.h"

namespace glimmora {

PreferencesAdvancedView::PreferencesAdvancedView(QWidget* parent) : QWidget(parent) {
    // This has to come first: layOut, called at the end of the constructor, computes every
    // position from width() and height().
    setFixedSize(paneSize(PreferencesToolbar::advanced));

    speedTitle_ = pane::makeLabel(QStringLiteral("Indexing Speed:"), this, 13);
    // The two buttons share a container so that the column can centre them as one row.
    speedContainer_ = new QWidget(this);
    auto* speedLayout = new QHBoxLayout(speedContainer_);
    speedLayout->setContentsMargins(0, 0, 0, 0);
    speedLayout->setSpacing(12);
    defaultButton_ = pane::makeRadioButton(QStringLiteral("Default"), speedContainer_);
    fastButton_ = pane::makeRadioButton(QStringLiteral("Fast"), speedContainer_);
    speedLayout->addWidget(defaultButton_, 0, Qt::AlignVCenter);
    speedLayout->addWidget(fastButton_, 0, Qt::AlignVCenter);
    warningLabel_ = pane::makeLabel(QStringLiteral("Fast indexing may decrease battery life"), this, 11);
    divider_ = new DividerView(this);
    locationLabel_ = pane::makeLabel(QString(), this);
    locationLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    locationButton_ = pane::makePushButton(QStringLiteral("Choose a custom folder"), this);
    thirdDivider_ = new DividerView(this);
    animationsLabel_ = pane::makeLabel(QStringLiteral("Toggle the screenshot tool's floating preview"), this, 11);
    // The stored value is kept and shown, but no screenshot tool on this desktop reads it.
    showPreviewCheck_ = pane::makeCheckBox(QStringLiteral("Show screenshot previews"), this);
    showPreviewCheck_->setEnabled(false);
    showPreviewCheck_->setToolTip(QString::fromUtf8(kPreviewToolTip));
    animationsLabel_->setToolTip(QString::fromUtf8(kPreviewToolTip));
    secondDivider_ = new DividerView(this);
    sizeLabel_ = pane::makeLabel(QString(), this, 11);
    clearButton_ = pane::makePushButton(QStringLiteral("Clear cached data"), this);

    // clicked only: applying content reports nothing.
    connect(defaultButton_, &QRadioButton::clicked, this, [this] {
        // The buttons are not auto-exclusive, so a click on the one already chosen would switch it
        // off. Setting it again keeps exactly one on after a click.
        defaultButton_->setChecked(true);
        fastButton_->setChecked(false);
        if (setSpeed) setSpeed(IndexSpeed::standard);
    });
    connect(fastButton_, &QRadioButton::clicked, this, [this] {
        fastButton_->setChecked(true);
        // setChecked does not emit clicked, so switching the other button off does not run its
        // handler and report a second speed.
        defaultButton_->setChecked(false);
        if (setSpeed) setSpeed(IndexSpeed::fast);
    });
    connect(showPreviewCheck_, &QCheckBox::clicked, this, [this](bool on) {
        if (showPreviews) showPreviews(on);
    });
    connect(clearButton_, &QPushButton::clicked, this, [this] {
        // The size label keeps its old text here; a new figure appears with the next applyContent.
        if (clearCachedData) clearCachedData();
    });
    connect(locationButton_, &QPushButton::clicked, this, [this] {
        if (setLocation) setLocation();
    });

    layOut();
}

PreferencesAdvancedView::~PreferencesAdvancedView() = default;

// Both sentences end in a space because locationText appends the path directly; applyContent trims
// it, as a line break takes its place.
QString PreferencesAdvancedView::locationPrefix(bool isSaveLocation) {
    return isSaveLocation ? QStringLiteral("Your screenshots are being saved to ")
                          : QStringLiteral("Glimmora looks for new screenshots in ");
}

QString PreferencesAdvancedView::locationText(const std::string& location, bool isSaveLocation) {
    return locationPrefix(isSaveLocation) + QString::fromStdString(location);
}

void PreferencesAdvancedView::applyContent(const PreferencesAdvancedViewContent& content) {
    // A size of 4200000 reads "4.2 MB of cached data", and 0 reads "Zero KB of cached data".
    sizeLabel_->setText(QString::fromStdString(byteCountText(content.size)) + QStringLiteral(" of cached data"));
    defaultButton_->setChecked(content.speed == IndexSpeed::standard);
    fastButton_->setChecked(content.speed == IndexSpeed::fast);
    // The words on one line, the path on the next; a long path gives way in its middle.
    const QString prefix = locationPrefix(content.locationIsSaveLocation).trimmed();
    // The limit of width() - 40 matches the widest label that layOut allows, so the elided path
    // fits its line. The label's own font is used for measuring.
    locationLabel_->setText(prefix + QLatin1Char('\n') +
                            pane::elidedMiddle(*locationLabel_, QString::fromStdString(content.location), width() - 40));
    // The tooltip keeps the full path, which the label may have shortened.
    locationLabel_->setToolTip(locationText(content.location, content.locationIsSaveLocation));
    showPreviewCheck_->setChecked(content.showPreviews);
    layOut();
}

void PreferencesAdvancedView::layOut() {
    const int w = width();
    // The left edge of the dividers, shared by the title: in a pane 400 wide, (400 - 280) / 2 =
    // 60.
    const int dividerX = (w - pane::kDividerWidth) / 2;
    const QSize divider(pane::kDividerWidth, 1);
    // Two lines are always reserved, so the controls below stay put whatever the text. The width
    // is at least 1 because a width of 0 would make the size empty, and placeColumn would then use
    // the natural size and lose the reserved height.
    const QSize location(std::min(w - 40, std::max(1, locationLabel_->sizeHint().width())),
                         locationLabel_->fontMetrics().lineSpacing() * 2);
    // The same minimum keeps one line reserved while the label has no text, as on the first
    // layout.
    const QSize size(std::max(1, sizeLabel_->sizeHint().width()), sizeLabel_->fontMetrics().height());
    // The order here is the order on screen, whatever the member names suggest: thirdDivider_
    // stands above secondDivider_. The gaps add up to 127 pixels; if only 100 are free, each
    // shrinks by 100/127 and the first goes from 18 to 14. A new row must bring its own gap and
    // adds to that sum.
    pane::placeColumn(w, height(),
                      {{speedTitle_, 18, dividerX},
                       {speedContainer_, 8},
                       {warningLabel_, 8},
                       {divider_, 10, std::nullopt, divider},
                       {locationLabel_, 12, std::nullopt, location},
                       {locationButton_, 8},
                       {thirdDivider_, 12, std::nullopt, divider},
                       {animationsLabel_, 12},
                       {showPreviewCheck_, 8},
                       {secondDivider_, 12, std::nullopt, divider},
                       // 12 below the divider's top
                       {sizeLabel_, 11, std::nullopt, size},
                       {clearButton_, 8}});
}

}  // namespace glimmora
