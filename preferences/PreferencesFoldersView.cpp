/*
 * Builds the Folders pane and keeps it in step with the content handed to setContent. That call
 * stores the content, writes the location label, resets the table model with copies of both folder
 * lists, and lays the pane out again. In the other direction, the button handlers read the table's
 * selection as row numbers and pass them to the callbacks. Those row numbers index the available
 * folders followed by the unavailable ones, so whoever receives them has to count in the same
 * order.
 */
#include "preferences/PreferencesFoldersView.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTableView>

#include "preferences/PaneSupport.h"
#include "preferences/PreferencesIcons.h"
#include "preferences/PreferencesToolbar.h"
#include "shell/views/DividerView.h"
#include "shell/views/PaddingButton.h"

namespace glimmora {

// One column, "Folders": the saved folders, then those that are away.
class FolderTableModel final : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The lists must change between beginResetModel and endResetModel, because attached views drop
    // their cached rows and selection around that pair. No content empties both lists.
    void reset(const std::optional<PreferencesFolderViewContent>& content) {
        beginResetModel();
        folders_ = content ? content->folders : std::vector<std::string>{};
        unavailable_ = content ? content->unavailableFolders : std::vector<std::string>{};
        endResetModel();
    }

    int rowCount(const QModelIndex& parent) const override {
        // A valid parent is a table cell, and cells in a flat table have no children, so only the
        // invalid root index reports rows.
        return parent.isValid() ? 0 : static_cast<int>(folders_.size() + unavailable_.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 1; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.column() != 0 || index.row() < 0) return {};
        const auto row = static_cast<std::size_t>(index.row());
        // Rows run through folders_ first and then unavailable_. With 3 folders and 2 unavailable
        // ones, row 4 is away and reads unavailable_[1], while row 5 gives 5 - 3 = 2, which is
        // past the end and returns an empty value.
        const bool away = row >= folders_.size();
        if (away && row - folders_.size() >= unavailable_.size()) return {};
        const std::string& name = away ? unavailable_[row - folders_.size()] : folders_[row];
        switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(name) +
                   (away ? QString::fromUtf8(PreferencesFoldersView::kUnavailableSuffix) : QString());
        case Qt::ToolTipRole:
            if (away) return QStringLiteral("This folder cannot be found right now. Select it and press \u2212 to forget it.");
            return {};
        case Qt::ForegroundRole:
            // Only the text colour is that of a disabled item. The row keeps the default item
            // flags, so it can still be selected and removed.
            if (away) return QPalette().brush(QPalette::Disabled, QPalette::Text);
            return {};
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole) return QStringLiteral("Folders");
        return {};
    }

private:
    std::vector<std::string> folders_;
    std::vector<std::string> unavailable_;
};

PreferencesFoldersView::PreferencesFoldersView(QWidget* parent) : QWidget(parent) {
    // The size has to be fixed before layOut runs at the end, since layOut derives its positions
    // from width().
    setFixedSize(paneSize(PreferencesToolbar::folders));

    titleLabel_ = pane::makeLabel(QStringLiteral("These are the folders Glimmora currently has access to:"), this, 13);
    primaryFolderLabel_ = pane::makeLabel(QStringLiteral("This is the folder where Glimmora looks for images:"), this, 13);
    locationLabel_ = pane::makeLabel(QString(), this);
    divider_ = new DividerView(this);

    table_ = new QTableView(this);
    // A view does not own the model given to setModel; making the table its parent is what gets
    // the model deleted.
    model_ = new FolderTableModel(table_);
    table_->setModel(model_);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows may be selected at once for removal, while updating a folder uses just one of
    // them.
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setAlternatingRowColors(true);
    table_->setShowGrid(false);
    table_->setWordWrap(false);
    // Tab leaves the one-column table for the buttons below it.
    table_->setTabKeyNavigation(false);
    // Cutting long names in the middle keeps both the start and the end of a path readable.
    table_->setTextElideMode(Qt::ElideMiddle);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->horizontalHeader()->setHighlightSections(false);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table_->setFrameShape(QFrame::Box);

    plusButton_ = new QPushButton(this);
    plusButton_->setIcon(preferences_icons::themed({QStringLiteral("list-add")}, preferences_icons::Glyph::plus));
    plusButton_->setToolTip(QStringLiteral("Add a folder"));
    plusButton_->setAccessibleName(QStringLiteral("Add folder"));
    minusButton_ = new QPushButton(this);
    minusButton_->setIcon(preferences_icons::themed({QStringLiteral("list-remove")}, preferences_icons::Glyph::minus));
    minusButton_->setToolTip(QStringLiteral("Remove the selected folders"));
    minusButton_->setAccessibleName(QStringLiteral("Remove folder"));
    for (QPushButton* button : {plusButton_, minusButton_}) {
        pane::compact(*button, pane::kSmallButtonHeight);
        button->setFixedWidth(20);
        button->setIconSize(QSize(12, 12));
        button->setFlat(false);
    }
    selectButton_ = new PaddingButton(QStringLiteral("Update selected folder"), this);
    pane::compact(*selectButton_, pane::kSmallButtonHeight + 1);
    selectButton_->setPadding(10);

    connect(plusButton_, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a callback that was not set is skipped, here
        // and in the two handlers below.
        if (addFolder) addFolder();
    });
    connect(minusButton_, &QPushButton::clicked, this, [this] {
        // The rows are a separate copy, so they stay valid even if the callback leads to
        // setContent and the table loses its selection.
        const auto rows = selectedRows();
        // Removing nothing would still re-select and re-index the folder.
        if (rows.empty()) return;
        if (removeFolders) removeFolders(rows);
    });
    connect(selectButton_, &QPushButton::clicked, this, [this] {
        const auto rows = selectedRows();
        if (rows.empty()) return;
        // The set is ordered, so begin() is the lowest row: with rows 4 and 1 selected, 1 is
        // passed on.
        if (updateSelectedFolder) updateSelectedFolder(*rows.begin());
    });

    layOut();
}

