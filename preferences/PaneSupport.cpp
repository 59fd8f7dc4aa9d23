/*
 * Builds the small controls of the panes and sets the geometry of their children by hand, without
 * Qt layouts. Every control is created with a parent, which owns it. The placing functions measure
 * a child when they are given no size and hand back its bottom edge, so a caller can pass one
 * result on as the next y. A column is measured whole before its first child is placed, because
 * the scale of the gaps depends on all the heights.
 */
#include "preferences/PaneSupport.h"

#include <algorithm>

#include <QFont>
#include <QFontMetrics>

namespace glimmora::pane {

namespace {
constexpr int kPaneMargin = 20;
}

QLabel* makeLabel(const QString& text, QWidget* parent, int pixelSize) {
    auto* label = new QLabel(text, parent);
    // Qt would otherwise guess the format, and text that looks like markup, such as an odd folder
    // name, would be rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAutoFillBackground(false);
    label->setFrameShape(QFrame::NoFrame);
    if (pixelSize > 0) {
        QFont font = label->font();
        font.setPixelSize(pixelSize);
        label->setFont(font);
    }
    return label;
}

QCheckBox* makeCheckBox(const QString& title, QWidget* parent) { return new QCheckBox(title, parent); }

QRadioButton* makeRadioButton(const QString& title, QWidget* parent) {
    auto* button = new QRadioButton(title, parent);
    // The pane turns the other one off itself, as it reports the choice.
    button->setAutoExclusive(false);
    return button;
}

QPushButton* makePushButton(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setAutoDefault(false);
    compact(*button);
    return button;
}

void compact(QPushButton& button, int height) {
    // Inside a QDialog push buttons are auto-default, so Enter could press one by accident.
    button.setAutoDefault(false);
    button.setFixedHeight(height);
}

QSize naturalSize(const QWidget& widget, int maxWidth) {
    // A widget without a layout may have an invalid hint of -1 by -1; this raises it to 0 by 0.
    QSize size = widget.sizeHint().expandedTo(QSize(0, 0));
    // Equal limits mean a fixed height, which the hint does not take into account: a button made
    // 24 high by compact may still hint at more.
    if (widget.minimumHeight() == widget.maximumHeight()) size.setHeight(widget.maximumHeight());
    if (widget.minimumWidth() == widget.maximumWidth()) size.setWidth(widget.maximumWidth());
    size.setWidth(std::min(size.width(), maxWidth));
    return size;
}

int placeCentred(QWidget& widget, int paneWidth, int y, QSize size) {
    // A size counts as empty when either side is 0 or less, so giving only a width has no effect.
    if (size.isEmpty()) size = naturalSize(widget, paneWidth - 2 * kPaneMargin);
    widget.setGeometry((paneWidth - size.width()) / 2, y, size.width(), size.height());
    return y + size.height();
}

int placeAt(QWidget& widget, int x, int y, QSize size) {
    if (size.isEmpty()) size = naturalSize(widget, 10000);
    widget.setGeometry(x, y, size.width(), size.height());
    return y + size.height();
}

void placeColumn(int paneWidth, int paneHeight, const std::vector<ColumnItem>& items) {
    constexpr int kBottomMargin = 4;
    std::vector<QSize> sizes;
    int heights = 0;
    int gaps = 0;
    for (const ColumnItem& item : items) {
        QSize size = item.size.isEmpty() ? naturalSize(*item.widget, paneWidth - 2 * kPaneMargin) : item.size;
        sizes.push_back(size);
        heights += size.height();
        gaps += item.gap;
    }
    const int room = paneHeight - kBottomMargin - heights;
    // With 96 pixels of room for gaps of 120 the scale is 0.8, and a gap of 10 becomes 8. Negative
    // room gives 0, so children touch rather than overlap.
    const double scale = (gaps > 0 && room < gaps) ? std::max(0.0, double(room) / gaps) : 1.0;
    double y = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        y += items[i].gap * scale;
        const int top = static_cast<int>(y);
        if (items[i].x) {
            placeAt(*items[i].widget, *items[i].x, top, sizes[i]);
        } else {
            placeCentred(*items[i].widget, paneWidth, top, sizes[i]);
        }
        // Going on from the truncated top means that rounding can only lift later children, not
        // push them down.
        y = top + sizes[i].height();
    }
}

QString elidedMiddle(const QWidget& widget, const QString& text, int width) {
    return QFontMetrics(widget.font()).elidedText(text, Qt::ElideMiddle, width);
}

}  // namespace glimmora::pane
