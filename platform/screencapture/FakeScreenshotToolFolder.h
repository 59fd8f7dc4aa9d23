#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/screencapture/ScreenshotToolFolder.h"

namespace glimmora::screencapture {

// A screenshot tool whose folder setting lives in memory; it records every write.
class FakeScreenshotToolFolder final : public ScreenshotToolFolder {
public:
    bool hasSetting = true;
    std::optional<std::string> value;
    std::vector<std::string> writes;

    bool exists() const override { return hasSetting; }
    std::optional<std::string> folder() const override { return hasSetting ? value : std::nullopt; }
    bool setFolder(const std::string& path) override {
        if (!hasSetting) return false;
        writes.push_back(path);
        value = path;
        return true;
    }
};

}  // namespace glimmora::screencapture
