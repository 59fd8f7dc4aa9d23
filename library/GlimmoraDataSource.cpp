/*
 * Keeps the list of saved folders and the selected one, stores both in the user defaults, and
 * republishes the screenshots and progress of the selected folder's watcher. Construction checks
 * the stored settings, builds the helper data sources, then loads the folders or migrates them
 * from older keys. Changes to the list go through directories_ and are then written by
 * saveDirectories; changes of selection go through setSelectedDataSource, which stops the old
 * watcher before it binds the new one. Entries whose folder cannot be reached stay in
 * unavailableDirectories_ as raw JSON and are written back with each save.
 */
#include "library/GlimmoraDataSource.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "GlimmoraCore/IndexSpeed.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/encoding/Base64.h"
#include "library/FileImagesDataSource.h"
#include "platform/encoding/PercentEncoding.h"
#include "library/PreferencesDataSource.h"
#include "library/ShareServiceDataSource.h"
#include "platform/bookmarks/BookmarkService.h"
#include "platform/defaults/DefaultsValue.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/reporting/UsageReporter.h"
#include "platform/screencapture/ScreenshotLocation.h"
#include "platform/screencapture/ScreenshotToolFolder.h"
#include "platform/screencapture/ScreenshotToolSettings.h"

namespace glimmora {

namespace {

constexpr std::string_view kSavedDirectoriesKey = "SavedDirectoriesDataKey";
constexpr std::string_view kSavedDirectoryIndexKey = "SavedDirectoryIndexKey";
// The three older keys are read by migrateLegacyDirectories, when the current key holds no data,
// and are not written here.
constexpr std::string_view kLegacyBookmarksKey = "bookmarks";
constexpr std::string_view kLegacyPathsKey = "paths";
constexpr std::string_view kLegacySelectedKey = "selectedDirectory";

constexpr const char* kSelectPrompt = "Select";
constexpr const char* kSelectMessage = "Select the folder you want Glimmora to load images from";
constexpr const char* kChoosePrompt = "Choose";

constexpr const char* kSettingsSetAsideNotice =
    "Glimmora's settings file was damaged, so it was set aside and a copy of it was kept beside the new one. "
    "Saved folders and settings that were lost with it can be set again in the preferences.";

// One folder has one spelling: "/x/./F", "/x//F", "/x/F/../F" and "/x/F/" are all "/x/F".
// Lexical only (no links are followed), and the same on percent-encoded text, whose
// escapes never stand for "/" or ".".
std::string normalFolderText(std::string_view text) {
    if (text.empty()) return std::string();
    // lexically_normal keeps a trailing slash, so "/x/F/.." becomes "/x/" and the loop below trims
    // it to "/x". The size test in the loop keeps the root "/" from becoming empty.
    std::string normal = std::filesystem::path(std::string(text)).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

// A saved element that names a folder by a well-formed bookmark of ours which does not
// resolve right now: a folder on a disk that is away, not a damaged entry. Anything else
// (garbage, another program's bookmark) can never come back and is dropped.
bool isUnavailableFolder(const nlohmann::json& element, const bookmarks::BookmarkService& service) {
    if (!element.is_object()) return false;
    const auto member = element.find("bookmark");
    if (member == element.end() || !member->is_string()) return false;
    const auto bytes = base64::decode(member->get_ref<const std::string&>());
    // The order matters: the bytes must have decoded before they are dereferenced. A bookmark that
    // does resolve gives false as well, since its folder is not away.
    return bytes && service.isWellFormed(*bytes) && !service.resolveBookmark(*bytes);
}

// The path saved beside the bookmark, still percent-encoded. Absent when the member is missing or
// is not a string, which callers treat as an entry without a known name rather than as an error.
std::optional<std::string> savedPathText(const nlohmann::json& element) {
    const auto member = element.find("path");
    if (member == element.end() || !member->is_string()) return std::nullopt;
    return member->get<std::string>();
}

}  // namespace

// Instances have to be owned by a shared_ptr, because the panel callbacks use weak_from_this().
// The tag lets make_shared reach the constructor while steering other code to this function.
std::shared_ptr<GlimmoraDataSource> GlimmoraDataSource::create(Collaborators collaborators) {
    return std::make_shared<GlimmoraDataSource>(PrivateTag{}, std::move(collaborators));
}

// Defaults, tool settings and tool folder fall back to the process-wide ones when the caller gives
// none. folderPanels_ and directoryOptions_ may stay empty; makePanel and makeDataSource deal with
// that when they are called.
GlimmoraDataSource::GlimmoraDataSource(PrivateTag, Collaborators collaborators)
    : defaults_(collaborators.defaults ? std::move(collaborators.defaults) : defaults::UserDefaults::standard()),
      screenshotToolSettings_(collaborators.screenshotToolSettings
                                  ? std::move(collaborators.screenshotToolSettings)
                                  : screencapture::ScreenshotToolSettings::shared()),
      screenshotToolFolder_(collaborators.screenshotToolFolder ? std::move(collaborators.screenshotToolFolder)
                                                               : screencapture::ScreenshotToolFolder::shared()),
      folderPanels_(std::move(collaborators.folderPanels)),
      directoryOptions_(std::move(collaborators.directoryOptions)),
      progress_(std::make_shared<reactive::Published<Progress>>(Progress{0.0, true})) {
    // The order of the body counts. The check runs before PreferencesDataSource is made, so that a
    // damaged file is copied before first values are written. loadDirectories comes last because
    // it may start a watcher, which needs the preferences for its speed and the image source for
    // its callback.
    checkStoredSettings();
    imagesDataSource_ = std::make_unique<FileImagesDataSource>(std::move(collaborators.thumbnailGenerator));
    shareServiceDataSource_ = collaborators.shareProvider
                                  ? std::make_unique<ShareServiceDataSource>(std::move(collaborators.shareProvider))
                                  : std::make_unique<ShareServiceDataSource>();
    preferencesDataSource_ = std::make_unique<PreferencesDataSource>(defaults_, std::move(collaborators.dockPolicy));
    // An empty list, not an absent one: with no folder to watch, loadDirectories binds nothing and
    // this value stands. With a folder, bindSelectedDataSource replaces it by absent until a
    // listing arrives.
    screenshots_.send(std::vector<NewScreenShot>{});
    loadDirectories();
}

// The screenshots callback captures this, so its subscription has to be cancelled before the
// members go away.
GlimmoraDataSource::~GlimmoraDataSource() { stopSelectedDataSource(); }

// MARK: - Saved folders

void GlimmoraDataSource::noteSettingsSetAside(std::string_view reason, bool kept) {
    // The notice waits in settingsNotice_ until takeSettingsNotice collects it. Two problems found
    // in one launch make two reports but leave one notice, as the text is the same.
    reporting::Reporting::record("settings_set_aside", {{"reason", std::string(reason)}, {"kept", kept}});
    settingsNotice_ = kSettingsSetAsideNotice;
}

void GlimmoraDataSource::checkStoredSettings() {
    // Covers a settings file that was already set aside when the defaults were opened. An empty
    // movedTo is reported as not kept.
    if (const auto aside = defaults_->setAsideAtOpen()) {
        using Reason = defaults::UserDefaults::SetAside::Reason;
        noteSettingsSetAside(aside->reason == Reason::damaged    ? "damaged"
                             : aside->reason == Reason::notAFile ? "not_a_file"
                                                                 : "unreadable",
                             !aside->movedTo.empty());
    }
    // Two kinds of damage are told apart: a value that is not data at all, and data that does not
    // parse to a JSON array. A key that is missing altogether, as on a first launch, is neither,
    // and the function returns without a notice. Parsing is told not to throw; bad text gives a
    // discarded value, for which is_array() is false.
    const auto data = defaults_->dataForKey(kSavedDirectoriesKey);
    const bool wrongType = !data && defaults_->objectForKey(kSavedDirectoriesKey).has_value();
    const bool notAList = data && !nlohmann::json::parse(*data, nullptr, false).is_array();
    if (!wrongType && !notAList) return;
    // What replaces the saved folders must not be the only thing left of them: the copy
    // is taken before anything (the preferences' first values included) is written.
    const bool kept = defaults_->keepCopy().has_value();
    noteSettingsSetAside(wrongType ? "saved_folders_wrong_type" : "saved_folders_damaged", kept);
    // Replaced now that it is kept, so the next launch neither tells nor copies again.
    if (notAList && kept) defaults_->setData(kSavedDirectoriesKey, "[]");
}

void GlimmoraDataSource::loadDirectories() {
    const auto data = defaults_->dataForKey(kSavedDirectoriesKey);
    if (!data) {
        migrateLegacyDirectories();
        return;
    }

    const auto& service = bookmarks::BookmarkService::shared();
    std::vector<Directory> list;
    const nlohmann::json stored = nlohmann::json::parse(*data, nullptr, /*allow_exceptions=*/false);
    // Text that does not parse is not an array either, so it ends as an empty list instead of an
    // exception.
    if (stored.is_array()) {
        for (const auto& element : stored) {
            // Each element is decoded on its own, so one that gives no directory leaves base empty
            // and the others are still read.
            auto decoded = OptionalContainer<Directory>::decode(
                element, [&](const nlohmann::json& e) { return Directory::fromJson(e, service); });
            if (decoded.base) {
                // An earlier version saved one folder under several spellings.
                const std::string normal = normalFolderText(decoded.base->path);
                // The first spelling wins: with "/x/F" and then "/x/./F" stored, the second is
                // dropped.
                const bool known = std::any_of(list.begin(), list.end(), [&](const Directory& d) {
                    return normalFolderText(d.path) == normal;
                });
                if (!known) list.push_back(std::move(*decoded.base));
            } else if (isUnavailableFolder(element, service)) {
                unavailableDirectories_.push_back(element);
            }
        }
    }
    directories_.send(list);

    // Nothing is written while loading: a corrected index is stored with the next save.
    const std::int64_t storedIndex = defaults_->integerForKey(kSavedDirectoryIndexKey);
    if (list.empty()) {
        selectedDirectoryIndex_ = std::nullopt;
        return;
    }
    // The sign is tested before the cast, since -1 as an unsigned number would be huge. A stored
    // index of 3 with two folders falls back to 0, the first folder.
    const std::size_t index =
        (storedIndex < 0 || static_cast<std::uint64_t>(storedIndex) >= list.size()) ? 0
                                                                                     : static_cast<std::size_t>(storedIndex);
    selectedDirectoryIndex_ = index;
    setSelectedDataSource(makeDataSource(list[index]));
}

// Builds the folder list from two parallel arrays, where bookmark i belongs to path i, and from
// the path text of the selected folder. The result is saved under the current keys, an empty list
// included, so once that is stored the next launch does not migrate again.
void GlimmoraDataSource::migrateLegacyDirectories() {
    std::vector<std::string> bookmarkList;
    if (const auto array = defaults_->arrayForKey(kLegacyBookmarksKey)) {
        for (const auto& value : *array) {
            const std::string* bytes = value.asData();
            if (!bytes) {
                // One element of the wrong type empties the whole list. Skipping just that element
                // would shift the later ones and pair bookmarks with the wrong paths.
                bookmarkList.clear();
                break;
            }
            bookmarkList.push_back(*bytes);
        }
    }
    std::vector<std::string> pathList;
    if (const auto array = defaults_->arrayForKey(kLegacyPathsKey)) {
        for (const auto& value : *array) {
            const std::string* text = value.asText();
            if (!text) {
                pathList.clear();
                break;
            }
            pathList.push_back(*text);
        }
    }
    const auto selected = defaults_->stringForKey(kLegacySelectedKey);

    const auto& service = bookmarks::BookmarkService::shared();
    std::vector<Directory> list;
    selectedDirectoryIndex_ = std::nullopt;
    // Stops at the shorter array, so if either is empty nothing is migrated.
    for (std::size_t i = 0; i < bookmarkList.size() && i < pathList.size(); ++i) {
        const auto resolved = service.resolveBookmark(bookmarkList[i]);
        if (!resolved) continue;
        // Taken before the push, so it is the position in the new list and not in the old arrays.
        // If bookmark 0 does not resolve and path 1 was selected, the index becomes 0.
        if (selected && *selected == pathList[i]) selectedDirectoryIndex_ = list.size();
        service.startAccessing(*resolved);
        // Directory paths are held percent-encoded, while the resolved path is plain;
        // addDirectory's look-up depends on the same form.
        list.push_back(Directory{percentEncodePath(*resolved), bookmarkList[i]});
    }
    directories_.send(list);

    if (!selectedDirectoryIndex_ && !list.empty()) selectedDirectoryIndex_ = 0;
    // The matched folder is watched just like a first one would be.
    if (selectedDirectoryIndex_) setSelectedDataSource(makeDataSource(list[*selectedDirectoryIndex_]));
    saveDirectories();
}

// Gives positions within unavailableDirectories_, leaving out entries whose folder is also in the
// live list. An entry without a path cannot be compared and is listed. Both the shown paths and
// the removal go through this function, so that they count alike.
std::vector<std::size_t> GlimmoraDataSource::listedUnavailableDirectories() const {
    std::vector<std::size_t> listed;
    for (std::size_t i = 0; i < unavailableDirectories_.size(); ++i) {
        const auto path = savedPathText(unavailableDirectories_[i]);
        if (path && directoryForURL(*path)) continue;
        listed.push_back(i);
    }
    return listed;
}

// Element n belongs to position n of removeUnavailableDirectories; an entry with no readable path
// keeps its place as an absent value, so later positions do not shift.
std::vector<std::optional<std::string>> GlimmoraDataSource::unavailableDirectoryPaths() const {
    std::vector<std::optional<std::string>> paths;
    for (std::size_t i : listedUnavailableDirectories()) paths.push_back(savedPathText(unavailableDirectories_[i]));
    return paths;
}

void GlimmoraDataSource::removeUnavailableDirectories(const std::set<std::size_t>& positions) {
    const auto listed = listedUnavailableDirectories();
    std::set<std::size_t> doomed;
    for (std::size_t position : positions) {
        // Translates a shown position into a stored one. With three entries, the second of them
        // live again, the listed ones are 0 and 2, so removing position 1 removes entry 2.
        // Positions past the end are ignored.
        if (position < listed.size()) doomed.insert(listed[position]);
    }
    if (doomed.empty()) return;
    std::vector<nlohmann::json> kept;
    for (std::size_t i = 0; i < unavailableDirectories_.size(); ++i) {
        // Moving out of the old vector is fine because it is replaced as a whole right after the
        // loop. Entries hidden from the list are not in doomed and therefore stay.
        if (!doomed.contains(i)) kept.push_back(std::move(unavailableDirectories_[i]));
    }
    unavailableDirectories_ = std::move(kept);
    saveDirectories();
}

// Writes live folders first and unreachable ones after them. The saved index counts live folders
// only, so entries at the end do not disturb it.
void GlimmoraDataSource::saveDirectories() {
    const auto list = directories_.value();
    nlohmann::json array = nlohmann::json::array();
    for (const auto& directory : list) array.push_back(directory.toJson());
    for (const auto& element : unavailableDirectories_) {
        // One that came back and was added again is saved once, as the live entry.
        const auto path = savedPathText(element);
        if (path && directoryForURL(*path)) continue;
        array.push_back(element);
    }
    try {
        defaults_->setData(kSavedDirectoriesKey, json::dump(array));
    } catch (...) {
        // The previous list stays; the index is still written below.
    }
    // Having no selection is stored as a missing key, not as a special number.
    if (selectedDirectoryIndex_) {
        defaults_->setInteger(kSavedDirectoryIndexKey, static_cast<std::int64_t>(*selectedDirectoryIndex_));
    } else {
        defaults_->removeObject(kSavedDirectoryIndexKey);
    }
}

// Expects percent-encoded text, as in Directory::path. Both sides are normalised, so "/x//F" finds
// a folder saved as "/x/F"; directoryForAbsoluteString below needs an exact match instead.
std::optional<Directory> GlimmoraDataSource::directoryForURL(std::string_view pathText) const {
    const std::string wanted = normalFolderText(pathText);
    for (const auto& directory : directories_.value()) {
        if (normalFolderText(directory.path) == wanted) return directory;
    }
    return std::nullopt;
}

// Hands the notice over once: the exchange clears it, so a second call gives nothing until another
// is noted.
std::optional<std::string> GlimmoraDataSource::takeSettingsNotice() { return std::exchange(settingsNotice_, std::nullopt); }

std::optional<Directory> GlimmoraDataSource::directoryForAbsoluteString(std::string_view text) const {
    for (const auto& directory : directories_.value()) {
        if (directory.path == text) return directory;
    }
    return std::nullopt;
}

// MARK: - Operations

std::optional<Directory> GlimmoraDataSource::addDirectory(std::string_view givenPath) {
    // Relative paths are refused, since their meaning would depend on the current directory.
    if (givenPath.empty() || givenPath.front() != '/') return std::nullopt;
    const std::string folderPath = normalFolderText(givenPath);
    // The plain path is encoded first to match the stored form. A folder that is already saved is
    // returned as it stands, without making a new Directory or saving.
    if (auto saved = directoryForURL(percentEncodePath(folderPath))) return saved;

    auto directory = Directory::make(folderPath);
    if (!directory) return std::nullopt;
    // The same folder spelled differently ("a/./b", "a//b") is still the same folder.
    if (auto saved = directoryForURL(directory->path)) return saved;

    auto list = directories_.value();
    // Appended at the end, so the selected index still points to the same folder. Adding does not
    // select the new folder; that takes a call of selectDirectory.
    list.push_back(*directory);
    directories_.send(std::move(list));
    saveDirectories();
    return directory;
}

// Looks the folder up by equality in the current list. An absent folder, or one that is not in the
// list, clears the selection and stops the watching. Every path ends in a save, which
// removeDirectories relies on.
void GlimmoraDataSource::selectDirectory(const std::optional<Directory>& directory) {
    if (directory) {
        const auto list = directories_.value();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i] == *directory) {
                selectedDirectoryIndex_ = i;
                // A new watcher is made even when this folder was already selected, so selecting
                // it again starts it afresh.
                setSelectedDataSource(makeDataSource(*directory));
                saveDirectories();
                return;
            }
        }
    }
    selectedDirectoryIndex_ = std::nullopt;
    setSelectedDataSource(nullptr);
    saveDirectories();
}

