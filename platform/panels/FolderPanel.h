#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/dispatch/MainQueue.h"

namespace glimmora::panels {

// What a folder panel shows besides the folders.
struct PanelOptions {
    // The accept button's label.
    std::string prompt;
    // The line that says what the folder is for; empty shows none.
    std::string message;
    // Whether the panel offers to make a new folder; absent leaves the panel's own default.
    std::optional<bool> canCreateDirectories;
};

// A panel in which the user picks one local folder. Used on the main thread only.
class FolderPanel {
public:
    using Done = std::function<void(std::optional<std::string> folderPath)>;

    virtual ~FolderPanel() = default;

    // Shows the panel and returns at once. done runs once on the main thread, later, with
    // the chosen folder's absolute local path, or with absent when the user cancelled or
    // picked something that is not a local folder. The request lives on its own: the
    // panel object may be dropped after this returns (also from inside done), and the
    // implementation touches nothing of it once done has been called.
    virtual void chooseFolder(const PanelOptions& options, Done done) = 0;
    // Brings the panel this object opened last to the front, when it is still open.
    virtual void bringToFront() = 0;
};

// Makes one panel per request.
using FolderPanelFactory = std::function<std::shared_ptr<FolderPanel>()>;

// A panel for where no window system is at hand: every request is cancelled (done gets
// absent, on the main queue).
class NoFolderPanel final : public FolderPanel {
public:
    void chooseFolder(const PanelOptions&, Done done) override {
        dispatch::MainQueue::async([done = std::move(done)] { done(std::nullopt); });
    }
    void bringToFront() override {}
};

namespace detail {
inline FolderPanelFactory& installedFolderPanelFactory() {
    static FolderPanelFactory factory;
    return factory;
}
}  // namespace detail

// The process's panels: the application installs its window system's factory at start,
// before any model asks for a panel; until then (and after nullptr) every panel is a
// NoFolderPanel. Main thread only.
inline void setDefaultFolderPanelFactory(FolderPanelFactory factory) {
    detail::installedFolderPanelFactory() = std::move(factory);
}
inline std::shared_ptr<FolderPanel> makeDefaultFolderPanel() {
    const auto& factory = detail::installedFolderPanelFactory();
    if (factory) {
        if (auto panel = factory()) return panel;
    }
    return std::make_shared<NoFolderPanel>();
}

}  // namespace glimmora::panels
