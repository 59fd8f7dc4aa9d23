#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmora::defaults {

enum class ValueType { boolean, integer, real, text, data, array, dictionary };

// One stored preference value. The kinds are kept apart the way a property list keeps them:
// a text "4" is not an integer, an integer 1 is not a boolean, and data (arbitrary bytes,
// carried in a std::string) is not text. Values are immutable once made; copies are cheap
// (arrays and dictionaries are shared between copies).
class Value {
public:
    using Array = std::vector<Value>;
    using Dictionary = std::map<std::string, Value>;

    static Value boolean(bool b);
    static Value integer(std::int64_t i);
    static Value real(double d);
    static Value text(std::string s);
    static Value data(std::string bytes);
    static Value array(Array items);
    static Value dictionary(Dictionary entries);

    ValueType type() const { return type_; }

    // Each accessor answers only for its own kind: asInteger() of a real or a boolean is
    // absent, asText() of data is null. Pointers stay valid as long as this Value does.
    std::optional<bool> asBool() const;
    std::optional<std::int64_t> asInteger() const;
    std::optional<double> asDouble() const;
    const std::string* asText() const;
    const std::string* asData() const;
    const Array* asArray() const;
    const Dictionary* asDictionary() const;

    // Same kind and same contents (deep for arrays and dictionaries); an integer 1 and a
    // real 1.0 differ.
    friend bool operator==(const Value& a, const Value& b);

private:
    explicit Value(ValueType type) : type_(type) {}

    ValueType type_;
    bool boolean_ = false;
    std::int64_t integer_ = 0;
    double real_ = 0;
    std::string bytes_;                              // text or data
    std::shared_ptr<const Array> array_;
    std::shared_ptr<const Dictionary> dictionary_;
};

// "boolean", "integer", "real", "text", "data", "array", "dictionary": the tags of the
// defaults file.
const char* typeName(ValueType type);

}  // namespace glimmora::defaults