void GlimmoraDataSource::removeDirectories(const std::set<std::size_t>& positions) {
    const auto list = directories_.value();
    std::optional<Directory> kept;
    // Remembers the selected folder by value if it survives, because its position may change. With
    // A, B and C saved and C selected, removing position 0 leaves B and C, and selectDirectory
    // finds C again at 1.
    if (selectedDirectoryIndex_ && !positions.contains(*selectedDirectoryIndex_) &&
        *selectedDirectoryIndex_ < list.size()) {
        kept = list[*selectedDirectoryIndex_];
    }
    std::vector<Directory> remaining;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!positions.contains(i)) remaining.push_back(list[i]);
    }
    // If the selected folder was removed, or none was selected, the first one left takes over.
    // With none left, kept stays absent and the selection is cleared.
    if (!kept && !remaining.empty()) kept = remaining.front();
    // The shorter list has to be in place before selectDirectory searches it for the new index;
    // that call also does the saving.
    directories_.send(std::move(remaining));
    selectDirectory(kept);
}

// MARK: - Watching the selected folder

std::shared_ptr<DirectoryDataSource> GlimmoraDataSource::makeDataSource(const Directory& directory) const {
    // The speed is read when the watcher is made and passed in as a plain flag, so a watcher that
    // already exists is not altered from here.
    const bool fast = preferencesDataSource_->indexSpeed() == IndexSpeed::fast;
    if (directoryOptions_) return DirectoryDataSource::create(directory, fast, *directoryOptions_);
    return DirectoryDataSource::create(directory, fast);
}

