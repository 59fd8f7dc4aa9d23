/*
 * Files items under word keys and dates and answers weighted queries over them. Filing appends the
 * item to a key's posting list and notes the key in the item's record, so removal visits just the
 * lists that name the item. A query gathers date, exact and substring hits as weighted
 * contributions, sums them per item and orders the sums. Posting lists are indexed by key id
 * without a bounds check, so a key has to come from keyFor or findKeys before anything is filed
 * under it.
 */
#include "GlimmoraCore/detail/IndexStorage.h"

#include <algorithm>
#include <functional>

#include "platform/text/TextUtilities.h"
#include "platform/text/Utf8.h"

namespace glimmora::detail {

namespace {

// Includes the vector's own header, so use it where the enclosing size has not counted that header
// yet.
template <class T>
std::size_t vectorBytes(const std::vector<T>& v) {
    return sizeof(v) + v.capacity() * sizeof(T);
}

// Sets one bit per item; reading the bits back gives the items ascending, each once.
class ItemBitmap {
public:
    // Rounds up to whole words: 65 items need (65 + 63) / 64 = 2 words, and 0 items need none.
    explicit ItemBitmap(std::size_t itemCount) : words_((itemCount + 63) / 64, 0) {}
    // The item must be below the count given at construction. Item 70 becomes bit 6 of word 1.
    void set(IndexStorage::ItemId item) { words_[item / 64] |= std::uint64_t{1} << (item % 64); }
    std::vector<IndexStorage::ItemId> items() const {
        std::vector<IndexStorage::ItemId> result;
        for (std::size_t w = 0; w < words_.size(); ++w) {
            // Clearing the lowest set bit each round visits set bits alone: 0b1010 yields 1, then
            // 3. The test for zero also matters because __builtin_ctzll is undefined for 0.
            for (std::uint64_t bits = words_[w]; bits != 0; bits &= bits - 1) {
                result.push_back(static_cast<IndexStorage::ItemId>(w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits))));
            }
        }
        return result;
    }

private:
    std::vector<std::uint64_t> words_;
};

}  // namespace

IndexStorage::IndexStorage(SubstringLookup lookup) : lookup_(lookup) {}

bool IndexStorage::containsText(std::string_view haystack, std::string_view needle) {
    // Plain ASCII has no combining sequences, so containment is a byte search there. Like
    // the text layer, the empty text is found nowhere.
    if (needle.empty()) return false;
    if (text::isAscii(haystack) && text::isAscii(needle)) return haystack.find(needle) != std::string_view::npos;
    return text::contains(haystack, needle);
}

std::size_t IndexStorage::characterCount(std::string_view text) {
    // In ASCII only CR LF joins two bytes into one character.
    if (text::isAscii(text) && text.find('\r') == std::string_view::npos) return text.size();
    return text::graphemeCount(text);
}

std::string IndexStorage::normalized(std::string_view text) {
    if (text::isAscii(text)) return std::string(text);
    return text::toNFC(text);
}

std::optional<IndexStorage::KeyId> IndexStorage::findKey(std::string_view text) const { return keys_.find(text); }

// A new key gets its posting list in the same step, because a key's id is its position in
// postings_. The gram index hears of a key once, on creation, as its lists rely on ids arriving in
// growing order.
IndexStorage::KeyId IndexStorage::keyFor(std::string_view text) {
    bool added = false;
    const KeyId key = keys_.insert(text, added);
    if (added) {
        postings_.emplace_back();
        grams_.addKey(key, text);
    }
    return key;
}

IndexStorage::ItemRecord& IndexStorage::recordFor(ItemId item) {
    // Filing item 5 into an empty index makes six records. Growing may move the records, so a
    // reference returned earlier does not outlast the next call.
    if (item >= records_.size()) records_.resize(static_cast<std::size_t>(item) + 1);
    return records_[item];
}

void IndexStorage::appendToList(ItemId item, KeyId key) {
    postings_[key].add(item);
    ++wordPostings_;
}

