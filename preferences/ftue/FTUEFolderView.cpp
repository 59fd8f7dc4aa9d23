/*
 * Turns a folder, either the stored screenshot location or the user's own choice, into a directory
 * of the data source. Both clicks end in takeFolder, which selects the directory and advances only
 * if addDirectory returned one. Otherwise the subtitle shows a message and the page stays ready
 * for another choice.
 */
#include "preferences/ftue/FTUEFolderView.h"

#include <QDir>

#include "library/GlimmoraDataSource.h"

namespace glimmora::ftue {

FTUEFolderView::FTUEFolderView(GlimmoraDataSource& dataSource, PanelFactory panels, QWidget* parent)
    : FTUESetupPage(dataSource, std::move(panels), QStringLiteral("Where do you want Glimmora to search?"),
                    QStringLiteral("Give the directory that you want Glimmora to search your images from"),
                    QStringLiteral("Use your screenshot folder"), QStringLiteral("Choose a folder"), parent) {
    // The base constructor leaves this call to the subclass; it sets the Return owner, the dimmed
    // animation and the first layout.
    updateButtons();
}

std::optional<std::string> FTUEFolderView::folderForStoredLocation(const std::string& stored) {
    if (stored == "~" || stored.rfind("~/", 0) == 0) {
        const std::string home = QDir::homePath().toStdString();
        // Only the tilde is dropped: with home "/home/me", "~/Shots" becomes "/home/me/Shots".
        // "~other/Shots" passes neither test and names no folder.
        return home + stored.substr(1);
    }
    if (stored.empty() || stored.front() != '/') return std::nullopt;
    return stored;
}

void FTUEFolderView::skipClicked() {
    // The save location as it is now, so a folder chosen on the previous page counts.
    const std::string stored = GlimmoraDataSource::systemScreenshotLocation();
    takeFolder(folderForStoredLocation(stored), stored);
}

void FTUEFolderView::nextClicked() {
    if (!location_) return;
    takeFolder(location_, *location_);
}

void FTUEFolderView::takeFolder(const std::optional<std::string>& path, const std::string& shown) {
    std::optional<Directory> directory;
    // Without a path the directory stays empty, so an unusable location and a refused folder share
    // the message below.
    if (path) directory = dataSource.addDirectory(*path);
    if (!directory) {
        showMessage(QStringLiteral("Glimmora cannot search \u201C%1\u201D. Choose another folder.")
                        .arg(displayPath(shown)));
        return;
    }
    dataSource.selectDirectory(directory);
    advance();
}

}  // namespace glimmora::ftue