// The old source is stopped while selectedDataSource_ still points to it; after the assignment
// stopSelectedDataSource could no longer reach it. A null source is allowed and means that no
// folder is watched.
void GlimmoraDataSource::setSelectedDataSource(std::shared_ptr<DirectoryDataSource> dataSource) {
    stopSelectedDataSource();
    selectedDataSource_ = std::move(dataSource);
    bindSelectedDataSource();
}

void GlimmoraDataSource::stopSelectedDataSource() {
    // Both subscriptions are cancelled before stop(), so nothing the old watcher sends while
    // stopping reaches screenshots_ or progress_.
    subscriber_.cancel();
    subscriber_ = reactive::Cancellable();
    // The old indexer must not move progress once another folder (or none) is shown.
    progressHolder_.cancel();
    progressHolder_ = reactive::Cancellable();
    if (selectedDataSource_) selectedDataSource_->stop();
}

void GlimmoraDataSource::bindSelectedDataSource() {
    // Absent means that no listing is known yet, which differs from an empty folder. It also
    // clears the previous folder's screenshots at once.
    screenshots_.send(std::nullopt);
    if (!selectedDataSource_) {
        // Nothing is indexing, so nothing may look as if it were.
        progress_->send(Progress{1.0, true});
        return;
    }
    selectedDataSource_->startWatching();
    subscriber_ = selectedDataSource_->screenshots().sink([this](const ScreenshotList& list) {
        // Thumbnails of files that are gone or changed are never shown again.
        if (list) imagesDataSource_->keepOnly(*list);
        // Sent after the cache has been pruned, so subscribers that react to the list do not find
        // outdated thumbnails. An absent list prunes nothing, whereas an empty one forgets all of
        // them.
        screenshots_.send(list);
    });
    std::weak_ptr<reactive::Published<Progress>> progress = progress_;
    // Captures progress_ weakly and not this, so a value that arrives when the object is gone is
    // dropped.
    progressHolder_ = selectedDataSource_->progress().sink([progress](const Progress& value) {
        if (auto target = progress.lock()) target->send(value);
    });
}

