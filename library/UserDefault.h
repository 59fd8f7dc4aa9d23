#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/defaults/UserDefaults.h"

namespace glimmora {

// One stored preference: a key and the value reported when nothing usable is stored.
// T is bool, std::int64_t or std::string. A read takes the stored object only when it is
// exactly of T's kind (a boolean, an integer, a text); any other object, or none, gives
// defaultValue. A read never writes.
template <class T>
struct UserDefault {
    std::shared_ptr<defaults::UserDefaults> store;
    std::string key;
    T defaultValue;

    T get() const {
        std::optional<defaults::Value> stored = store->objectForKey(key);
        if (!stored) return defaultValue;
        if constexpr (std::is_same_v<T, bool>) {
            return stored->asBool().value_or(defaultValue);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
            return stored->asInteger().value_or(defaultValue);
        } else {
            static_assert(std::is_same_v<T, std::string>, "UserDefault holds bool, std::int64_t or std::string");
            const std::string* text = stored->asText();
            return text ? *text : defaultValue;
        }
    }

    void set(T value) const {
        if constexpr (std::is_same_v<T, bool>) {
            store->setBool(key, value);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
            store->setInteger(key, value);
        } else {
            store->setString(key, std::move(value));
        }
    }
};

}  // namespace glimmora
