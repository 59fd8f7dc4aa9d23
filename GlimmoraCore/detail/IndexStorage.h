#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "GlimmoraCore/detail/KeyGramIndex.h"
#include "GlimmoraCore/detail/PackedIdSet.h"
#include "GlimmoraCore/detail/PostingList.h"
#include "GlimmoraCore/detail/WordKeyTable.h"
#include "GlimmoraCore/SubstringLookup.h"
#include "platform/text/Instant.h"

namespace glimmora::detail {

// The weights of the query.
namespace queryweight {
inline constexpr double date = 1.1;
inline constexpr double exactAndSubstring = 1.1;
inline constexpr double exactOnly = 1.0;
inline constexpr double substringOnly = 0.1;
// Terms shorter than this (in user-perceived characters) find only equal keys.
inline constexpr std::size_t minimumSubstringLength = 4;
}  // namespace queryweight

// The maps behind Index, over small integer item ids so that an item is stored once and
// not copied into every list. Keys are never removed; a removal empties lists only.
//
// Not synchronised: Index runs every call inside its access queue's blocks (const calls
// in reads, the others in barriers).
class IndexStorage {
public:
    using ItemId = std::uint32_t;
    using KeyId = std::uint32_t;

    struct Scored {
        ItemId item;
        double score;
    };

    // An order of every item id (the order equal scores keep) and each id's place in it.
    struct TieRanks {
        std::vector<ItemId> byRank;
        std::vector<std::uint32_t> rankOf;  // by id
    };

    struct Statistics {
        std::size_t keys = 0;
        std::size_t dates = 0;
        std::size_t wordPostings = 0;
        std::size_t datePostings = 0;
        std::size_t memoryBytes = 0;
    };

    explicit IndexStorage(SubstringLookup lookup = SubstringLookup::keyGrams);

    std::optional<KeyId> findKey(std::string_view text) const;
    // The ids of the texts that are keys go to `found`, the others to `missing`.
    void findKeys(std::span<const std::string_view> texts, std::vector<KeyId>& found,
                  std::vector<std::string_view>& missing) const {
        keys_.findAll(texts, found, missing);
    }
    std::string_view keyText(KeyId key) const { return keys_.text(key); }
    // The key's id, creating the key (with an empty list) when it is missing.
    KeyId keyFor(std::string_view text);

    // One more listing of the item under the key or date (an item filed twice is listed
    // twice).
    void fileWord(ItemId item, KeyId key);
    void fileWords(ItemId item, std::vector<KeyId> keys);
    void fileDate(ItemId item, text::Instant date);
    // Every listing of the item, under every key and date.
    void removeItem(ItemId item);

    // Items under the key equal to the term, ascending, each once.
    std::vector<ItemId> exactHits(std::string_view term) const;
    // Items under every key that contains the term, ascending, each once (whatever the
    // term's length; the query decides when to ask).
    std::vector<ItemId> substringHits(std::string_view term) const;
    // Keys that contain the term and list at least one item, ascending.
    std::vector<KeyId> keysContaining(std::string_view term) const;
    // Items per occurrence under the instant (empty when the key is missing).
    std::span<const ItemId> dateHits(text::Instant date) const;

    // Adds, per term, the weight of its exact and substring hits to each item (in
    // `contributions`, ordered by item within one term).
    static void weightHits(std::span<const ItemId> exact, std::span<const ItemId> substring,
                           std::vector<std::pair<ItemId, double>>& contributions);

    // The whole weighted query over the instants and terms: every item hit, with its summed
    // score, highest first; equal scores by ascending id, or in the order of `ties` when
    // given (it must cover every filed id).
    std::vector<Scored> score(std::span<const text::Instant> dates, std::span<const std::string> terms,
                              const TieRanks* ties = nullptr) const;

    Statistics statistics() const;

    // Highest score first; equal scores keep the order they come in.
    static void orderByScore(std::vector<Scored>& scored);

    // Text containment as the query understands it: case- and diacritic-sensitive,
    // canonically equivalent sequences equal (both arguments NFC).
    static bool containsText(std::string_view haystack, std::string_view needle);
    // User-perceived characters.
    static std::size_t characterCount(std::string_view text);
    // Canonical composition, skipping the work for ASCII.
    static std::string normalized(std::string_view text);

private:
    struct ItemRecord {
        PackedIdSet keys;  // every key the item is listed under, each once
        std::vector<text::Instant> dates;
    };

    // Puts items (each once) in the order of the ranks.
    static void arrangeByRank(const TieRanks& ties, std::vector<Scored>& scored);
    ItemRecord& recordFor(ItemId item);
    void appendToList(ItemId item, KeyId key);
    // Adds keys (ascending, each once) to the item's record.
    void recordKeys(ItemId item, std::span<const KeyId> keys);

    SubstringLookup lookup_;
    WordKeyTable keys_;
    std::vector<PostingList> postings_;  // by key
    std::unordered_map<text::Instant, std::vector<ItemId>, text::InstantHash> dateLists_;
    std::vector<ItemRecord> records_;  // by item: where it is listed, so removal is cheap
    KeyGramIndex grams_;
    std::size_t wordPostings_ = 0;
    std::size_t datePostings_ = 0;
};

}  // namespace glimmora::detail
