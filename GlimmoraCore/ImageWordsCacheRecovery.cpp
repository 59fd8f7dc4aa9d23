/*
 * Salvages entries from a words document that could not be decoded as a whole. The main loop walks
 * the text from entry to entry; at each position the helpers measure the key and its value by
 * quotes and brackets alone, and the JSON parser then judges just those two slices. Damage in one
 * entry therefore does not reject its neighbours. Where no entry can be read, the loop jumps to
 * the next text that looks like an entry boundary.
 */
#include "GlimmoraCore/ImageWordsCacheRecovery.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace glimmora {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// End (one past the closing quote) of the JSON string that starts at pos.
std::optional<std::size_t> stringEnd(std::string_view bytes, std::size_t pos) {
    if (pos >= bytes.size() || bytes[pos] != '"') return std::nullopt;
    for (std::size_t i = pos + 1; i < bytes.size(); ++i) {
        // The character after a backslash is stepped over, so an escaped quote does not end the
        // string: "a\"b" starting at 0 gives 6.
        if (bytes[i] == '\\') {
            ++i;
        } else if (bytes[i] == '"') {
            return i + 1;
        }
    }
    return std::nullopt;
}

// End of the object or array that starts at pos, strings taken into account.
std::optional<std::size_t> containerEnd(std::string_view bytes, std::size_t pos) {
    if (pos >= bytes.size() || bytes[pos] != '{') return std::nullopt;
    int depth = 0;
    for (std::size_t i = pos; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '"') {
            const auto end = stringEnd(bytes, i);
            if (!end) return std::nullopt;
            // Lands on the closing quote, which the loop's increment then passes; brackets inside
            // strings are never counted.
            i = *end - 1;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            // Both bracket kinds share one depth, so a mismatched pair gets through here and is
            // rejected when the slice is parsed.
            if (--depth == 0) return i + 1;
        }
    }
    return std::nullopt;
}

std::size_t skipSpace(std::string_view bytes, std::size_t pos) {
    while (pos < bytes.size() && isSpace(bytes[pos])) ++pos;
    return pos;
}

struct Entry {
    std::string key;
    std::vector<std::string> words;
    std::size_t end;
};

std::optional<Entry> entryAt(std::string_view bytes, std::size_t pos) {
    const auto keyEnd = stringEnd(bytes, pos);
    if (!keyEnd) return std::nullopt;
    std::size_t colon = skipSpace(bytes, *keyEnd);
    if (colon >= bytes.size() || bytes[colon] != ':') return std::nullopt;
    const std::size_t valueStart = skipSpace(bytes, colon + 1);
    const auto valueEnd = containerEnd(bytes, valueStart);
    if (!valueEnd) return std::nullopt;

    // With exceptions off, a failed parse gives a discarded value, which fails the type checks
    // below.
    const nlohmann::json key = nlohmann::json::parse(bytes.substr(pos, *keyEnd - pos), nullptr, false);
    if (!key.is_string()) return std::nullopt;
    const nlohmann::json item =
        nlohmann::json::parse(bytes.substr(valueStart, *valueEnd - valueStart), nullptr, false);
    if (!item.is_object()) return std::nullopt;
    const auto words = item.find("words");
    if (words == item.end() || !words->is_array()) return std::nullopt;
    Entry entry{key.get<std::string>(), {}, *valueEnd};
    entry.words.reserve(words->size());
    for (const auto& word : *words) {
        // One word of another type drops the whole entry, so no image is left with partial text;
        // an empty list is kept.
        if (!word.is_string()) return std::nullopt;
        entry.words.push_back(word.get<std::string>());
    }
    return entry;
}

}  // namespace

std::vector<std::pair<std::string, std::vector<std::string>>> recoverWordsCacheEntries(std::string_view bytes) {
    std::vector<std::pair<std::string, std::vector<std::string>>> result;
    // Entries start after "items"'s opening brace; without it, wherever one can be found.
    const auto items = bytes.find("\"items\"");
    const auto brace = bytes.find('{', items == std::string_view::npos ? 0 : items);
    std::size_t pos = brace == std::string_view::npos ? 0 : brace + 1;
    while (pos < bytes.size()) {
        pos = skipSpace(bytes, pos);
        if (pos < bytes.size() && bytes[pos] == ',') pos = skipSpace(bytes, pos + 1);
        if (pos >= bytes.size()) break;
        if (auto entry = entryAt(bytes, pos)) {
            pos = entry->end;
            result.emplace_back(std::move(entry->key), std::move(entry->words));
            continue;
        }
        // The next entry's key follows the end of an entry's words: ...]},"key":...
        const auto next = bytes.find("]},\"", pos + 1);
        if (next == std::string_view::npos) break;
        // Moves past ]}, to the key's opening quote: a match at 40 resumes at 43.
        pos = next + 3;
    }
    // Entries are in document order with repeated keys kept, so a caller storing them in turn ends
    // with the later one.
    return result;
}

}  // namespace glimmora
