#pragma once
// The Folders pane: the folder Glimmora looks in, the table of every folder it has access
// to, add and remove, and "Update selected folder".
#include <cstddef>
#include <functional>
#include <optional>
#include <set>

#include <QWidget>

#include "preferences/PreferencesContent.h"

class QLabel;
class QPushButton;
class QTableView;

namespace glimmora {

class DividerView;
class PaddingButton;
class FolderTableModel;

class PreferencesFoldersView final : public QWidget {
    Q_OBJECT
public:
    explicit PreferencesFoldersView(QWidget* parent = nullptr);
    ~PreferencesFoldersView() override;

    // The selected rows; never called with none selected.
    std::function<void(const std::set<std::size_t>&)> removeFolders;
    std::function<void()> addFolder;
    // The lowest selected row; never called with none selected.
    std::function<void(std::size_t)> updateSelectedFolder;

    const std::optional<PreferencesFolderViewContent>& content() const { return content_; }
    // Shows the location (or "No folder selected") and lists the folders afresh: no
    // earlier selection survives.
    void setContent(std::optional<PreferencesFolderViewContent> content);

    QLabel* locationLabel() const { return locationLabel_; }
    QTableView* table() const { return table_; }
    QPushButton* plusButton() const { return plusButton_; }
    QPushButton* minusButton() const { return minusButton_; }
    PaddingButton* selectButton() const { return selectButton_; }

    static constexpr const char* kNoFolderSelected = "No folder selected";
    static constexpr const char* kUnavailableSuffix = " (unavailable)";

private:
    std::set<std::size_t> selectedRows() const;
    void layOut();

    QLabel* titleLabel_;
    QTableView* table_;
    FolderTableModel* model_;
    QPushButton* plusButton_;
    QPushButton* minusButton_;
    QLabel* primaryFolderLabel_;
    QLabel* locationLabel_;
    PaddingButton* selectButton_;
    DividerView* divider_;
    std::optional<PreferencesFolderViewContent> content_;
};

}  // namespace glimmora
