#pragma once
#include <QWidget>

class QLabel;

namespace glimmora {

// The empty-state message shown in place of the results grid: one centred label.
class SingleMessageView final : public QWidget {
    Q_OBJECT
public:
    explicit SingleMessageView(QWidget* parent = nullptr);

    QLabel* messageView() const { return messageView_; }

private:
    QLabel* messageView_;
};

}  // namespace glimmora
