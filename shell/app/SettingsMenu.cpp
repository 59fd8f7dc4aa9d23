/*
 * Builds the settings menu with its folder and share submenus and routes each chosen item to a
 * caller's action or a built-in fallback. popUp builds a fresh menu through makeSettingsMenu,
 * announces it and its submenus through willShowMenu, and only then shows it. The share entries
 * come from a lookup whose callback fills the menu if it still exists. Item handlers hold a
 * pointer to the SettingsMenu, so a menu must not be used after the object that built it is gone.
 */
#include "shell/app/SettingsMenu.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QString>

#include "library/GlimmoraDataSource.h"
#include "platform/encoding/PercentEncoding.h"
#include "platform/defaults/UserDefaults.h"
#include "shell/app/AboutBox.h"
#include "shell/app/DebugWindow.h"
#include "shell/app/PromotionShareServices.h"

namespace glimmora {
namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// The last component of a path in URL text, a trailing "/" aside ("/" itself stays "/").
std::string_view lastPathComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    // Without this, "/" would be cut after its only slash and give an empty name. "/home/a%20b/"
    // gives "a%20b", still encoded.
    if (path == "/") return path;
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A name starting with "/" is loaded as an image file, any other is looked up in the icon theme.
// An empty name gives a null icon, so the item shows its title alone.
QIcon serviceIcon(const std::string& name) {
    if (name.empty()) return {};
    if (name.front() == '/') return QIcon(qs(name));
    return QIcon::fromTheme(qs(name));
}

}  // namespace

std::vector<FolderMenuEntry> folderMenuEntries(const std::vector<Directory>& directories,
                                               std::optional<std::size_t> selectedIndex) {
    std::vector<FolderMenuEntry> entries;
    for (std::size_t i = 0; i < directories.size(); ++i) {
        // Decoded once, strictly: an invalid escape leaves the folder out rather than show a
        // name that is not the folder's.
        std::optional<std::string> name = percentDecode(lastPathComponent(directories[i].path));
        if (!name) continue;
        // The index counts skipped folders too. With three folders of which the second does not
        // decode, a selected index of 2 checks the second entry, which is the third folder.
        entries.push_back({std::move(*name), directories[i], selectedIndex && *selectedIndex == i});
    }
    return entries;
}

// A null service is replaced here, so makeSettingsMenu can use shareServices_ without a check.
SettingsMenu::SettingsMenu(std::shared_ptr<GlimmoraDataSource> model, Actions actions,
                           std::shared_ptr<PromotionShareServices> shareServices)
    : model_(std::move(model)),
      actions_(std::move(actions)),
      shareServices_(shareServices ? std::move(shareServices) : std::make_shared<PromotionShareServices>()) {}

// The open menu's handlers point to this object, so it has to go first. Deleting null is harmless
// when no menu is open.
SettingsMenu::~SettingsMenu() { delete openMenu_.data(); }

std::unique_ptr<QMenu> SettingsMenu::makeFoldersMenu() {
    auto menu = std::make_unique<QMenu>(QString::fromLatin1(kFolders));
    for (FolderMenuEntry& entry : folderMenuEntries(model_->directories().value(), model_->selectedDirectoryIndex())) {
        QAction* item = menu->addAction(qs(entry.title));
        item->setCheckable(true);
        item->setChecked(entry.checked);
        // The handler owns its copy of the directory, because the entries are gone once this
        // function returns.
        QObject::connect(item, &QAction::triggered, item,
                         [this, directory = std::move(entry.directory)] { selectFolder(directory); });
    }
    return menu;
}

