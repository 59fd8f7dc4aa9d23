#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "library/Directory.h"
#include "library/DirectoryDataSource.h"
#include "library/NewScreenShot.h"
#include "platform/panels/FolderPanel.h"
#include "platform/reactive/Cancellable.h"
#include "platform/reactive/CurrentValueSubject.h"

namespace glimmora {

namespace defaults {
class UserDefaults;
}
namespace dock {
class DockPolicy;
}
namespace screencapture {
class ScreenshotToolFolder;
class ScreenshotToolSettings;
struct ScreenshotLocation;
}
namespace sharing {
class SharingServicesProvider;
}
namespace thumbnails {
class ThumbnailGenerator;
}

class FileImagesDataSource;
class PreferencesDataSource;
class ShareServiceDataSource;

// The application's one model: the folders the user granted (saved in the user defaults),
// which of them is selected, the selected folder's screenshots and indexing progress, the
// folder panels, and the screenshot tool's save location. It also holds, for the whole
// process, the thumbnail loader, the sharing-services cache and the preferences.
//
// Everything here runs on the main thread, except that progress is published on whichever
// thread the selected folder's indexer reports from.
class GlimmoraDataSource : public std::enable_shared_from_this<GlimmoraDataSource> {
public:
    // What the model works with. Every member left empty means the real one.
    struct Collaborators {
        // The application's defaults; empty: UserDefaults::standard().
        std::shared_ptr<defaults::UserDefaults> defaults;
        // The screenshot tool's settings that setSystemScreenshotLocation writes; empty:
        // ScreenshotToolSettings::shared() (which the type-level readers always use).
        std::shared_ptr<screencapture::ScreenshotToolSettings> screenshotToolSettings;
        // The desktop screenshot tool's own folder setting that setSystemScreenshotLocation
        // also writes; empty: ScreenshotToolFolder::shared().
        std::shared_ptr<screencapture::ScreenshotToolFolder> screenshotToolFolder;
        // Makes the panel of each request; empty: panels::makeDefaultFolderPanel.
        panels::FolderPanelFactory folderPanels;
        // Empty: the taskbar policy is not applied.
        std::shared_ptr<dock::DockPolicy> dockPolicy;
        // Empty: no thumbnails are generated (only cached ones are shown).
        std::shared_ptr<thumbnails::ThumbnailGenerator> thumbnailGenerator;
        // Empty: the desktop's own applications.
        std::shared_ptr<sharing::SharingServicesProvider> shareProvider;
        // How each watched folder indexes; empty: the real recognizer and taggers.
        std::optional<DirectoryDataSource::Options> directoryOptions;
    };

    using ScreenshotList = DirectoryDataSource::ScreenshotList;
    using Progress = DirectoryDataSource::Progress;

    // Restores the saved folders (taking over the earlier format on the first run) and
    // starts watching the saved selection.
    static std::shared_ptr<GlimmoraDataSource> create(Collaborators collaborators = {});
    ~GlimmoraDataSource();
    GlimmoraDataSource(const GlimmoraDataSource&) = delete;
    GlimmoraDataSource& operator=(const GlimmoraDataSource&) = delete;

    // Adds the folder at folderPath (an absolute local path) and saves the list. Returns
    // the saved folder with the same path when there is one (spelled in any way that
    // names it lexically: "a/./b", "a//b", "a/c/../b", a trailing "/"), else the new
    // entry, saved with the path normalised; absent when the path is not absolute or no
    // bookmark can be made. Never selects.
    std::optional<Directory> addDirectory(std::string_view folderPath);
    // Selects the first saved folder equal to directory (path and bookmark bytes) and
    // watches it afresh, also when it was selected already; absent or a folder not in the
    // list selects nothing. Saves.
    void selectDirectory(const std::optional<Directory>& directory);
    // Removes the folders at these positions, then renews the selection: the selected
    // folder if it stays, else the first left, else none.
    void removeDirectories(const std::set<std::size_t>& positions);

    // The "Select" panel for adding a folder; completion gets the added (or already saved)
    // folder, or absent. While that panel is open a second call brings it forward and its
    // completion is never called.
    void askForDirectory(std::function<void(std::optional<Directory>)> completion);
    // A "Choose" panel; completion is queued on the main queue with the chosen folder's
    // path. Cancelling calls nothing. Several may be open at once.
    static void chooseFolder(panels::FolderPanel& panel, std::function<void(std::string folderPath)> completion);
    // Chooses a folder and makes it the screenshot tool's save location, then calls
    // completion. Cancelling calls nothing.
    void chooseScreenshotLocation(std::function<void()> completion);
    // Stores path as the screenshot tool's "location", and in the desktop screenshot tool's
    // own setting where it has one.
    void setSystemScreenshotLocation(const std::string& path);
    // The path of systemScreenshotPlace().
    static std::string systemScreenshotLocation();
    // The desktop screenshot tool's own folder when it has that setting, else the stored
    // "location" when it is text, else defaultScreenshotFolder(); with whether it is known
    // to be where screenshots are saved.
    static screencapture::ScreenshotLocation systemScreenshotPlace();
    // The screenshot tool's "show-thumbnail" when it is a boolean, else true.
    static bool systemShowsThumbnail();