// MARK: - Folder panels

std::shared_ptr<panels::FolderPanel> GlimmoraDataSource::makePanel() const {
    // The factory may be missing or may return null; in both cases the default panel is used.
    if (folderPanels_) {
        if (auto panel = folderPanels_()) return panel;
    }
    return panels::makeDefaultFolderPanel();
}

void GlimmoraDataSource::askForDirectory(std::function<void(std::optional<Directory>)> completion) {
    // One panel at a time: while it is open, a further request brings it to the front, and the
    // completion of that request is not kept.
    if (savedPanel_) {
        savedPanel_->bringToFront();
        return;
    }
    savedPanel_ = makePanel();
    panels::PanelOptions options;
    options.prompt = kSelectPrompt;
    options.message = kSelectMessage;
    options.canCreateDirectories = false;
    std::weak_ptr<GlimmoraDataSource> weak = weak_from_this();
    // Holding the panel only through savedPanel_: dropping it here is allowed by the
    // panel's contract.
    savedPanel_->chooseFolder(options, [weak, completion = std::move(completion)](std::optional<std::string> path) {
        auto self = weak.lock();
        // Cleared before the completion runs, so the completion may itself ask for a folder and
        // get a new panel.
        if (self) self->savedPanel_.reset();
        std::optional<Directory> added;
        if (path && self) added = self->addDirectory(*path);
        // Called without a folder too: when no path was chosen, when addDirectory refused it, or
        // when the data source is gone.
        if (completion) completion(std::move(added));
    });
}

