#pragma once
#include <memory>

#include "platform/text/DateDetector.h"

namespace glimmora {

// One per indexer, shared by all its operations; read-only after construction.
struct IndexContext {
    IndexContext() : detector(text::DateDetector::create()) {}
    explicit IndexContext(std::shared_ptr<const text::DateDetector> d) : detector(std::move(d)) {}

    // Absent when the detector could not be made.
    std::shared_ptr<const text::DateDetector> detector;
};

}  // namespace glimmora