std::unique_ptr<QMenu> SettingsMenu::makeSettingsMenu(bool withDebugItem) {
    auto menu = std::make_unique<QMenu>();
    QMenu* raw = menu.get();
    QObject::connect(raw->addAction(QString::fromLatin1(kPreferences)), &QAction::triggered, raw,
                     [this] { openPreferences(); });
    QObject::connect(raw->addAction(QString::fromLatin1(kHelp)), &QAction::triggered, raw, [this] { openHelp(); });
    raw->addSeparator();

    QMenu* folders = makeFoldersMenu().release();
    // The window flags are passed along because setParent with a parent alone would clear them and
    // turn the menu into an embedded child widget.
    folders->setParent(raw, folders->windowFlags());  // owned by the menu
    raw->addMenu(folders);

    QAction* share = raw->addAction(QString::fromLatin1(kShare));
    // Stays disabled until the lookup delivers, so there is no empty submenu to open.
    share->setEnabled(false);
    raw->addSeparator();
    QObject::connect(raw->addAction(QString::fromLatin1(kAbout)), &QAction::triggered, raw, [this] { openAbout(); });
    QObject::connect(raw->addAction(QString::fromLatin1(kQuit)), &QAction::triggered, raw, [this] { quitApp(); });
    if (withDebugItem) {
        raw->addSeparator();
        QObject::connect(raw->addAction(QString::fromLatin1(kDebug)), &QAction::triggered, raw,
                         [this] { openDebug(); });
    }

    // A lookup that ends after the menu went fills nothing.
    shareServices_->loadShareServices([share = QPointer<QAction>(share), raw = QPointer<QMenu>(raw),
                                       notify = willShowMenu](const PromotionShareServices::Services& services) {
        // Both pointers become null when the menu is destroyed, which makes a late answer
        // harmless.
        if (!share || !raw) return;
        auto* submenu = new QMenu(QString::fromLatin1(kShare), raw);  // owned by the menu
        for (const sharing::TextSharingService& service : services) {
            QAction* item = submenu->addAction(serviceIcon(service.iconName), qs(service.title));
            QObject::connect(item, &QAction::triggered, item,
                             [service] { service.perform(PromotionShareServices::promotionalText()); });
        }
        // This is the copy of willShowMenu taken when the menu was built, so setting the callback
        // later has no effect on this menu. The submenu is announced before it is attached, and so
        // before it can be opened.
        if (notify) notify(submenu);
        share->setMenu(submenu);
        share->setEnabled(true);
    });
    return menu;
}

QMenu* SettingsMenu::popUp(const QPoint& globalPosition) {
    // At most one popped-up menu exists at a time; a previous one still open is destroyed with its
    // submenus.
    delete openMenu_.data();
    // Asks the window system for the keys held now. The state from the last event could be stale,
    // as a click on the tray icon need not follow any key event in this application.
    const bool withDebugItem = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
    QMenu* menu = makeSettingsMenu(withDebugItem).release();
    // The menu was released from its unique_ptr, so closing it is what frees it; openMenu_ then
    // turns null by itself.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    openMenu_ = menu;
    if (willShowMenu) {
        willShowMenu(menu);
        // Only submenus that exist already are found here, such as the folders; share entries
        // arriving later are announced by their own callback.
        for (QMenu* submenu : menu->findChildren<QMenu*>()) willShowMenu(submenu);
    }
    menu->popup(globalPosition);
    return menu;
}

void SettingsMenu::selectFolder(const Directory& directory) { model_->selectDirectory(directory); }

void SettingsMenu::openPreferences() {
    // Calling an empty std::function would throw, so an unset action is skipped.
    if (actions_.openPreferences) actions_.openPreferences();
}

void SettingsMenu::openHelp() {
    if (actions_.openHelp) actions_.openHelp();
}

void SettingsMenu::openAbout() {
    if (actions_.openAbout) {
        actions_.openAbout();
    } else {
        showAboutBox();
    }
}

void SettingsMenu::quitApp() {
    if (actions_.quitApp) {
        actions_.quitApp();
    } else {
        // Only asks the event loop to end; the code after exec() still runs.
        QCoreApplication::quit();
    }
}

// The debug window has no key and no ordinary menu item: it is for whoever holds Shift while
// opening the settings menu, which then ends in "Debug...". Its "Clear data" forgets every
// stored preference, the saved folders, the selection and the hint counter.
void SettingsMenu::openDebug() {
    if (actions_.openDebug) {
        actions_.openDebug();
        return;
    }
    // The clearing is handed over as a callback, so opening the debug window removes nothing by
    // itself.
    showDebugWindow([] { defaults::UserDefaults::standard()->removePersistentDomain(); });
}

}  // namespace glimmora
