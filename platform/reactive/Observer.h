#pragma once
#include <functional>

namespace glimmora::reactive {

// What a publisher delivers to one subscription: values, then at most one completion.
// Either callback may be empty. A publisher delivers to one subscription one event at a
// time (never two at once, even when values come from several threads) and never after
// the completion.
template <class T>
struct Observer {
    std::function<void(const T&)> onValue;
    std::function<void()> onCompletion;

    void value(const T& v) const {
        if (onValue) {
            onValue(v);
        }
    }
    void complete() const {
        if (onCompletion) {
            onCompletion();
        }
    }
};

}  // namespace glimmora::reactive
