#pragma once
// The Appearance pane's preview: one square placeholder tile per grid column, side by
// side, 8 apart, sharing the strip's width equally.
#include <cstdint>
#include <vector>

#include <QWidget>

namespace glimmora {

class PreferencesPreviewView final : public QWidget {
    Q_OBJECT
public:
    // Never more tiles than the grid can have columns, whatever count is stored.
    static constexpr int kMaximumTiles = 6;

    explicit PreferencesPreviewView(QWidget* parent = nullptr);

    std::int64_t numberOfItems = 0;
    // Replaces the tiles: numberOfItems of them, clamped to 0...kMaximumTiles.
    void reloadItems();

    const std::vector<QWidget*>& tiles() const { return tiles_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOutTiles();

    std::vector<QWidget*> tiles_;
};

}  // namespace glimmora
