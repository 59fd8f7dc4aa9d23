/*
 * Converts preference values to and from tagged JSON entries. Both directions recurse through
 * arrays and dictionaries, so each nested value carries its own tag. The encoder writes what the
 * value holds, while the decoder checks tag and shape and gives nothing at the first mismatch,
 * which lets the store keep such an entry as raw JSON.
 */
#include "platform/defaults/FileFormat.h"

#include "platform/encoding/Base64.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace glimmora::defaults::fileformat {

using nlohmann::json;

namespace {

json tagged(ValueType type, json value) {
    return json{{"type", typeName(type)}, {"value", std::move(value)}};
}

// JSON has no number for NaN or the infinities, and the library would dump them as null, which
// decodeReal() refuses. The texts let them survive a reopen.
json encodeReal(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    return d;
}

std::optional<double> decodeReal(const json& value) {
    // Whole numbers are taken too, so a 4 under the tag "real" reads as 4.0.
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        if (s == "nan") return std::numeric_limits<double>::quiet_NaN();
        if (s == "inf") return std::numeric_limits<double>::infinity();
        if (s == "-inf") return -std::numeric_limits<double>::infinity();
    }
    return std::nullopt;
}

}  // namespace

json encode(const Value& value) {
    switch (value.type()) {
        case ValueType::boolean: return tagged(value.type(), *value.asBool());
        case ValueType::integer: return tagged(value.type(), *value.asInteger());
        case ValueType::real: return tagged(value.type(), encodeReal(*value.asDouble()));
        case ValueType::text: return tagged(value.type(), *value.asText());
        // Raw bytes that are not UTF-8 would be replaced when the document is dumped; Base64 keeps
        // them exact.
        case ValueType::data: return tagged(value.type(), base64::encode(*value.asData()));
        case ValueType::array: {
            // Made an array explicitly, so that an empty one is written as [] and not as null,
            // which decode() would refuse.
            json items = json::array();
            for (const Value& item : *value.asArray()) items.push_back(encode(item));
            return tagged(value.type(), std::move(items));
        }
        case ValueType::dictionary: {
            json entries = json::object();
            for (const auto& [key, item] : *value.asDictionary()) entries[key] = encode(item);
            return tagged(value.type(), std::move(entries));
        }
    }
    return json();
}

std::optional<Value> decode(const json& entry) {
    if (!entry.is_object()) return std::nullopt;
    auto typeIt = entry.find("type");
    auto valueIt = entry.find("value");
    if (typeIt == entry.end() || valueIt == entry.end() || !typeIt->is_string()) return std::nullopt;
    const std::string& type = typeIt->get_ref<const std::string&>();
    const json& value = *valueIt;

    if (type == "boolean") {
        if (!value.is_boolean()) return std::nullopt;
        return Value::boolean(value.get<bool>());
    }
    if (type == "integer") {
        // The parser holds non-negative integers as unsigned. 9223372036854775808 therefore
        // arrives here and is refused, because it is one more than a signed 64-bit integer can
        // hold.
        if (value.is_number_unsigned()) {
            auto u = value.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
            return Value::integer(static_cast<std::int64_t>(u));
        }
        // Only negative or signed integers get past this test; a float such as 4.0 is refused even
        // though it is whole.
        if (!value.is_number_integer()) return std::nullopt;
        return Value::integer(value.get<std::int64_t>());
    }
    if (type == "real") {
        std::optional<double> d = decodeReal(value);
        if (!d) return std::nullopt;
        return Value::real(*d);
    }
    if (type == "text") {
        if (!value.is_string()) return std::nullopt;
        return Value::text(value.get<std::string>());
    }
    if (type == "data") {
        if (!value.is_string()) return std::nullopt;
        std::optional<std::string> bytes = base64::decode(value.get_ref<const std::string&>());
        if (!bytes) return std::nullopt;
        return Value::data(std::move(*bytes));
    }
    if (type == "array") {
        if (!value.is_array()) return std::nullopt;
        Value::Array items;
        items.reserve(value.size());
        for (const json& item : value) {
            std::optional<Value> decoded = decode(item);
            // One bad item fails the whole array. Skipping just that item would lose it at the
            // next write, whereas a failed entry is kept complete by the caller.
            if (!decoded) return std::nullopt;
            items.push_back(std::move(*decoded));
        }
        return Value::array(std::move(items));
    }
    if (type == "dictionary") {
        if (!value.is_object()) return std::nullopt;
        Value::Dictionary entries;
        for (const auto& [key, item] : value.items()) {
            std::optional<Value> decoded = decode(item);
            if (!decoded) return std::nullopt;
            entries.emplace(key, std::move(*decoded));
        }
        return Value::dictionary(std::move(entries));
    }
    return std::nullopt;
}

}  // namespace glimmora::defaults::fileformat