void IndexStorage::recordKeys(ItemId item, std::span<const KeyId> keys) {
    // Fetched before the empty check, so an item filed without words still gets a record slot.
    ItemRecord& record = recordFor(item);
    if (keys.empty()) return;
    if (record.keys.empty()) {
        record.keys = PackedIdSet(keys);
        return;
    }
    // The packed form cannot be extended in place, so the held keys are decoded, merged and packed
    // again: {2, 5} with {5, 9} becomes {2, 5, 9}. The union needs both inputs ascending.
    const std::vector<KeyId> held = record.keys.ids();
    std::vector<KeyId> merged;
    merged.reserve(held.size() + keys.size());
    std::set_union(held.begin(), held.end(), keys.begin(), keys.end(), std::back_inserter(merged));
    record.keys = PackedIdSet(merged);
}

// Repacks the item's whole record on each call; for many words of one item, fileWords packs once.
void IndexStorage::fileWord(ItemId item, KeyId key) {
    appendToList(item, key);
    recordKeys(item, std::span<const KeyId>(&key, 1));
}

void IndexStorage::fileWords(ItemId item, std::vector<KeyId> keys) {
    // Every list is a miss of its own: fetch the list headers well ahead and their ends a
    // little ahead, so the misses overlap.
    constexpr std::size_t headerAhead = 16;
    constexpr std::size_t endAhead = 8;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i + headerAhead < keys.size()) __builtin_prefetch(&postings_[keys[i + headerAhead]]);
        if (i + endAhead < keys.size()) {
            const PostingList& ahead = postings_[keys[i + endAhead]];
            // An empty list has no last byte to fetch. The final argument 1 announces a write,
            // since the append lands there.
            if (!ahead.empty()) __builtin_prefetch(static_cast<const char*>(ahead.end()) - 1, 1);
        }
        appendToList(item, keys[i]);
    }
    // The record is a set: a key given twice is listed twice but recorded once (removal
    // takes every listing of the item under a key at once).
    if (!std::is_sorted(keys.begin(), keys.end()) || std::adjacent_find(keys.begin(), keys.end()) != keys.end()) {
        // Keys 7, 3, 7 are listed three times but recorded as {3, 7}. Both the union and the
        // distance encoding in the record depend on this order.
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    }
    recordKeys(item, keys);
}

void IndexStorage::fileDate(ItemId item, text::Instant date) {
    dateLists_[date].push_back(item);
    recordFor(item).dates.push_back(date);
    ++datePostings_;
}

void IndexStorage::removeItem(ItemId item) {
    if (item >= records_.size()) return;
    ItemRecord& record = records_[item];
    // A date filed twice stands twice in the record. The first pass removes both listings and the
    // second finds none, so datePostings_ is not reduced twice.
    for (text::Instant date : record.dates) {
        std::vector<ItemId>& list = dateLists_[date];
        const auto kept = std::remove(list.begin(), list.end(), item);
        datePostings_ -= static_cast<std::size_t>(list.end() - kept);
        list.erase(kept, list.end());
    }
    record.keys.forEach([&](KeyId key) {
        wordPostings_ -= postings_[key].removeAll(item);
    });
    // With the record cleared, removing the item again changes nothing, and the id can be filed
    // afresh.
    record = ItemRecord{};
}

std::vector<IndexStorage::ItemId> IndexStorage::exactHits(std::string_view term) const {
    const auto key = findKey(term);
    if (!key) return {};
    const PostingList& list = postings_[*key];
    std::vector<ItemId> hits;
    hits.reserve(list.size());
    list.forEach([&](ItemId item) {
        // Comparing with the last hit is enough because equal ids are adjacent in a list: 4, 4, 7
        // gives 4, 7.
        if (hits.empty() || hits.back() != item) hits.push_back(item);
    });
    return hits;
}

