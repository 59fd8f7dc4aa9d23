#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace glimmora::detail {

// The index's word keys: each text stored once, back to back, and found through an
// open-addressing table of ids. Ids count up from 0 in the order the keys arrive and are
// never reused (keys are never removed).
//
// Not synchronised: the index guards it with its other maps.
class WordKeyTable {
public:
    using KeyId = std::uint32_t;

    WordKeyTable();

    std::optional<KeyId> find(std::string_view text) const;
    // Looks up many texts at once, fetching the table's memory ahead of each comparison:
    // the ids of the texts held go to `found`, the other texts to `missing`, in order.
    void findAll(std::span<const std::string_view> texts, std::vector<KeyId>& found,
                 std::vector<std::string_view>& missing) const;
    // The id of the key, adding it when missing; `added` tells which happened.
    KeyId insert(std::string_view text, bool& added);

    // Valid until the next insert.
    std::string_view text(KeyId key) const {
        return {texts_.data() + offsets_[key], offsets_[key + 1] - offsets_[key]};
    }
    std::size_t size() const { return offsets_.size() - 1; }
    std::size_t memoryBytes() const;

private:
    struct Slot {
        KeyId key;
        std::uint32_t hash;  // the low bits of the text's hash, to skip most comparisons
    };
    static constexpr KeyId emptySlot = UINT32_MAX;

    static std::uint32_t hashOf(std::string_view text);
    std::size_t slotOf(std::string_view text, std::uint32_t hash) const;
    void grow();

    std::vector<char> texts_;
    std::vector<std::uint32_t> offsets_;  // key k is texts_[offsets_[k], offsets_[k + 1])
    std::vector<Slot> slots_;             // a power of two long, at most half full
};

}  // namespace glimmora::detail
