/*
 * Keeps preferences in the user defaults and publishes the two that views follow live, the window
 * style and the column count. The typed accessors all share one store, and the remaining values
 * are read from it on request. Construction publishes the stored column count, applies the taskbar
 * policy and then restores the window style.
 */
#include "library/PreferencesDataSource.h"

#include <limits>
#include <utility>

namespace glimmora {

namespace {

constexpr std::int64_t kDefaultNumberOfColumns = 3;

// The published column count is an int; a stored integer beyond its range saturates
// rather than wrapping round to a different number.
int toColumnCount(std::int64_t stored) {
    // With a 32-bit int, a stored 3000000000 is published as 2147483647, while the stored value
    // itself stays as it was.
    if (stored > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (stored < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(stored);
}

}  // namespace

PreferencesDataSource::PreferencesDataSource(std::shared_ptr<defaults::UserDefaults> store,
                                             std::shared_ptr<dock::DockPolicy> dockPolicy)
    : defaults_(store ? std::move(store) : defaults::UserDefaults::standard()),
      dockPolicy_(std::move(dockPolicy)),
      shouldShowFTUE_{defaults_, "shouldShowFTUE", true},
      shouldPopupNotification_{defaults_, "shouldPopupNotification", true},
      persistantWindowStyle_{defaults_, "window_style", std::string(rawValue(WindowStyle::expanded))},
      showInDock_{defaults_, "show_in_dock", false},
      persistantIndexSpeed_{defaults_, "index_speed", std::string(rawValue(IndexSpeed::standard))},
      rawNumberOfColumns_{defaults_, "number_of_columns", kDefaultNumberOfColumns} {
    numberOfColumns.send(toColumnCount(rawNumberOfColumns_.get()));
    applyDockPolicy();
    // An unrecognised text is left in the store untouched, and the published style keeps its
    // initial expanded.
    if (std::optional<WindowStyle> style = windowStyleFromRawValue(persistantWindowStyle_.get())) {
        setWindowStyle(*style);
    }
}

void PreferencesDataSource::setWindowStyle(WindowStyle style) {
    windowStyle.send(style);
    persistantWindowStyle_.set(std::string(rawValue(style)));
}

void PreferencesDataSource::setRawNumberOfColumns(std::int64_t n) {
    rawNumberOfColumns_.set(n);
    // Publishes what the store now returns rather than n, so subscribers and rawNumberOfColumns()
    // start from the same value.
    numberOfColumns.send(toColumnCount(rawNumberOfColumns_.get()));
}

std::int64_t PreferencesDataSource::rawNumberOfColumns() const { return rawNumberOfColumns_.get(); }

bool PreferencesDataSource::showInDock() const { return showInDock_.get(); }

void PreferencesDataSource::setShowInDock(bool show) {
    // Stored first, because applyDockPolicy reads the flag back from the store.
    showInDock_.set(show);
    applyDockPolicy();
}

IndexSpeed PreferencesDataSource::indexSpeed() const {
    // An unknown text counts as standard here, although persistantIndexSpeed() still returns it
    // unchanged.
    return persistantIndexSpeed_.get() == rawValue(IndexSpeed::fast) ? IndexSpeed::fast : IndexSpeed::standard;
}

void PreferencesDataSource::setIndexSpeed(IndexSpeed speed) { persistantIndexSpeed_.set(std::string(rawValue(speed))); }

bool PreferencesDataSource::shouldShowFTUE() const { return shouldShowFTUE_.get(); }
void PreferencesDataSource::setShouldShowFTUE(bool show) { shouldShowFTUE_.set(show); }

bool PreferencesDataSource::shouldPopupNotification() const { return shouldPopupNotification_.get(); }
void PreferencesDataSource::setShouldPopupNotification(bool popup) { shouldPopupNotification_.set(popup); }

std::string PreferencesDataSource::persistantWindowStyle() const { return persistantWindowStyle_.get(); }
std::string PreferencesDataSource::persistantIndexSpeed() const { return persistantIndexSpeed_.get(); }

void PreferencesDataSource::applyDockPolicy() {
    // Without a policy the flag is still stored; it just has no effect on the taskbar.
    if (!dockPolicy_) return;
    dockPolicy_->setShowsInTaskbar(showInDock_.get());
    dockPolicy_->activate();
}

}  // namespace glimmora
