/*
 * The constructor saves the variable's previous state before changing it and the destructor puts
 * it back, so nested overrides of one name unwind correctly.
 */
#pragma once
#include <cstdlib>
#include <optional>
#include <string>

namespace glimmora::testsupport {

// Sets (or, with nullptr, unsets) an environment variable for a test's scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        // Copied before the change, because setenv or unsetenv may invalidate getenv's pointer.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value == nullptr) {
            ::unsetenv(name);
        } else {
            ::setenv(name, value, 1);
        }
    }
    ~ScopedEnvironment() {
        if (old_) {
            ::setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    // Without a value when the variable was unset, which the destructor keeps distinct from set
    // but empty.
    std::optional<std::string> old_;
};

}  // namespace glimmora::testsupport
