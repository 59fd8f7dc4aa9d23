/*
 * Shows a row of rounded placeholder tiles. Setting numberOfItems changes nothing until
 * reloadItems rebuilds the tiles; a resize only repositions the existing ones.
 */
#include "preferences/PreferencesPreviewView.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>

namespace glimmora {

namespace {

constexpr int kSpacing = 8;

class PreviewTile final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        // Half-transparent grey lets the background show through.
        painter.fillPath(path, QColor::fromRgbF(0.2f, 0.2f, 0.2f, 0.5f));
    }
};

}  // namespace

PreferencesPreviewView::PreferencesPreviewView(QWidget* parent) : QWidget(parent) {}

void PreferencesPreviewView::reloadItems() {
    for (QWidget* tile : tiles_) delete tile;
    tiles_.clear();
    // Clamping happens in 64 bits, before the cast, so a huge count cannot wrap: -3 gives 0 and
    // 1000 gives 6.
    const auto count = static_cast<int>(std::clamp<std::int64_t>(numberOfItems, 0, kMaximumTiles));
    for (int i = 0; i < count; ++i) {
        auto* tile = new PreviewTile(this);
        // Children added to a parent that is already visible stay hidden until shown.
        tile->show();
        tiles_.push_back(tile);
    }
    layOutTiles();
}

void PreferencesPreviewView::resizeEvent(QResizeEvent*) { layOutTiles(); }

void PreferencesPreviewView::layOutTiles() {
    const int n = static_cast<int>(tiles_.size());
    if (n == 0) return;
    // Square tiles that share the width; a strip too low for them keeps them square and
    // centred.
    const int side = std::max(0, std::min((width() - kSpacing * (n - 1)) / n, height()));
    const int total = side * n + kSpacing * (n - 1);
    int x = (width() - total) / 2;
    const int y = (height() - side) / 2;
    for (QWidget* tile : tiles_) {
        tile->setGeometry(x, y, side, side);
        x += side + kSpacing;
    }
}

}  // namespace glimmora
