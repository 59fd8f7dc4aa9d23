#include "shell/views/SingleMessageView.h"

#include <QFont>
#include <QLabel>
#include <QVBoxLayout>

namespace glimmora {

SingleMessageView::SingleMessageView(QWidget* parent) : QWidget(parent), messageView_(new QLabel(this)) {
    QFont font = messageView_->font();
    font.setPixelSize(13);
    messageView_->setFont(font);
    messageView_->setAlignment(Qt::AlignCenter);
    // One line, centred: a wrapped label takes Qt's narrow wrapping width and breaks even
    // the shortest message into three lines.
    messageView_->setWordWrap(false);
    messageView_->setTextInteractionFlags(Qt::NoTextInteraction);
    messageView_->setAutoFillBackground(false);
    // The grid underneath still takes drops and clicks around the text.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(messageView_, 0, Qt::AlignCenter);
}

}  // namespace glimmora
