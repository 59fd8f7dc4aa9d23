/*
 * Lists each key id under the distinct three-byte grams of its text and intersects those lists to
 * narrow down a needle. A candidate has all the needle's grams, though perhaps scattered:
 * "abcxbcd" passes for "abcd", so callers must compare the texts.
 */
#include "GlimmoraCore/detail/KeyGramIndex.h"

#include <algorithm>

namespace glimmora::detail {

KeyGramIndex::Gram KeyGramIndex::gramAt(std::string_view text, std::size_t position) {
    // Going through unsigned char keeps bytes above 127 from sign-extending over their neighbours.
    // "abc" packs to 0x616263.
    const auto byte = [&](std::size_t i) { return static_cast<Gram>(static_cast<unsigned char>(text[position + i])); };
    return (byte(0) << 16) | (byte(1) << 8) | byte(2);
}

void KeyGramIndex::addKey(std::uint32_t keyId, std::string_view key) {
    if (key.size() < gramLength) return;
    scratch_.clear();
    for (std::size_t i = 0; i + gramLength <= key.size(); ++i) scratch_.push_back(gramAt(key, i));
    std::sort(scratch_.begin(), scratch_.end());
    // A key such as "aaaa" repeats a gram; without this its id would be appended twice to one
    // list.
    scratch_.erase(std::unique(scratch_.begin(), scratch_.end()), scratch_.end());
    for (Gram gram : scratch_) lists_[gram].push_back(keyId);
}

std::vector<std::uint32_t> KeyGramIndex::candidates(std::string_view needle) const {
    std::vector<Gram> grams;
    grams.reserve(needle.size());
    for (std::size_t i = 0; i + gramLength <= needle.size(); ++i) grams.push_back(gramAt(needle, i));
    std::sort(grams.begin(), grams.end());
    grams.erase(std::unique(grams.begin(), grams.end()), grams.end());

    std::vector<const std::vector<std::uint32_t>*> lists;
    lists.reserve(grams.size());
    for (Gram gram : grams) {
        const auto found = lists_.find(gram);
        // A gram no key has rules out every key.
        if (found == lists_.end()) return {};
        lists.push_back(&found->second);
    }
    if (lists.empty()) return {};
    // Shortest first: the running intersection only shrinks, and each step costs about
    // (its size) x log(next list).
    std::sort(lists.begin(), lists.end(), [](const auto* a, const auto* b) { return a->size() < b->size(); });

    std::vector<std::uint32_t> result(*lists.front());
    for (std::size_t l = 1; l < lists.size() && !result.empty(); ++l) {
        const std::vector<std::uint32_t>& list = *lists[l];
        auto from = list.begin();
        std::size_t kept = 0;
        for (std::uint32_t id : result) {
            // Both sides ascend, so the search resumes where it stopped. {2, 5, 9} against {5, 7,
            // 9} keeps 5 and 9, written over the front of result because kept never passes the id
            // being read.
            from = std::lower_bound(from, list.end(), id);
            if (from == list.end()) break;
            if (*from == id) result[kept++] = id;
        }
        result.resize(kept);
    }
    return result;
}

std::size_t KeyGramIndex::memoryBytes() const {
    // A node of the table holds the gram, the list header and a link.
    constexpr std::size_t nodeBytes = sizeof(void*) + sizeof(Gram) + sizeof(std::vector<std::uint32_t>);
    std::size_t bytes = lists_.bucket_count() * sizeof(void*) + lists_.size() * nodeBytes;
    for (const auto& [gram, list] : lists_) bytes += list.capacity() * sizeof(std::uint32_t);
    return bytes;
}

}  // namespace glimmora::detail
