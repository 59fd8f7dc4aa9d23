/*
 * Shows the window style and column count and reports the person's choices through two optional
 * callbacks. The controls work by position, so segment ids and list indexes are translated to a
 * style or a count on the way out and back again in applyContent. A choice does not touch the
 * preview strip here; that follows with the next applyContent. Layout runs once, in the
 * constructor, since applying content changes no label text.
 */
#include "preferences/PreferencesAppearanceView.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "preferences/PaneSupport.h"
#include "preferences/PreferencesPreviewView.h"
#include "preferences/PreferencesToolbar.h"
#include "shell/views/DividerView.h"

namespace glimmora {

namespace {
// The list starts at this count, so index and count differ by 2: index 3 means 5 columns. Both
// directions of the translation use this constant and must stay in step.
constexpr int kFirstCount = 2;
constexpr int kLastCount = 6;
constexpr int kSideInset = 100;
}  // namespace

PreferencesAppearanceView::PreferencesAppearanceView(QWidget* parent) : QWidget(parent) {
    // The size must be fixed before layOut reads it below.
    setFixedSize(paneSize(PreferencesToolbar::appearance));

    dividerLine_ = new DividerView(this);
    themeLabel_ = pane::makeLabel(QStringLiteral("Theme"), this, 11);
    styleLabel_ = pane::makeLabel(QStringLiteral("Style:"), this, 13);

    // Two segments, one selected at a time.
    styleSegments_ = new QWidget(this);
    auto* segmentsLayout = new QHBoxLayout(styleSegments_);
    segmentsLayout->setContentsMargins(0, 0, 0, 0);
    // Without spacing the two buttons touch and read as one control.
    segmentsLayout->setSpacing(0);
    styleControl_ = new QButtonGroup(this);
    // Checking one segment unchecks the other, which is why applyContent only has to check the new
    // one.
    styleControl_->setExclusive(true);
    const QString titles[] = {QStringLiteral("Default"), QStringLiteral("Minimal")};
    for (int i = 0; i < 2; ++i) {
        auto* button = new QPushButton(titles[i], styleSegments_);
        button->setCheckable(true);
        pane::compact(*button);
        button->setMinimumWidth(90);
        segmentsLayout->addWidget(button);
        // The id equals the position; the click handler and segment() both rely on that.
        styleControl_->addButton(button, i);
    }
    styleSegments_->setFixedHeight(pane::kButtonHeight);

    columnsLabel_ = pane::makeLabel(QStringLiteral("Number of columns:"), this);
    columnsButton_ = new QComboBox(this);
    for (int n = kFirstCount; n <= kLastCount; ++n) columnsButton_->addItem(QStringLiteral("%1 columns").arg(n));
    columnsButton_->setFixedHeight(pane::kButtonHeight);
    previewView_ = new PreferencesPreviewView(this);

    // idClicked and activated come only from the person, never from applyContent.
    connect(styleControl_, &QButtonGroup::idClicked, this, [this](int id) {
        if (setStyle) setStyle(id == 0 ? WindowStyle::expanded : WindowStyle::minimal);
    });
    connect(columnsButton_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && setColumns) setColumns(index + kFirstCount);
    });

    layOut();
}

PreferencesAppearanceView::~PreferencesAppearanceView() = default;

// Returns null for an index other than 0 or 1, as the group has no button with that id.
QPushButton* PreferencesAppearanceView::segment(int index) const {
    return qobject_cast<QPushButton*>(styleControl_->button(index));
}

void PreferencesAppearanceView::applyContent(const PreferencesAppearanceContent& content) {
    segment(content.windowStyle == WindowStyle::minimal ? 1 : 0)->setChecked(true);
    const std::int64_t n = content.numberOfColumns;
    // The range is tested on the 64-bit value before the cast, so a huge stored count cannot wrap
    // into a valid index. A count of 4 selects index 2; 9 gives -1, which clears the selection.
    columnsButton_->setCurrentIndex(n >= kFirstCount && n <= kLastCount ? static_cast<int>(n - kFirstCount) : -1);
    // The preview receives the count as stored, even when the list has no item for it.
    previewView_->numberOfItems = n;
    previewView_->reloadItems();
}

// Works downwards, with each y the bottom of the row before, so a taller row moves everything
// below it.
void PreferencesAppearanceView::layOut() {
    const int w = width();
    const int dividerX = (w - pane::kDividerWidth) / 2;
    int y = pane::placeAt(*styleLabel_, dividerX, 18);
    y = pane::placeCentred(*themeLabel_, w, y);
    y = pane::placeCentred(*styleSegments_, w, y + 4, styleSegments_->sizeHint().boundedTo(QSize(w, pane::kButtonHeight)));
    y = pane::placeCentred(*dividerLine_, w, y + 16, {pane::kDividerWidth, 1});
    const QSize popupSize = pane::naturalSize(*columnsButton_, 200);
    // The list is placed from the right inset: 400 wide with a list of 110 gives x = 190, leaving
    // the label 90 pixels from the left inset.
    const int popupX = w - kSideInset - popupSize.width();
    const int popupBottom = pane::placeAt(*columnsButton_, popupX, y + 16, popupSize);
    const QSize labelSize = pane::naturalSize(*columnsLabel_, popupX - kSideInset);
    // Centres the label on the list's height: 16 against 24 puts it 4 pixels lower.
    pane::placeAt(*columnsLabel_, kSideInset, y + 16 + (popupSize.height() - labelSize.height()) / 2, labelSize);
    const int stripTop = popupBottom + 10;
    // The strip takes the height that is left, ending 8 above the pane's bottom: in a pane 300
    // high, a top of 200 leaves 92.
    previewView_->setGeometry(kSideInset, stripTop, w - 2 * kSideInset, height() - stripTop - 8);
}

}  // namespace glimmora
