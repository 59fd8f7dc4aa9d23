#pragma once
// The walkthrough's last page: whether Glimmora starts at login. Either answer moves on.
#include <QLabel>
#include <QPushButton>

#include "platform/autostart/RFStartAtLoginController.h"
#include "preferences/ftue/FTUEPageParts.h"
#include "preferences/ftue/FTUEView.h"

namespace glimmora::ftue {

class FTUEFourthView final : public FTUEView {
    Q_OBJECT
public:
    // login: the launch-at-login switch (null: the shared one).
    explicit FTUEFourthView(autostart::RFStartAtLoginController* login = nullptr, QWidget* parent = nullptr);

    QAbstractButton* returnKeyOwner() const override { return yesButton; }
    void noClicked();
    void yesClicked();

    QLabel* mainImage;
    QWidget* line;
    QLabel* subtitleLabel;
    QPushButton* yesButton;
    QPushButton* noButton;
    QLabel* titleLabel;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutPage();
    autostart::RFStartAtLoginController& login() const;

    autostart::RFStartAtLoginController* login_;
    ReturnKey returnKey_;
};

}  // namespace glimmora::ftue
