#include "shell/views/MainTextView.h"

#include <QFocusEvent>
#include <QFont>

namespace glimmora {

MainTextView::MainTextView(QWidget* parent) : QLineEdit(parent) {
    QFont font = this->font();
    font.setPixelSize(20);
    font.setWeight(QFont::Light);
    setFont(font);
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // No background of its own: the window's shows through.
    setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
}

void MainTextView::becomeFirstResponder() {
    setFocus(Qt::OtherFocusReason);
    deselect();
    setCursorPosition(static_cast<int>(text().size()));
}

void MainTextView::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // Tab focus would select everything; typing must go on at the end instead.
    deselect();
    setCursorPosition(static_cast<int>(text().size()));
}

}  // namespace glimmora
