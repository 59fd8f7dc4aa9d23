#pragma once
// The walkthrough's shortcut page: a recorder of the global shortcut. The recorder stores
// what the user records by itself; it takes the keyboard only when clicked, so Return
// moves on here instead of being recorded.
#include <memory>

#include <QLabel>
#include <QPushButton>

#include "platform/animation/AnimationView.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/shortcut/ShortcutRecorder.h"
#include "preferences/ftue/FTUEPageParts.h"
#include "preferences/ftue/FTUEView.h"

namespace glimmora::ftue {

class FTUESecondView final : public FTUEView {
    Q_OBJECT
public:
    // defaults: where "GlimmoraWindowShortcut" is stored; binder: the application's global
    // shortcut, paused while recording (may be null).
    FTUESecondView(std::shared_ptr<defaults::UserDefaults> defaults, shortcut::ShortcutBinder* binder,
                   QWidget* parent = nullptr);

    QAbstractButton* returnKeyOwner() const override { return button; }
    void nextClicked();

    QLabel* mainImage;
    QWidget* line;
    QLabel* subtitleLabel;
    shortcut::ShortcutRecorder* shortcutView;
    QPushButton* button;
    animation::AnimationView* animationButton;
    QLabel* titleLabel;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutPage();
    ReturnKey returnKey_;
};

}  // namespace glimmora::ftue
