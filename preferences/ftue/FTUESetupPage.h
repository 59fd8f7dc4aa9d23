#pragma once
// What the save-location and folder pages share: a title, a subtitle, a button that
// opens a folder panel and then shows the chosen folder, a skip button, and the next
// animation, dimmed and stopped until a folder is chosen.
#include <optional>
#include <string>

#include <QLabel>
#include <QPushButton>

#include "platform/panels/FolderPanel.h"
#include "preferences/ftue/FTUENextButton.h"
#include "preferences/ftue/FTUEPageParts.h"
#include "preferences/ftue/FTUEView.h"

namespace glimmora {
class GlimmoraDataSource;
}

namespace glimmora::ftue {

class FTUESetupPage : public FTUEView {
    Q_OBJECT
public:
    // Where the page's folder panels come from; empty: a folder dialog over the page's
    // window.
    using PanelFactory = panels::FolderPanelFactory;

    // The path of the folder chosen on this page, if any.
    const std::optional<std::string>& location() const { return location_; }

    QAbstractButton* returnKeyOwner() const override { return returnKeyOwner_; }

    virtual void skipClicked() = 0;
    virtual void nextClicked() = 0;
    // Opens a folder panel; a confirmed folder becomes the page's choice (also when the
    // page has been left meanwhile), a cancelled one changes nothing.
    void chooseClicked();
    // Brings the buttons in line with whether a folder has been chosen.
    void updateButtons();

    QLabel* mainImage;
    GlimmoraDataSource& dataSource;
    QWidget* line;
    QLabel* subtitleLabel;
    QPushButton* chooseButton;
    FTUENextButton* nextButton;
    QPushButton* skipButton;
    QLabel* titleLabel;

protected:
    FTUESetupPage(GlimmoraDataSource& dataSource, PanelFactory panels, const QString& title, const QString& subtitle,
                  const QString& skipTitle, QString chooseTitle, QWidget* parent);

    // The button that carries Return once a folder is chosen (none: Return does nothing).
    virtual QAbstractButton* returnKeyOwnerAfterChoice() const = 0;
    // Shows text in place of the subtitle (a problem with the choice); empty restores it.
    void showMessage(const QString& text);

    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

    std::optional<std::string> location_;

private:
    void layoutPage();

    PanelFactory panels_;
    QString subtitle_;
    QString chooseTitle_;
    QAbstractButton* returnKeyOwner_ = nullptr;
    ReturnKey returnKey_;
};

// A path as the user reads it: the home folder written as "~".
QString displayPath(const std::string& path);

}  // namespace glimmora::ftue
