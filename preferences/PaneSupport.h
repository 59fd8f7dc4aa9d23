#pragma once
// What the four preference panes share: their plain labels, compact controls and the
// placement of children at fixed distances inside a pane of fixed size.
#include <optional>
#include <vector>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QWidget>

namespace glimmora::pane {

// The heights that keep every pane's children inside its rectangle whatever the style:
// the stock controls of most Qt styles are taller than the panes allow.
inline constexpr int kButtonHeight = 24;
inline constexpr int kSmallButtonHeight = 21;
inline constexpr int kDividerWidth = 280;

// A label: plain text, not editable or selectable, no background or frame. pixelSize 0
// keeps the default font.
QLabel* makeLabel(const QString& text, QWidget* parent, int pixelSize = 0);
QCheckBox* makeCheckBox(const QString& title, QWidget* parent);
QRadioButton* makeRadioButton(const QString& title, QWidget* parent);
QPushButton* makePushButton(const QString& title, QWidget* parent);
// Gives button the compact height (and keeps its natural width).
void compact(QPushButton& button, int height = kButtonHeight);

// The natural size of a child, never wider than the pane's inner width.
QSize naturalSize(const QWidget& widget, int maxWidth);

// Sets widget's geometry with its top at y, centred in a pane width wide; size empty:
// natural size. Returns the bottom (y + height).
int placeCentred(QWidget& widget, int paneWidth, int y, QSize size = {});
// The same with the left edge at x.
int placeAt(QWidget& widget, int x, int y, QSize size = {});

// One child of a column laid out top to bottom: gap above it (from the previous child's
// bottom, or the pane's top), its left edge (absent: centred) and its size (empty:
// natural).
struct ColumnItem {
    QWidget* widget;
    int gap;
    std::optional<int> x = std::nullopt;
    QSize size = {};
};
// Places the items in order. When they would run past the pane's bottom (a large font),
// the gaps shrink evenly so that the last one still ends inside.
void placeColumn(int paneWidth, int paneHeight, const std::vector<ColumnItem>& items);

// Text elided in the middle to fit width pixels in widget's font.
QString elidedMiddle(const QWidget& widget, const QString& text, int width);

}  // namespace glimmora::pane
