/*
 * Maps texts to consecutive ids through an open-addressing hash table whose slots hold an id and a
 * 32-bit hash, while the characters lie back to back in one array. Lookups and inserts hash the
 * text and walk the slots in slotOf, which stops at the matching slot or at the empty one where
 * the text belongs. An insert appends to the texts and offsets, fills that slot and doubles the
 * table once it is more than half full, so a walk finds an empty slot to end at.
 */
#include "GlimmoraCore/detail/WordKeyTable.h"

#include <cstring>

namespace glimmora::detail {

// The lone 0 is where the first key will start; it makes size() 0 and lets a key's end be read as
// the next offset.
WordKeyTable::WordKeyTable() : offsets_{0}, slots_(1024, Slot{emptySlot, 0}) {}

std::uint32_t WordKeyTable::hashOf(std::string_view text) {
    // FNV-1a, then a final mix so that the low bits (the slot) depend on every byte.
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return static_cast<std::uint32_t>(h);
}

// The slot holding the text, or the empty slot where it would go.
std::size_t WordKeyTable::slotOf(std::string_view text, std::uint32_t hash) const {
    // The length is a power of two, so the mask does the work of a modulo: in 1024 slots a walk
    // goes on from 1023 to 0.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.key == emptySlot) return i;
        if (slot.hash == hash) {
            const std::string_view candidate = this->text(slot.key);
            if (candidate.size() == text.size() && std::memcmp(candidate.data(), text.data(), text.size()) == 0) {
                return i;
            }
        }
    }
}

std::optional<WordKeyTable::KeyId> WordKeyTable::find(std::string_view text) const {
    const Slot& slot = slots_[slotOf(text, hashOf(text))];
    if (slot.key == emptySlot) return std::nullopt;
    return slot.key;
}

void WordKeyTable::findAll(std::span<const std::string_view> texts, std::vector<KeyId>& found,
                           std::vector<std::string_view>& missing) const {
    // Each lookup costs a miss on the slot and one on the text; fetching the slot a few
    // lookups ahead and the text a little later lets the misses overlap.
    constexpr std::size_t slotAhead = 8;
    constexpr std::size_t textAhead = 4;
    const std::size_t mask = slots_.size() - 1;
    std::vector<std::uint32_t> hashes(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) hashes[i] = hashOf(texts[i]);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i + slotAhead < texts.size()) __builtin_prefetch(&slots_[hashes[i + slotAhead] & mask]);
        if (i + textAhead < texts.size()) {
            const Slot& ahead = slots_[hashes[i + textAhead] & mask];
            // This looks at the first slot of the walk only; after a collision it may fetch
            // another key's text, which costs time but leaves the result as it is.
            if (ahead.key != emptySlot) __builtin_prefetch(texts_.data() + offsets_[ahead.key]);
        }
        const Slot& slot = slots_[slotOf(texts[i], hashes[i])];
        if (slot.key == emptySlot) {
            missing.push_back(texts[i]);
        } else {
            found.push_back(slot.key);
        }
    }
}

WordKeyTable::KeyId WordKeyTable::insert(std::string_view text, bool& added) {
    const std::uint32_t hash = hashOf(text);
    std::size_t at = slotOf(text, hash);
    if (slots_[at].key != emptySlot) {
        added = false;
        return slots_[at].key;
    }
    added = true;
    // Taken before offsets_ grows, because size() is derived from it.
    const auto key = static_cast<KeyId>(size());
    texts_.insert(texts_.end(), text.begin(), text.end());
    offsets_.push_back(static_cast<std::uint32_t>(texts_.size()));
    slots_[at] = Slot{key, hash};
    // The new key is counted already: in 1024 slots the 513th gives 1026 and doubles the table.
    if (2 * size() > slots_.size()) grow();
    return key;
}

void WordKeyTable::grow() {
    std::vector<Slot> old(slots_.size() * 2, Slot{emptySlot, 0});
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.key == emptySlot) continue;
        // The keys are distinct, so the first empty slot will do without comparing texts, and the
        // stored hash saves computing it again.
        std::size_t i = slot.hash & mask;
        while (slots_[i].key != emptySlot) i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

std::size_t WordKeyTable::memoryBytes() const {
    return sizeof(*this) + texts_.capacity() + offsets_.capacity() * sizeof(std::uint32_t) +
           slots_.capacity() * sizeof(Slot);
}

}  // namespace glimmora::detail
