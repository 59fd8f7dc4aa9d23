/*
 * Hands the service and file to ServiceLauncher, which builds and spawns the command.
 */
#include "platform/sharing/SharingService.h"

#include "platform/sharing/ServiceLauncher.h"

namespace glimmora::sharing {

bool SharingService::perform(const std::filesystem::path& file) const { return ServiceLauncher::launch(*this, file); }

}  // namespace glimmora::sharing
