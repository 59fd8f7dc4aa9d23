#pragma once
// The walkthrough's folder page, shown only while no folder is saved: which folder
// Glimmora searches. "Use your screenshot folder" takes the save location; a chosen
// folder is taken when the user moves on. When a folder cannot be added the page says so
// and stays, so the user can choose another.
#include <optional>
#include <string>

#include "preferences/ftue/FTUESetupPage.h"

namespace glimmora::ftue {

class FTUEFolderView final : public FTUESetupPage {
    Q_OBJECT
public:
    FTUEFolderView(GlimmoraDataSource& dataSource, PanelFactory panels = {}, QWidget* parent = nullptr);

    void skipClicked() override;
    // A click on the animation only: with a chosen folder, adds and selects it.
    void nextClicked() override;

    // A stored save location as a folder to watch: a leading "~" is the home folder; a
    // relative path names no folder.
    static std::optional<std::string> folderForStoredLocation(const std::string& stored);

protected:
    // Once a folder is chosen no button has Return on this page.
    QAbstractButton* returnKeyOwnerAfterChoice() const override { return nullptr; }

private:
    // Adds and selects the folder, then advances; says why and stays when it cannot.
    void takeFolder(const std::optional<std::string>& path, const std::string& shown);
};

}  // namespace glimmora::ftue
