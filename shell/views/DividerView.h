#pragma once
#include <QWidget>

namespace glimmora {

// A one-pixel separator line in the palette's separator colour; it repaints with the
// palette, so it follows theme changes.
class DividerView final : public QWidget {
    Q_OBJECT
public:
    explicit DividerView(QWidget* parent = nullptr);

    // The colour the line is drawn in, from the current palette.
    QColor lineColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace glimmora
