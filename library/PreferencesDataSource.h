#pragma once
// The application's own preference values over its standard user defaults. Every key,
// type and default of the application's preferences is fixed here:
//
//   "shouldShowFTUE"           boolean  true        the walkthrough is due
//   "shouldPopupNotification"  boolean  true        hint pop-ups may appear
//   "window_style"             text     "expanded"  "expanded" or "minimal"
//   "show_in_dock"             boolean  false       taskbar entry besides the status icon
//   "index_speed"              text     "standard"  "standard" or "fast"
//   "number_of_columns"        integer  3           grid columns (not clamped here)
//
// A stored value of another type than the one listed reads as the default. Used on the
// main thread.
#include <cstdint>
#include <memory>
#include <string>

#include "GlimmoraCore/IndexSpeed.h"
#include "library/UserDefault.h"
#include "library/WindowStyle.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dock/DockPolicy.h"
#include "platform/reactive/CurrentValueSubject.h"

namespace glimmora {

class PreferencesDataSource {
public:
    // Reads the stored values, applies the Dock policy (and activates the application),
    // then takes "window_style" and writes it back when it is one of the two styles.
    // dockPolicy may be null: the policy is then not applied anywhere.
    explicit PreferencesDataSource(std::shared_ptr<defaults::UserDefaults> store = defaults::UserDefaults::standard(),
                                   std::shared_ptr<dock::DockPolicy> dockPolicy = nullptr);
    PreferencesDataSource(const PreferencesDataSource&) = delete;
    PreferencesDataSource& operator=(const PreferencesDataSource&) = delete;

    // The search window's style. Subscribe to it and read it; change it only through
    // setWindowStyle, which also stores it.
    reactive::Published<WindowStyle> windowStyle{WindowStyle::expanded};
    // Publishes style first, then stores its raw value under "window_style" (so a
    // subscriber still reads the previous text during the delivery). Also a repeat.
    void setWindowStyle(WindowStyle style);

    // The grid's number of columns: what "number_of_columns" last held (else 3). Change it
    // only through setRawNumberOfColumns.
    reactive::Published<int> numberOfColumns{3};
    // Stores n under "number_of_columns" without clamping, reads it back and publishes
    // that (also when it did not change).
    void setRawNumberOfColumns(std::int64_t n);
    // The stored "number_of_columns" integer, else 3.
    std::int64_t rawNumberOfColumns() const;

    bool showInDock() const;
    // Stores the flag, then applies the Dock policy.
    void setShowInDock(bool show);

    // fast exactly when "index_speed" holds the text "fast"; standard otherwise.
    IndexSpeed indexSpeed() const;
    void setIndexSpeed(IndexSpeed speed);

    bool shouldShowFTUE() const;
    void setShouldShowFTUE(bool show);
    bool shouldPopupNotification() const;
    void setShouldPopupNotification(bool popup);

    // The stored "window_style" text, else "expanded".
    std::string persistantWindowStyle() const;
    // The stored "index_speed" text, else "standard".
    std::string persistantIndexSpeed() const;

    // Taskbar entry exactly when "show_in_dock" is true, then brings the application to
    // the front.
    void applyDockPolicy();

private:
    std::shared_ptr<defaults::UserDefaults> defaults_;
    std::shared_ptr<dock::DockPolicy> dockPolicy_;
    UserDefault<bool> shouldShowFTUE_;
    UserDefault<bool> shouldPopupNotification_;
    UserDefault<std::string> persistantWindowStyle_;
    UserDefault<bool> showInDock_;
    UserDefault<std::string> persistantIndexSpeed_;
    UserDefault<std::int64_t> rawNumberOfColumns_;
};

}  // namespace glimmora
