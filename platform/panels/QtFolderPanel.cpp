#include "platform/panels/QtFolderPanel.h"

#include <QFileDialog>
#include <QString>
#include <QUrl>
#include <QWidget>

namespace glimmora::panels {

QtFolderPanel::QtFolderPanel(QWidget* parent) : parent_(parent) {}

std::optional<std::string> QtFolderPanel::localFolderPath(const QUrl& url) {
    if (!url.isValid() || !url.isLocalFile()) return std::nullopt;
    const QString path = url.toLocalFile();
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

void QtFolderPanel::chooseFolder(const PanelOptions& options, Done done) {
    // Owned by Qt: it deletes itself when it closes, whatever happens to this object.
    auto* dialog = new QFileDialog(parent_.data());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    if (options.canCreateDirectories) dialog->setOption(QFileDialog::ReadOnly, !*options.canCreateDirectories);
    if (!options.prompt.empty()) dialog->setLabelText(QFileDialog::Accept, QString::fromStdString(options.prompt));
    if (!options.message.empty()) dialog->setWindowTitle(QString::fromStdString(options.message));
    // Modeless, like the panel it stands for: the rest of the application stays usable.
    dialog->setModal(false);

    // finished fires once for accept and reject alike; the answer is handed on after the
    // dialog's own signal handling is over, so done may do anything, this panel's end too.
    auto pending = std::make_shared<Done>(std::move(done));
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, pending](int result) {
        std::optional<std::string> path;
        if (result == QDialog::Accepted) {
            const QList<QUrl> urls = dialog->selectedUrls();
            if (!urls.isEmpty()) path = localFolderPath(urls.first());
        }
        if (!*pending) return;
        Done answer = std::move(*pending);
        *pending = nullptr;
        dispatch::MainQueue::async([answer = std::move(answer), path = std::move(path)] { answer(path); });
    });
    last_ = dialog;
    dialog->show();
}

void QtFolderPanel::bringToFront() {
    if (!last_) return;
    last_->show();
    last_->raise();
    last_->activateWindow();
}

FolderPanelFactory QtFolderPanel::factory() {
    return [] { return std::make_shared<QtFolderPanel>(); };
}

}  // namespace glimmora::panels
