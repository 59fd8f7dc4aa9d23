#pragma once

namespace glimmora::dock {

// The boolean property (Qt's dynamic properties) that puts a top-level window under the
// taskbar policy. The search window carries it (and the walkthrough, whose end relies on
// it); the preferences window keeps its taskbar entry whatever the policy says, since a
// minimised window without one could not be brought back.
inline constexpr const char* kFollowsTaskbarPolicyProperty = "glimmoraFollowsTaskbarPolicy";

// Whether the application shows up among the desktop's running applications (a taskbar
// or dock entry with its own window menu) or only as its status icon, and bringing it to
// the front.
class DockPolicy {
public:
    virtual ~DockPolicy() = default;
    // true: a taskbar entry like an ordinary application; false: status icon only.
    virtual void setShowsInTaskbar(bool shows) = 0;
    // Brings the application to the front, ahead of other applications.
    virtual void activate() = 0;
};

}  // namespace glimmora::dock
