#pragma once

namespace glimmora {

// A cell that can be told that another cell took the hover highlight.
class OverlayViewObserver {
public:
    virtual ~OverlayViewObserver() = default;
    // Another cell became highlighted: drop the highlight at once.
    virtual void notify() = 0;
};

}  // namespace glimmora
