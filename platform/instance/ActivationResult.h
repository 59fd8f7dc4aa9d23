#pragma once

namespace glimmora::instance {

// What became of asking the running instance to come forward.
enum class ActivationResult {
    activated,   // it confirmed
    noInstance,  // nobody holds the address
    noAnswer,    // somebody holds it but did not confirm in time (hung, or busy for too long)
};

}  // namespace glimmora::instance
