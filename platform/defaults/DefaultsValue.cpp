/*
 * Implements a value that carries a type tag and the content belonging to it. The factories set
 * both together, and the readers hand the content out only when the tag matches exactly, with no
 * conversion between types. Text and data share one string field and are told apart by the tag
 * alone.
 */
#include "platform/defaults/DefaultsValue.h"

#include <utility>

namespace glimmora::defaults {

Value Value::boolean(bool b) {
    Value v(ValueType::boolean);
    v.boolean_ = b;
    return v;
}

Value Value::integer(std::int64_t i) {
    Value v(ValueType::integer);
    v.integer_ = i;
    return v;
}

Value Value::real(double d) {
    Value v(ValueType::real);
    v.real_ = d;
    return v;
}

Value Value::text(std::string s) {
    Value v(ValueType::text);
    v.bytes_ = std::move(s);
    return v;
}

Value Value::data(std::string bytes) {
    Value v(ValueType::data);
    v.bytes_ = std::move(bytes);
    return v;
}

Value Value::array(Array items) {
    Value v(ValueType::array);
    // The contents are const behind the shared pointer, so values can share one array without
    // either changing it for the other.
    v.array_ = std::make_shared<const Array>(std::move(items));
    return v;
}

Value Value::dictionary(Dictionary entries) {
    Value v(ValueType::dictionary);
    v.dictionary_ = std::make_shared<const Dictionary>(std::move(entries));
    return v;
}

std::optional<bool> Value::asBool() const {
    if (type_ != ValueType::boolean) return std::nullopt;
    return boolean_;
}

std::optional<std::int64_t> Value::asInteger() const {
    if (type_ != ValueType::integer) return std::nullopt;
    return integer_;
}

// An integer is not widened: a value made by integer(3) gives nullopt here.
std::optional<double> Value::asDouble() const {
    if (type_ != ValueType::real) return std::nullopt;
    return real_;
}

// The pointer refers to this value's own string, so it must not outlive the value.
const std::string* Value::asText() const { return type_ == ValueType::text ? &bytes_ : nullptr; }

const std::string* Value::asData() const { return type_ == ValueType::data ? &bytes_ : nullptr; }

const Value::Array* Value::asArray() const { return type_ == ValueType::array ? array_.get() : nullptr; }

const Value::Dictionary* Value::asDictionary() const {
    return type_ == ValueType::dictionary ? dictionary_.get() : nullptr;
}

bool operator==(const Value& a, const Value& b) {
    // Equal content under different tags is unequal: integer 1 is not real 1.0, and text "a" is
    // not data "a".
    if (a.type_ != b.type_) return false;
    switch (a.type_) {
        case ValueType::boolean: return a.boolean_ == b.boolean_;
        case ValueType::integer: return a.integer_ == b.integer_;
        // By floating-point rules a NaN is unequal even to itself.
        case ValueType::real: return a.real_ == b.real_;
        case ValueType::text:
        case ValueType::data: return a.bytes_ == b.bytes_;
        // Sharing the same array settles it without looking at the items; otherwise the contents
        // are compared. The dereference relies on array() having set the pointer.
        case ValueType::array: return a.array_ == b.array_ || *a.array_ == *b.array_;
        case ValueType::dictionary: return a.dictionary_ == b.dictionary_ || *a.dictionary_ == *b.dictionary_;
    }
    // Reached only by a tag outside the enumerators. With no default label, compilers can warn
    // when a new type is missing above.
    return false;
}

// The names are string literals, so callers may keep the pointer and never free it.
const char* typeName(ValueType type) {
    switch (type) {
        case ValueType::boolean: return "boolean";
        case ValueType::integer: return "integer";
        case ValueType::real: return "real";
        case ValueType::text: return "text";
        case ValueType::data: return "data";
        case ValueType::array: return "array";
        case ValueType::dictionary: return "dictionary";
    }
    return "unknown";
}

}  // namespace glimmora::defaults
