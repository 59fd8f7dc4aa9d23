#pragma once
// A page of the first-run walkthrough. The page does its own work; it tells the
// walkthrough only that the user asked for the next page, through onAdvance.
#include <functional>

#include <QWidget>

namespace glimmora::ftue {

class FTUEView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Set by the walkthrough; a page without it does nothing when it would advance.
    std::function<void()> onAdvance;

    // The button the Return key presses on this page right now; none when Return does
    // nothing here.
    virtual class QAbstractButton* returnKeyOwner() const = 0;

protected:
    void advance() {
        if (onAdvance) onAdvance();
    }
};

}  // namespace glimmora::ftue
