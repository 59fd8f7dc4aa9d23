#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sharing/SharingService.h"

namespace glimmora::sharing {

// Starts programs for the user, detached from us: never through a shell (the arguments hold
// file names, which come from outside), stdin from /dev/null, a session of its own, our
// other descriptors closed, and the child reaped in the background so none is left a
// zombie. Returns at once.
class ServiceLauncher {
public:
    // arguments[0] is looked up on PATH unless it holds a '/'. True when the program started
    // (its exec succeeded); false for an empty vector or a program that cannot be run.
    static bool launch(const std::vector<std::string>& arguments);
    // The service's argument vector for file (made absolute), launched as above.
    static bool launch(const SharingService& service, const std::filesystem::path& file);
};

}  // namespace glimmora::sharing
