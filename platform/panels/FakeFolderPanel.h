#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/panels/FolderPanel.h"

namespace glimmora::panels {

// A panel the test answers by hand. It records what it was asked to show and how often it
// was brought forward; finish() and cancel() end the oldest open request.
class FakeFolderPanel : public FolderPanel {
public:
    void chooseFolder(const PanelOptions& options, Done done) override {
        requests_.push_back(options);
        open_.push_back(std::move(done));
    }
    void bringToFront() override { ++bringToFrontCount_; }

    // Ends the oldest open request with folderPath (absent: cancelled). Runs its done
    // directly, as if the window system had just delivered the answer on the main thread.
    // Returns false when no request was open.
    bool finish(std::optional<std::string> folderPath) {
        if (open_.empty()) return false;
        Done done = std::move(open_.front());
        open_.erase(open_.begin());
        done(std::move(folderPath));
        return true;
    }
    bool cancel() { return finish(std::nullopt); }

    const std::vector<PanelOptions>& requests() const { return requests_; }
    std::size_t openCount() const { return open_.size(); }
    int bringToFrontCount() const { return bringToFrontCount_; }

private:
    std::vector<PanelOptions> requests_;
    std::vector<Done> open_;
    int bringToFrontCount_ = 0;
};

}  // namespace glimmora::panels
