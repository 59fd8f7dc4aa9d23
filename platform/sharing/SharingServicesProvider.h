#pragma once
#include <filesystem>
#include <vector>

#include "platform/sharing/SharingService.h"

namespace glimmora::sharing {

// The services that can share every one of the given files. Called from worker threads,
// possibly several at once, so implementations must be thread-safe.
class SharingServicesProvider {
public:
    virtual ~SharingServicesProvider() = default;
    virtual SharingServices sharingServicesForItems(const std::vector<std::filesystem::path>& items) = 0;
};

}  // namespace glimmora::sharing
