#pragma once
// The pieces every walkthrough page is built from: the picture of the search window, the
// separator line under the texts, the labels, the invisible button that carries the
// Return key, and the page's Return key itself.
#include <functional>

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSize>
#include <QString>

class QShortcut;

namespace glimmora::ftue {

inline constexpr int kPageWidth = 579;
inline constexpr int kPageHeight = 390;
// The texts keep this far from the page's sides.
inline constexpr int kSideMargin = 20;

// The picture "ftueImage" (the search window), with a soft shadow under it.
QLabel* makeMainImage(QWidget* page);
// The 1-pixel separator line, as wide as the picture.
QWidget* makeLine(QWidget* page, int width);
// The application's icon: the one the application shows, else the bundled one. Without
// either the first page cannot be made, and the process stops.
QIcon applicationIcon();
// The text a walkthrough label shows, as it was given (emoji included).
inline constexpr const char* kPlainTextProperty = "glimmoraPlainText";
QString labelText(const QLabel* label);
// Shows text on label; emoji in it are drawn from the colour emoji font when there is one.
void setLabelText(QLabel* label, const QString& text);
// The text as rich text with its emoji in the colour emoji font; empty when it has no
// emoji or that font is not installed.
QString emojiMarkup(const QString& text);
// A plain, read-only label (no background, no frame) in the default font.
QLabel* makeLabel(QWidget* page, const QString& text);
// The page title: 18 pixels, medium weight.
QLabel* makeTitleLabel(QWidget* page, const QString& text);
// A button that is there but not seen: no title, fully transparent, never focused, and
// never laid out. Only the Return key presses it.
QPushButton* makeInvisibleButton(QWidget* page, qreal padding = 0);
// A push button with a title, as the setup pages show them.
QPushButton* makePushButton(QWidget* page, const QString& title);

// The size a label takes when it may be at most maxWidth wide: its natural size, or, when
// that is wider, maxWidth wide and as many lines high as the text needs.
QSize fittedSize(QLabel* label, int maxWidth);

// The page's Return key (and the keypad's Enter): it presses owner() while the page is
// on screen in the active window. A held key presses once, however long it is held
// (ReturnKeyLatch).
class ReturnKey {
public:
    ReturnKey(QWidget* page, std::function<QAbstractButton*()> owner);

private:
    void press();
    std::function<QAbstractButton*()> owner_;
};

// Centres a widget of the given size on x at top.
void placeCentred(QWidget* widget, QSize size, int centreX, int top);

}  // namespace glimmora::ftue
