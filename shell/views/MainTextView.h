#pragma once
#include <QLineEdit>

namespace glimmora {

// The search field. Taking the focus leaves the caret at the end of the text instead of
// selecting all of it, so typing goes on where the text ends.
class MainTextView final : public QLineEdit {
    Q_OBJECT
public:
    explicit MainTextView(QWidget* parent = nullptr);

    // Takes the keyboard focus with the caret at the end.
    void becomeFirstResponder();

protected:
    void focusInEvent(QFocusEvent* event) override;
};

}  // namespace glimmora
