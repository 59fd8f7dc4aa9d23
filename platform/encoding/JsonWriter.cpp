/*
 * Writes an nlohmann value by walking it recursively and appending to one string that is passed
 * down. Object keys and string values both go through appendString, which is where the escaping
 * and the repair of bad UTF-8 happen; values that are neither strings nor containers use the
 * library's own text.
 */
#include "platform/encoding/JsonWriter.h"

#include <nlohmann/json.hpp>

#include "platform/text/Utf8.h"

namespace glimmora::json {
void appendString(std::string& out, std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Bytes of a multi-byte UTF-8 sequence are all 0x80 or above, so a smaller byte is a
        // character of its own.
        if (c < 0x80) {
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '/': out += "\\/"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                // Control characters without a short form get four hex digits: 0x1f is written as
                // 00 followed by 1 and f.
                if (c < 0x20) {
                    out += "\\u00";
                    out.push_back(hex[c >> 4]);
                    out.push_back(hex[c & 0xF]);
                } else {
                    out.push_back(static_cast<char>(c));
                }
            }
            ++i;
            continue;
        }
        // A length of 0 means no valid sequence starts here. Only one byte is then skipped, so a
        // valid character right after a bad byte is still found.
        const std::size_t n = text::wellFormedLength(s, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD for each byte that starts no valid sequence
            ++i;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    out.push_back('"');
}

namespace {

void appendValue(std::string& out, const nlohmann::json& v) {
    switch (v.type()) {
    case nlohmann::json::value_t::object: {
        out.push_back('{');
        bool first = true;
        for (const auto& [key, member] : v.items()) {
            if (!first) out.push_back(',');
            first = false;
            appendString(out, key);
            out.push_back(':');
            appendValue(out, member);
        }
        out.push_back('}');
        break;
    }
    case nlohmann::json::value_t::array: {
        out.push_back('[');
        bool first = true;
        for (const auto& element : v) {
            if (!first) out.push_back(',');
            first = false;
            appendValue(out, element);
        }
        out.push_back(']');
        break;
    }
    case nlohmann::json::value_t::string:
        // Strings must not reach v.dump() below, which by default throws on invalid UTF-8 and
        // leaves slashes unescaped.
        appendString(out, v.get_ref<const std::string&>());
        break;
    default:
        // Numbers, booleans and null have no strings inside; nlohmann's form is compact.
        out += v.dump();
    }
}

}  // namespace

std::string dump(const nlohmann::json& value) {
    std::string out;
    appendValue(out, value);
    return out;
}

}  // namespace glimmora::json
