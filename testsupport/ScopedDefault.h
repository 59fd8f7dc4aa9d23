#pragma once
// Replaces one of the process-wide defaults (the words cache, the usage reporter, the
// screenshot tool's settings, the standard user defaults, the default recognizer) for a
// scope, and clears it again at the end:
//
//     testsupport::ScopedDefault<&vision::setDefaultRecognizer> recognizer{std::make_shared<FakeRecognizer>()};
//
// Clearing hands each slot back to what it does with nothing set: the built-in default on
// next use, or for the words cache no cache at all. One override per slot at a time: an
// inner one does not bring back the outer one's value.
#include <memory>
#include <utility>

namespace glimmora::testsupport {

namespace detail {
template <typename Setter>
struct DefaultSetter;
template <typename T>
struct DefaultSetter<void (*)(std::shared_ptr<T>)> {
    using Value = T;
};
}  // namespace detail

template <auto setter>
class ScopedDefault {
public:
    using Value = typename detail::DefaultSetter<decltype(setter)>::Value;

    explicit ScopedDefault(std::shared_ptr<Value> value) { setter(std::move(value)); }
    ~ScopedDefault() { setter(nullptr); }
    ScopedDefault(const ScopedDefault&) = delete;
    ScopedDefault& operator=(const ScopedDefault&) = delete;
};

}  // namespace glimmora::testsupport
