/*
 * Builds a single centred button and forwards its clicks through resetPressed to the reset
 * callback, which is looked up at click time, so it can be set later.
 */
#include "shell/views/DebugView.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace glimmora {

DebugView::DebugView(QWidget* parent) : QWidget(parent), resetButton_(new QPushButton(QStringLiteral("Clear data"), this)) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(resetButton_, 0, Qt::AlignCenter);
    connect(resetButton_, &QPushButton::clicked, this, [this] { resetPressed(); });
}

void DebugView::resetPressed() {
    if (reset) reset();
}

}  // namespace glimmora
