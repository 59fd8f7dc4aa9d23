#pragma once
#include <QPointer>

#include "platform/panels/FolderPanel.h"

class QFileDialog;
class QUrl;
class QWidget;

namespace glimmora::panels {

// A folder panel over a modeless QFileDialog in folder mode: it never blocks the
// caller, and every request opens a dialog of its own, so several can be open at once.
class QtFolderPanel final : public FolderPanel {
public:
    // parent: the window the dialogs belong to, or none.
    explicit QtFolderPanel(QWidget* parent = nullptr);

    void chooseFolder(const PanelOptions& options, Done done) override;
    void bringToFront() override;

    // The local path of a chosen URL; absent for a URL that is not a local file.
    static std::optional<std::string> localFolderPath(const QUrl& url);

    // A factory for setDefaultFolderPanelFactory.
    static FolderPanelFactory factory();

private:
    QPointer<QWidget> parent_;
    QPointer<QFileDialog> last_;
};

}  // namespace glimmora::panels