PreferencesFoldersView::~PreferencesFoldersView() = default;

void PreferencesFoldersView::setContent(std::optional<PreferencesFolderViewContent> content) {
    content_ = std::move(content);
    if (content_) {
        if (content_->currentLocation) {
            const QString path = QString::fromStdString(*content_->currentLocation);
            // The text is shortened to the pane width less 20 on either side, 480 - 40 = 440. The
            // pane's width is fixed, so this need not be redone on a resize; the tooltip carries
            // the full path.
            locationLabel_->setText(pane::elidedMiddle(*locationLabel_, path, width() - 40));
            locationLabel_->setToolTip(path);
        } else {
            locationLabel_->setText(QString::fromUtf8(kNoFolderSelected));
            locationLabel_->setToolTip(QString());
        }
    }
    model_->reset(content_);
    // The location label's width follows its text, so it must be placed again once the text has
    // changed.
    layOut();
}

// Turns the table's selection into unique, ascending row numbers counted across both folder lists.
// The result is empty when nothing is selected.
std::set<std::size_t> PreferencesFoldersView::selectedRows() const {
    std::set<std::size_t> rows;
    if (!table_->selectionModel()) return rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows()) {
        if (index.row() >= 0) rows.insert(static_cast<std::size_t>(index.row()));
    }
    return rows;
}

// Works from top to bottom: the y returned by one placement is the starting point for the next, so
// moving or resizing one item shifts what follows it.
void PreferencesFoldersView::layOut() {
    const int w = width();
    int y = pane::placeCentred(*primaryFolderLabel_, w, 18);
    const int locationHeight = locationLabel_->fontMetrics().height();
    // The width is kept between 1 and w - 40, and the height comes from the font rather than the
    // text, so an empty label still takes up one line and the items below stay put.
    y = pane::placeCentred(*locationLabel_, w, y + 8,
                           {std::min(w - 40, std::max(1, locationLabel_->sizeHint().width())), locationHeight});
    y = pane::placeCentred(*divider_, w, y + 8, {pane::kDividerWidth, 1});
    y = pane::placeCentred(*titleLabel_, w, y + 8);
    // With w = 480 the table starts at x = 90 and ends at 390. The small buttons sit at 90 and
    // 110, flush with its left edge.
    const int tableX = (w - 300) / 2;
    y = pane::placeAt(*table_, tableX, y + 8, {300, 150});
    pane::placeAt(*plusButton_, tableX, y + 1, {20, pane::kSmallButtonHeight});
    pane::placeAt(*minusButton_, tableX + 20, y + 1, {20, pane::kSmallButtonHeight});
    // 300 - 40 = 260 is the table's width less the two 20-wide buttons. The button is then aligned
    // to the table's right edge: a width of 150 puts it at 90 + 300 - 150 = 240.
    const QSize selectSize = pane::naturalSize(*selectButton_, 300 - 40);
    pane::placeAt(*selectButton_, tableX + 300 - selectSize.width(), y + 1, selectSize);
}

}  // namespace glimmora
