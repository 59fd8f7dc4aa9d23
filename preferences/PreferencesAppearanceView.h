#pragma once
// The Appearance pane: the search window's style and its number of grid columns, with a
// preview strip of one tile per column.
#include <cstdint>
#include <functional>

#include <QWidget>

#include "library/WindowStyle.h"
#include "preferences/PreferencesContent.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;

namespace glimmora {

class DividerView;
class PreferencesPreviewView;

class PreferencesAppearanceView final : public QWidget {
    Q_OBJECT
public:
    explicit PreferencesAppearanceView(QWidget* parent = nullptr);
    ~PreferencesAppearanceView() override;

    std::function<void(WindowStyle)> setStyle;
    // The chosen count, 2...6.
    std::function<void(std::int64_t)> setColumns;

    // Selects the style's segment and the count's item (none for a count outside 2...6)
    // and shows that many tiles (at most six).
    void applyContent(const PreferencesAppearanceContent& content);

    QPushButton* segment(int index) const;
    QButtonGroup* styleControl() const { return styleControl_; }
    QComboBox* columnsButton() const { return columnsButton_; }
    PreferencesPreviewView* previewView() const { return previewView_; }

private:
    void layOut();

    DividerView* dividerLine_;
    QLabel* themeLabel_;
    QLabel* styleLabel_;
    QWidget* styleSegments_;
    QButtonGroup* styleControl_;
    QLabel* columnsLabel_;
    QComboBox* columnsButton_;
    PreferencesPreviewView* previewView_;
};

}  // namespace glimmora
