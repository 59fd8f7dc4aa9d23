#pragma once
// The settings menu behind the search window's settings button (and the tray icon's right
// click): "Preferences...", "Help", "Folders", "Share", "About", "Quit". Built afresh every
// time it is shown, so "Folders" always shows the folders and the selection of that moment.
// Main thread only.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPoint>
#include <QPointer>
#include <QMenu>

#include "library/Directory.h"

namespace glimmora {

class GlimmoraDataSource;
class PromotionShareServices;

// One item of the "Folders" submenu.
struct FolderMenuEntry {
    std::string title;
    Directory directory;
    bool checked = false;
};

// The "Folders" submenu's items, in the folders' order: titled by the last component of the
// folder's path, percent-decoded strictly; a folder whose name does not decode gets no item.
// The selected folder (by its position in the whole list) is checked.
std::vector<FolderMenuEntry> folderMenuEntries(const std::vector<Directory>& directories,
                                               std::optional<std::size_t> selectedIndex);

class SettingsMenu final {
public:
    // What the items do. Empty ones: "Preferences..." and "Help" do nothing, "About" shows
    // the About box, "Quit" quits the event loop, "Debug" opens a debug window.
    struct Actions {
        std::function<void()> openPreferences;
        std::function<void()> openHelp;
        std::function<void()> openAbout;
        std::function<void()> quitApp;
        std::function<void()> openDebug;
    };

    // shareServices: where "Share" gets its entries; null makes one of its own. Shared so
    // that every menu of the process reuses one lookup.
    SettingsMenu(std::shared_ptr<GlimmoraDataSource> model, Actions actions,
                 std::shared_ptr<PromotionShareServices> shareServices = nullptr);
    // Closes a menu it popped up that is still open.
    ~SettingsMenu();
    SettingsMenu(const SettingsMenu&) = delete;
    SettingsMenu& operator=(const SettingsMenu&) = delete;

    // A new menu. "Share" starts disabled and without a submenu; its entries arrive later on
    // the main queue (also while the menu is open). withDebugItem appends "Debug..." after a
    // separator (the menu opened with Shift held).
    std::unique_ptr<QMenu> makeSettingsMenu(bool withDebugItem = false);
    std::unique_ptr<QMenu> makeFoldersMenu();

    // Builds a new menu and pops it up at globalPosition without blocking; the menu deletes
    // itself once closed. Holding Shift adds "Debug...". Returns the menu shown.
    QMenu* popUp(const QPoint& globalPosition);

    // Told about every menu popUp shows (and its submenus), before it maps, so the caller
    // can count them as its own transient windows.
    std::function<void(QMenu* menu)> willShowMenu;

    // The menu popUp showed last, while it is open; null otherwise.
    QMenu* openMenu() const { return openMenu_; }

    // Item actions.
    void selectFolder(const Directory& directory);
    void openPreferences();
    void openHelp();
    void openAbout();
    void quitApp();
    void openDebug();

    // Item titles.
    static constexpr const char* kPreferences = "Preferences...";
    static constexpr const char* kHelp = "Help";
    static constexpr const char* kFolders = "Folders";
    static constexpr const char* kShare = "Share";
    static constexpr const char* kAbout = "About";
    static constexpr const char* kQuit = "Quit";
    static constexpr const char* kDebug = "Debug...";

private:
    std::shared_ptr<GlimmoraDataSource> model_;
    Actions actions_;
    std::shared_ptr<PromotionShareServices> shareServices_;
    QPointer<QMenu> openMenu_;
};

}  // namespace glimmora