std::vector<IndexStorage::KeyId> IndexStorage::keysContaining(std::string_view term) const {
    std::vector<KeyId> keys;
    const auto consider = [&](KeyId key) {
        // Keys outlive their items, so emptied lists are skipped first, which also saves the text
        // comparison.
        if (!postings_[key].empty() && containsText(keys_.text(key), term)) keys.push_back(key);
    };
    // Terms under three bytes have no gram and fall back to scanning all keys. Both branches visit
    // ids in ascending order, so the result needs no sort.
    if (lookup_ == SubstringLookup::keyGrams && KeyGramIndex::canFilter(term)) {
        for (KeyId key : grams_.candidates(term)) consider(key);
    } else {
        for (KeyId key = 0; key < keys_.size(); ++key) consider(key);
    }
    return keys;
}

std::vector<IndexStorage::ItemId> IndexStorage::substringHits(std::string_view term) const {
    // Filing gives every listed item a record, so records_.size() bounds the ids. An item under
    // several matching keys sets the same bit again.
    ItemBitmap hits(records_.size());
    for (KeyId key : keysContaining(term)) {
        postings_[key].forEach([&](ItemId item) { hits.set(item); });
    }
    return hits.items();
}

// The span views the stored list, so it must not be kept across a later filing or removal. Items
// come in filing order and may repeat.
std::span<const IndexStorage::ItemId> IndexStorage::dateHits(text::Instant date) const {
    const auto found = dateLists_.find(date);
    if (found == dateLists_.end()) return {};
    return found->second;
}

// Merges two lists that must be ascending and free of repeats. Exact {2, 5} and substring {5, 9}
// give 2 the weight 1.0, 5 the weight 1.1 and 9 the weight 0.1, so an item contributes once per
// term.
void IndexStorage::weightHits(std::span<const ItemId> exact, std::span<const ItemId> substring,
                              std::vector<std::pair<ItemId, double>>& contributions) {
    auto e = exact.begin();
    auto s = substring.begin();
    while (e != exact.end() || s != substring.end()) {
        if (s == substring.end() || (e != exact.end() && *e < *s)) {
            contributions.emplace_back(*e++, queryweight::exactOnly);
        } else if (e == exact.end() || *s < *e) {
            contributions.emplace_back(*s++, queryweight::substringOnly);
        } else {
            contributions.emplace_back(*e, queryweight::exactAndSubstring);
            ++e;
            ++s;
        }
    }
}

std::vector<IndexStorage::Scored> IndexStorage::score(std::span<const text::Instant> dates,
                                                      std::span<const std::string> terms, const TieRanks* ties) const {
    std::vector<std::pair<ItemId, double>> contributions;
    for (text::Instant date : dates) {
        for (ItemId item : dateHits(date)) contributions.emplace_back(item, queryweight::date);
    }
    // Counting dates as two sources rules out the shortcut below, which does not merge repeats.
    std::size_t sources = dates.empty() ? 0 : 2;  // dates may repeat an item
    for (const std::string& term : terms) {
        const std::vector<ItemId> exact = exactHits(term);
        std::vector<ItemId> substring;
        if (characterCount(term) >= queryweight::minimumSubstringLength) substring = substringHits(term);
        // A term without hits is not a source, so a query where one term alone matches still takes
        // the shortcut.
        if (exact.empty() && substring.empty()) continue;
        weightHits(exact, substring, contributions);
        ++sources;
    }

    // Every branch leaves the items ascending by id.
    std::vector<Scored> scored;
    if (sources <= 1) {
        // One term alone: its contributions already name each item once.
        scored.reserve(contributions.size());
        for (const auto& [item, weight] : contributions) scored.push_back({item, weight});
    } else if (contributions.size() * 8 < records_.size()) {
        std::sort(contributions.begin(), contributions.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [item, weight] : contributions) {
            if (!scored.empty() && scored.back().item == item) {
                scored.back().score += weight;
            } else {
                scored.push_back({item, weight});
            }
        }
    } else {
        // Many hits: sum in place, one slot per item, then sweep the slots.
        std::vector<double> sums(records_.size(), 0.0);
        for (const auto& [item, weight] : contributions) sums[item] += weight;
        for (ItemId item = 0; item < sums.size(); ++item) {
            // All weights are positive, so a zero slot means the item was not hit.
            if (sums[item] > 0.0) scored.push_back({item, sums[item]});
        }
    }
    // Rank order has to be set first: orderByScore keeps the incoming order among equal scores.
    if (ties != nullptr) arrangeByRank(*ties, scored);
    orderByScore(scored);
    return scored;
}

