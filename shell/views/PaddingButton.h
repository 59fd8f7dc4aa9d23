#pragma once
#include <QPushButton>

namespace glimmora {

// A push button whose natural width grows by twice its padding, so a short title still
// gets a comfortably wide button. The height stays the style's own.
class PaddingButton : public QPushButton {
    Q_OBJECT
public:
    explicit PaddingButton(QWidget* parent = nullptr);
    explicit PaddingButton(const QString& title, QWidget* parent = nullptr);

    // In device-independent pixels; 0 when made. Negative values count as 0.
    qreal padding() const { return padding_; }
    void setPadding(qreal padding);

    QSize sizeHint() const override;

private:
    qreal padding_ = 0;
};

}  // namespace glimmora
