#pragma once
#include "platform/sharing/SharingServicesProvider.h"

namespace glimmora::sharing {

// The desktop's own applications for the files' type, default application first, then the
// mail composer when xdg-email is installed. Reads the XDG locations afresh on every call.
class DesktopSharingServicesProvider final : public SharingServicesProvider {
public:
    SharingServices sharingServicesForItems(const std::vector<std::filesystem::path>& items) override;
};

}  // namespace glimmora::sharing
