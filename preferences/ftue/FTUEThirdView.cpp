/*
 * Works out the save-location page's wording and what its two ways on do. The subtitle is built
 * once, with the page, from the location in force then. Skipping just advances; going on with a
 * chosen folder first writes it through the data source.
 */
#include "preferences/ftue/FTUEThirdView.h"

#include "library/GlimmoraDataSource.h"
#include "platform/screencapture/ScreenshotLocation.h"

namespace glimmora::ftue {

QString FTUEThirdView::saveLocationText() {
    // Only the desktop's own screenshot tool says where screenshots really go; a folder
    // Glimmora picked or was told is only where it looks.
    const screencapture::ScreenshotLocation place = GlimmoraDataSource::systemScreenshotPlace();
    const QString path = displayPath(place.path);
    if (place.isKnownSaveLocation()) return QStringLiteral("Your screenshots are saved to %1").arg(path);
    return QStringLiteral("Glimmora looks for new screenshots in %1").arg(path);
}

FTUEThirdView::FTUEThirdView(GlimmoraDataSource& dataSource, PanelFactory panels, QWidget* parent)
    : FTUESetupPage(dataSource, std::move(panels), QStringLiteral("Where do you want Glimmora to save screenshots?"),
                    saveLocationText(), QStringLiteral("Keep default"), QStringLiteral("Choose a custom folder"),
                    parent),
      nextKeyEquivalent(makeInvisibleButton(this)) {
    connect(nextKeyEquivalent, &QPushButton::clicked, this, [this] { nextClicked(); });
    // By now nextKeyEquivalent exists and virtual calls reach this class, neither of which holds
    // while the base constructor runs.
    updateButtons();
}

void FTUEThirdView::skipClicked() { advance(); }

void FTUEThirdView::nextClicked() {
    if (!location_) return;
    // Stored before advancing, so the next page already finds the new location.
    dataSource.setSystemScreenshotLocation(*location_);
    advance();
}

}  // namespace glimmora::ftue
