/*
 * Offers services for exactly one file: its absolute path goes to applicationsForFile, and the
 * mail service is added last.
 */
#include "platform/sharing/DesktopSharingServicesProvider.h"

#include <system_error>

#include "platform/sharing/ApplicationsForFile.h"

namespace glimmora::sharing {

SharingServices DesktopSharingServicesProvider::sharingServicesForItems(const std::vector<std::filesystem::path>& items) {
    // Every service here hands over one file.
    if (items.size() != 1) return {};
    std::error_code ec;
    std::filesystem::path file = std::filesystem::absolute(items.front(), ec);
    // Without an absolute path nothing is offered, not even mail.
    if (ec) return {};
    SharingServices services = applicationsForFile(file, XdgLocations::fromEnvironment());
    if (auto email = emailService()) services.push_back(std::move(*email));
    return services;
}

}  // namespace glimmora::sharing