void IndexStorage::arrangeByRank(const TieRanks& ties, std::vector<Scored>& scored) {
    const std::size_t itemCount = ties.byRank.size();
    if (scored.size() * 8 < itemCount) {
        std::sort(scored.begin(), scored.end(),
                  [&](const Scored& a, const Scored& b) { return ties.rankOf[a.item] < ties.rankOf[b.item]; });
        return;
    }
    // Many hits: one slot per item, swept in rank order, costs less than a comparison sort.
    std::vector<double> sums(itemCount, 0.0);
    // The scores are copied out here, so the sweep can overwrite scored in place. Every item must
    // be below itemCount, hence the ranks have to cover all filed ids.
    for (const Scored& s : scored) sums[s.item] = s.score;
    std::size_t next = 0;
    for (ItemId item : ties.byRank) {
        if (sums[item] > 0.0) scored[next++] = {item, sums[item]};
    }
    scored.resize(next);
}

void IndexStorage::orderByScore(std::vector<Scored>& scored) {
    // Scores are sums of a few fixed weights, so there are usually only a handful of
    // distinct values: placing items by value keeps the order by id within each value
    // without a comparison sort.
    constexpr std::size_t maximumBuckets = 16;
    std::vector<double> values;
    for (const Scored& s : scored) {
        if (std::find(values.begin(), values.end(), s.score) != values.end()) continue;
        // A seventeenth distinct score switches to a stable sort, which keeps the same order among
        // equals.
        if (values.size() == maximumBuckets) {
            std::stable_sort(scored.begin(), scored.end(),
                             [](const Scored& a, const Scored& b) { return a.score > b.score; });
            return;
        }
        values.push_back(s.score);
    }
    if (values.size() <= 1) return;
    std::sort(values.begin(), values.end(), std::greater<>());
    // The extra slot shifts counts by one, so the running sum turns them into start positions.
    // Scores 1.1, 1.0, 1.1 give counts 0, 2, 1 and then starts 0, 2, 3: the 1.1 items begin at 0,
    // the 1.0 item at 2.
    std::vector<std::size_t> starts(values.size() + 1, 0);
    const auto bucketOf = [&](double score) {
        return static_cast<std::size_t>(std::find(values.begin(), values.end(), score) - values.begin());
    };
    for (const Scored& s : scored) ++starts[bucketOf(s.score) + 1];
    for (std::size_t b = 1; b < starts.size(); ++b) starts[b] += starts[b - 1];
    std::vector<Scored> ordered(scored.size());
    // Advancing the start after each placement keeps items of equal score in their incoming order.
    for (const Scored& s : scored) ordered[starts[bucketOf(s.score)]++] = s;
    scored.swap(ordered);
}

IndexStorage::Statistics IndexStorage::statistics() const {
    Statistics stats;
    stats.keys = keys_.size();
    stats.dates = dateLists_.size();
    stats.wordPostings = wordPostings_;
    stats.datePostings = datePostings_;

    std::size_t bytes = sizeof(*this);
    bytes += keys_.memoryBytes();
    bytes += postings_.capacity() * sizeof(PostingList);
    for (const PostingList& list : postings_) bytes += list.memoryBytes();
    // The table's size is an estimate: a pointer per bucket, then a link, the date and the list
    // per entry.
    bytes += dateLists_.bucket_count() * sizeof(void*);
    for (const auto& [date, list] : dateLists_) bytes += sizeof(void*) + sizeof(date) + vectorBytes(list);
    bytes += records_.capacity() * sizeof(ItemRecord);
    for (const ItemRecord& record : records_) {
        // The record headers are already in the capacity term above, so heap blocks alone are
        // added here.
        bytes += record.keys.memoryBytes() + record.dates.capacity() * sizeof(text::Instant);
    }
    bytes += grams_.memoryBytes();
    stats.memoryBytes = bytes;
    return stats;
}

}  // namespace glimmora::detail