    // The first saved folder whose path text names the same folder as pathText once both
    // are normalised lexically ("/x/./F", "/x//F", "/x/F/../F" and "/x/F/" are "/x/F").
    std::optional<Directory> directoryForURL(std::string_view pathText) const;
    // The first saved folder whose path text equals text exactly.
    std::optional<Directory> directoryForAbsoluteString(std::string_view text) const;

    // Once, the text telling the person that the settings file (or the saved folders in it)
    // was found damaged and set aside, with a copy kept; absent when it was not, or after
    // it was taken. The shell shows it.
    std::optional<std::string> takeSettingsNotice();

    // The path texts (percent-encoded, as saved) of the saved folders kept aside because
    // they could not be found at launch (an unplugged disk), in saved order; one that was
    // added again meanwhile is not listed. Absent for an entry without a readable path.
    std::vector<std::optional<std::string>> unavailableDirectoryPaths() const;
    // Forgets the kept-aside folders at these positions of unavailableDirectoryPaths()
    // and saves; positions outside the list are ignored.
    void removeUnavailableDirectories(const std::set<std::size_t>& positions);

    // The saved folders in the order they were added.
    const reactive::Published<std::vector<Directory>>& directories() const { return directories_; }
    // An empty list until a folder is first selected; absent after every change of the
    // selection until that folder's first list, and while nothing is selected after one.
    const reactive::Published<ScreenshotList>& screenshots() const { return screenshots_; }
    // The selected folder's indexing progress; finished (1.0) while nothing is selected.
    const reactive::Published<Progress>& progress() const { return *progress_; }

    std::optional<std::size_t> selectedDirectoryIndex() const { return selectedDirectoryIndex_; }
    const std::shared_ptr<DirectoryDataSource>& selectedDataSource() const { return selectedDataSource_; }
    FileImagesDataSource& imagesDataSource() { return *imagesDataSource_; }
    ShareServiceDataSource& shareServiceDataSource() { return *shareServiceDataSource_; }
    PreferencesDataSource& preferencesDataSource() { return *preferencesDataSource_; }

private:
    struct PrivateTag {};

public:
    GlimmoraDataSource(PrivateTag, Collaborators collaborators);

private:
    void loadDirectories();
    void migrateLegacyDirectories();
    void saveDirectories();
    void checkStoredSettings();
    void noteSettingsSetAside(std::string_view reason, bool kept);
    // Indexes into unavailableDirectories_ of the entries unavailableDirectoryPaths lists.
    std::vector<std::size_t> listedUnavailableDirectories() const;
    void setSelectedDataSource(std::shared_ptr<DirectoryDataSource> dataSource);
    void stopSelectedDataSource();
    void bindSelectedDataSource();
    std::shared_ptr<DirectoryDataSource> makeDataSource(const Directory& directory) const;
    std::shared_ptr<panels::FolderPanel> makePanel() const;

    std::shared_ptr<defaults::UserDefaults> defaults_;
    std::shared_ptr<screencapture::ScreenshotToolSettings> screenshotToolSettings_;
    std::shared_ptr<screencapture::ScreenshotToolFolder> screenshotToolFolder_;
    panels::FolderPanelFactory folderPanels_;
    std::optional<DirectoryDataSource::Options> directoryOptions_;

    // Shared with the progress subscription, which may still be delivering on an indexer
    // thread while the model goes away.
    std::shared_ptr<reactive::Published<Progress>> progress_;
    std::unique_ptr<FileImagesDataSource> imagesDataSource_;
    std::unique_ptr<ShareServiceDataSource> shareServiceDataSource_;
    std::unique_ptr<PreferencesDataSource> preferencesDataSource_;
    reactive::Published<ScreenshotList> screenshots_{std::nullopt};
    std::shared_ptr<DirectoryDataSource> selectedDataSource_;
    std::shared_ptr<panels::FolderPanel> savedPanel_;
    reactive::Cancellable progressHolder_;
    reactive::Cancellable subscriber_;
    std::optional<std::size_t> selectedDirectoryIndex_;
    reactive::Published<std::vector<Directory>> directories_{{}};
    // Saved entries whose folder could not be found at launch (a disk that is not
    // plugged in), written back unchanged after the live folders on every save.
    std::vector<nlohmann::json> unavailableDirectories_;
    std::optional<std::string> settingsNotice_;
};

}  // namespace glimmora