void GlimmoraDataSource::chooseFolder(panels::FolderPanel& panel, std::function<void(std::string folderPath)> completion) {
    panels::PanelOptions options;
    options.prompt = kChoosePrompt;
    panel.chooseFolder(options, [completion = std::move(completion)](std::optional<std::string> path) {
        // Without a path the completion is not called at all, unlike in askForDirectory.
        if (!path) return;
        // Put on the main queue rather than called directly, so the completion runs after the
        // panel's callback has returned.
        dispatch::MainQueue::async([completion, path = std::move(*path)] { completion(path); });
    });
}

void GlimmoraDataSource::chooseScreenshotLocation(std::function<void()> completion) {
    auto panel = makePanel();
    std::weak_ptr<GlimmoraDataSource> weak = weak_from_this();
    chooseFolder(*panel, [weak, completion = std::move(completion)](std::string folderPath) {
        // The location is written before the completion runs. If the data source is gone nothing
        // is written, but the completion is still called.
        if (auto self = weak.lock()) self->setSystemScreenshotLocation(folderPath);
        if (completion) completion();
    });
}

// MARK: - The screenshot tool's settings

void GlimmoraDataSource::setSystemScreenshotLocation(const std::string& path) {
    // Desktop screenshot tools read their folder when they take a shot; there is no
    // running server to restart for the new place to take effect.
    screencapture::writeScreenshotLocation(*screenshotToolSettings_, screenshotToolFolder_.get(), path);
}

std::string GlimmoraDataSource::systemScreenshotLocation() { return systemScreenshotPlace().path; }

screencapture::ScreenshotLocation GlimmoraDataSource::systemScreenshotPlace() {
    // Asked anew on each call, as nothing is remembered here; systemScreenshotLocation takes just
    // the path from the answer.
    return screencapture::currentScreenshotLocation();
}

bool GlimmoraDataSource::systemShowsThumbnail() {
    const auto value = screencapture::ScreenshotToolSettings::shared()->value(screencapture::kShowThumbnailKey);
    // A missing value and one that does not read as a boolean both count as true, so the thumbnail
    // is reported as off only for a stored value that reads as false.
    if (value) {
        if (const auto flag = value->asBool()) return *flag;
    }
    return true;
}

}  // namespace glimmora
