#pragma once
// The walkthrough's save-location page: where screenshots should be saved. "Keep default"
// changes nothing; a chosen folder is stored as the screenshot tool's save location when
// the user moves on.
#include "preferences/ftue/FTUESetupPage.h"

namespace glimmora::ftue {

class FTUEThirdView final : public FTUESetupPage {
    Q_OBJECT
public:
    FTUEThirdView(GlimmoraDataSource& dataSource, PanelFactory panels = {}, QWidget* parent = nullptr);

    void skipClicked() override;
    // With a chosen folder: stores it as the save location, then advances. Without one
    // it does nothing (the dimmed animation is not a way on).
    void nextClicked() override;

    // What the page says about where screenshots go now.
    static QString saveLocationText();

    QPushButton* nextKeyEquivalent;

protected:
    QAbstractButton* returnKeyOwnerAfterChoice() const override { return nextKeyEquivalent; }
};

}  // namespace glimmora::ftue
