#pragma once
#include <functional>

#include <QWidget>

class QPushButton;

namespace glimmora {

// The content of the small debug window: one "Clear data" button.
class DebugView final : public QWidget {
    Q_OBJECT
public:
    explicit DebugView(QWidget* parent = nullptr);

    // Run by the button; absent does nothing.
    std::function<void()> reset;

    QPushButton* resetButton() const { return resetButton_; }
    void resetPressed();

private:
    QPushButton* resetButton_;
};

}  // namespace glimmora
