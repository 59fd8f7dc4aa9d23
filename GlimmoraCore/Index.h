#pragma once
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "GlimmoraCore/SubstringLookup.h"
#include "GlimmoraCore/detail/IndexStorage.h"
#include "GlimmoraCore/detail/QueryResult.h"
#include "GlimmoraCore/SearchableRepresentation.h"
#include "GlimmoraCore/WordProcessor.h"
#include "platform/dispatch/ConcurrentQueue.h"
#include "platform/text/DateDetector.h"
#include "platform/text/LemmaTagger.h"
#include "platform/text/TextUtilities.h"
#include "platform/text/Utf8.h"

namespace glimmora {

using LemmaTaggerFactory = std::function<std::unique_ptr<text::LemmaTagger>()>;

// The word and date index of one indexer, with the weighted query.
//
// Items are filed under words (or, for words the index does not hold yet, their lemmas)
// and under calendar days. Every change is a barrier on the access queue and returns once
// queued, except insertAll's, whose filings wait in a list until enough have come or
// anything else needs the index (see insertAll); reads run side by side on the caller's
// thread and see every change queued or handed over before them. Keys are canonically composed (NFC) texts, and so are query terms, so
// equivalent spellings of a word meet.
template <class Item, class Hash = std::hash<Item>>
class Index {
public:
    using ItemSet = std::unordered_set<Item, Hash>;
    using ResultSet = std::unordered_set<detail::QueryResult<Item>, detail::QueryResultHash<Item, Hash>>;

    struct TermMatches {
        ItemSet exact;
        ItemSet substring;
    };
    struct WordPartition {
        WordSet unknown;  // not a key yet: filed under the lemma
        WordSet known;    // a key already (also with an empty list): filed unchanged
    };
    using Statistics = detail::IndexStorage::Statistics;

    static constexpr const char* accessQueueLabel = "com.Korvane.Glimmora.index_access";
    static constexpr unsigned queryTagOptions = text::OmitPunctuation | text::OmitWhitespace | text::OmitOther;

    // Whether an item comes before another among equally scored results.
    using TieOrder = std::function<bool(const Item&, const Item&)>;

    // detector: finds dates in query texts (absent: queries find no dates). makeTagger: a
    // new tagger for each query. tieOrder: the order of equally scored results (absent: the
    // order the items were first filed in).
    Index(std::shared_ptr<const text::DateDetector> detector, LemmaTaggerFactory makeTagger,
          SubstringLookup lookup = SubstringLookup::keyGrams, TieOrder tieOrder = {})
        : storage_(lookup), detector_(std::move(detector)), makeTagger_(std::move(makeTagger)),
          tieOrder_(std::move(tieOrder)) {
        // The queue's thread is started here, so that it runs as the thread making the index
        // does (the application's, not lowered): every filing goes through it, and started
        // later from a background indexer thread it would share that thread's low priority
        // with the very threads that wait for it.
        accessQueue_.asyncBarrier([] {});
    }

    Index() : Index(text::DateDetector::create(), &text::makeDefaultLemmaTagger) {}

    Index(const Index&) = delete;
    Index& operator=(const Index&) = delete;

    // Files the item under the calendar day of each date: a date read with its time of day
    // ("Tue, 14 Nov 2023 09:41:07 +0100") and one without ("2023-11-14") meet. Two dates
    // of one day list the item twice.
    void insertDates(const DateSet& dates, const Item& item) {
        if (dates.empty()) return;
        std::vector<text::Instant> days;
        days.reserve(dates.size());
        for (text::Instant date : dates) days.push_back(dayOf(date));
        queueChange([this, item, dates = std::move(days)] {
            const detail::IndexStorage::ItemId id = idFor(item);
            for (text::Instant date : dates) storage_.fileDate(id, date);
        });
    }

    // The tagger is used on the caller's thread only, outside the queue, and only for
    // words the index does not hold yet.
    void insertWords(const WordSet& words, const Item& item, text::LemmaTagger& tagger) {
        if (words.empty()) return;
        // ASCII words are already NFC and are looked at in place; others are composed.
        std::vector<std::string> composed;
        std::vector<std::string_view> normalizedWords;
        normalizedWords.reserve(words.size());
        for (const std::string& word : words) {
            if (text::isAscii(word)) {
                normalizedWords.push_back(word);
            } else {
                composed.push_back(text::toNFC(word));
            }
        }
        normalizedWords.insert(normalizedWords.end(), composed.begin(), composed.end());

        std::vector<std::string_view> unknown;
        std::vector<detail::IndexStorage::KeyId> knownKeys;
        knownKeys.reserve(normalizedWords.size());
        readFiled([&] { storage_.findKeys(normalizedWords, knownKeys, unknown); });

        // The split and the filing are separate blocks: a word that another item files
        // in between is still lemmatised here.
        std::vector<std::string> filedTexts;
        filedTexts.reserve(unknown.size());
        for (std::string_view word : unknown) {
            std::optional<std::string> lemma =
                WordProcessor::isTooLongForVariants(word) ? std::nullopt : lemmaOf(tagger, word);
            filedTexts.push_back(lemma ? detail::IndexStorage::normalized(*lemma) : std::string(word));
        }

        queueChange(
            [this, item, keys = std::move(knownKeys), texts = std::move(filedTexts)]() mutable {
                const detail::IndexStorage::ItemId id = idFor(item);
                {
                    std::unique_lock keysLock(keysMutex_);
                    ++keyGeneration_;
                    for (const std::string& text : texts) keys.push_back(storage_.keyFor(text));
                }
                // The filed texts are a set: a lemma equal to a held word counts once.
                std::sort(keys.begin(), keys.end());
                keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
                storage_.fileWords(id, std::move(keys));
            });
    }

    // What insertAll files for one item: its words and dates, as insertWords and
    // insertDates take them. Only read during the call.
    struct Filing {
        const Item& item;
        const WordSet& words;
        const DateSet& dates;
        // More words of the item, when it gives some packed.
        const WordList* wordList = nullptr;
    };

    // Files several items, each as insertDates and insertWords would, with one read for
    // all of them (each new word lemmatised once) on the caller's thread.
    //
    // The filings wait in a list, and one change files a whole run of them once enough
    // have come: indexer threads filing item after item then neither queue a change per
    // item nor wait behind one at every read. Anything else that uses the index (a query,
    // another change, prepareTieOrder) files the waiting ones first, so every read after
    // the call still sees them. Whether a word is a key is decided again when the item is
    // filed: a word that became a key meanwhile is filed unchanged, as if the read had
    // come just then.
    //
    // A word that is no key but was lemmatised before, by any caller, is filed under the
    // lemma's key without asking the tagger again: a folder repeats its inflected words
    // ("files", "opened") in item after item, and they never become keys themselves. So
    // every tagger handed to one index must give a word the same lemma (the indexer's
    // taggers all come from one factory).
    void insertAll(std::span<const Filing> filings, text::LemmaTagger& tagger) {
        if (filings.empty()) return;
        struct Words {
            std::vector<std::string> composed;  // the non-ASCII words, composed
            std::vector<std::string_view> all;
            std::vector<std::string_view> unknown;
        };
        // Reused from call to call: an indexer thread files item after item.
        thread_local std::vector<Words> words;
        if (words.size() < filings.size()) words.resize(filings.size());
        for (std::size_t i = 0; i < filings.size(); ++i) {
            words[i].composed.clear();
            words[i].all.clear();
            words[i].unknown.clear();
        }
        std::vector<Prepared> prepared(filings.size());
        for (std::size_t i = 0; i < filings.size(); ++i) {
            Prepared& p = prepared[i];
            Words& w = words[i];
            p.days.reserve(filings[i].dates.size());
            for (text::Instant date : filings[i].dates) p.days.push_back(dayOf(date));
            const WordList* more = filings[i].wordList;
            w.all.reserve(filings[i].words.size() + (more ? more->size() : 0));
            const auto add = [&w](std::string_view word) {
                if (text::isAscii(word)) w.all.push_back(word);
                else w.composed.push_back(text::toNFC(word));
            };
            for (const std::string& word : filings[i].words) add(word);
            if (more) {
                for (std::size_t k = 0; k < more->size(); ++k) add((*more)[k]);
            }
            w.all.insert(w.all.end(), w.composed.begin(), w.composed.end());
            p.knownKeys.reserve(w.all.size());
            w.unknown.reserve(w.all.size());
        }
        {
            // Only the keys are looked at, so this read need not wait for the changes
            // filing postings meanwhile.
            std::shared_lock keysLock(keysMutex_);
            for (std::size_t i = 0; i < filings.size(); ++i) {
                prepared[i].keyGeneration = keyGeneration_;
                std::vector<std::string_view>& unknown = words[i].unknown;
                storage_.findKeys(words[i].all, prepared[i].knownKeys, unknown);
                // Words lemmatised before: their lemma's key is known.
                prepared[i].lemmatised.reserve(unknown.size());
                std::size_t kept = 0;
                for (std::string_view word : unknown) {
                    if (const auto found = lemmaKeys_.find(word); found != lemmaKeys_.end()) {
                        prepared[i].lemmatised.push_back({std::string(word), found->second, 0});
                    } else {
                        unknown[kept++] = word;
                    }
                }
                unknown.resize(kept);
            }
        }
        // The filing's keys go in ascending; sorted here rather than in the change.
        for (Prepared& p : prepared) std::sort(p.knownKeys.begin(), p.knownKeys.end());
        std::unordered_map<std::string_view, std::string> lemmas;
        for (std::size_t i = 0; i < filings.size(); ++i) {
            Prepared& p = prepared[i];
            p.item = filings[i].item;
            p.filedTexts.reserve(words[i].unknown.size());
            for (std::string_view word : words[i].unknown) {
                auto [at, isNew] = lemmas.try_emplace(word);
                if (isNew) {
                    std::optional<std::string> lemma =
                        WordProcessor::isTooLongForVariants(word) ? std::nullopt : lemmaOf(tagger, word);
                    at->second = lemma ? detail::IndexStorage::normalized(*lemma) : std::string(word);
                }
                // A word filed as it stands becomes a key; one filed under another text
                // never does, so it is looked at again when it is filed.
                if (at->second != word) {
                    p.lemmatised.push_back({std::string(word), std::nullopt, static_cast<std::uint32_t>(p.filedTexts.size())});
                }
                p.filedTexts.push_back(at->second);
            }
        }
        std::unique_lock lock(pendingMutex_);
        // Callers faster than the filing wait here rather than pile up what they prepared.
        pendingRoom_.wait(lock, [this] { return pending_.size() < waitingFilingsRoom; });
        pending_.insert(pending_.end(), std::make_move_iterator(prepared.begin()),
                        std::make_move_iterator(prepared.end()));
        pendingEnd_ += prepared.size();
        queueDrainIfDue();
    }

    void removeItem(const Item& item) {
        queueChange([this, item] {
            if (const auto found = ids_.find(std::cref(item)); found != ids_.end()) storage_.removeItem(found->second);
        });
    }

    // The items the text hits, highest summed score first.
    std::vector<Item> query(std::string_view text) const {
        std::vector<Item> items;
        runQuery(text, [&](std::size_t count) { items.reserve(count); },
                 [&](const Item& item, double) { items.push_back(item); });
        return items;
    }

    // The same, naming the index's own copies of the items instead of copying them: the
    // references stay valid as long as the index (an item is stored once and never moves).
    std::vector<std::reference_wrapper<const Item>> queryReferences(std::string_view text) const {
        std::vector<std::reference_wrapper<const Item>> items;
        runQuery(text, [&](std::size_t count) { items.reserve(count); },
                 [&](const Item& item, double) { items.push_back(std::cref(item)); });
        return items;
    }

    // The same query with each item's summed score, highest first.
    std::vector<std::pair<Item, double>> scoredQuery(std::string_view text) const {
        std::vector<std::pair<Item, double>> scored;
        runQuery(text, [&](std::size_t count) { scored.reserve(count); },
                 [&](const Item& item, double score) { scored.emplace_back(item, score); });
        return scored;
    }

    // --- Steps of the query and of the filing, public for tests. ---

    // The terms of a query: every token of the lowercased text and every token's lemma,
    // canonically composed, each once.
    static WordSet queryTerms(text::LemmaTagger& tagger, std::string_view text) {
        WordSet terms;
        for (text::TaggedToken& token : tagger.tag(text::toLower(text), queryTagOptions)) {
            if (token.lemma) terms.insert(detail::IndexStorage::normalized(*token.lemma));
            terms.insert(detail::IndexStorage::normalized(token.text));
        }
        return terms;
    }

    // Exact hits: the items listed under the key equal to the term. Substring hits (terms
    // of at least four characters): the items listed under any key that contains the term.
    TermMatches termMatches(std::string_view term) const {
        TermMatches matches;
        const std::string normalizedTerm = detail::IndexStorage::normalized(term);
        readFiled([&] {
            for (detail::IndexStorage::ItemId id : storage_.exactHits(normalizedTerm)) matches.exact.insert(items_[id]);
            if (detail::IndexStorage::characterCount(normalizedTerm) >= detail::queryweight::minimumSubstringLength) {
                for (detail::IndexStorage::ItemId id : storage_.substringHits(normalizedTerm)) {
                    matches.substring.insert(items_[id]);
                }
            }
        });
        return matches;
    }

    // Both kinds of hit weigh 1.1, an exact hit alone 1.0, a substring hit alone 0.1.
    static ResultSet weightedResults(const ItemSet& exact, const ItemSet& substring) {
        ResultSet results;
        for (const Item& item : exact) {
            results.insert({item, substring.contains(item) ? detail::queryweight::exactAndSubstring : detail::queryweight::exactOnly});
        }
        for (const Item& item : substring) {
            if (!exact.contains(item)) results.insert({item, detail::queryweight::substringOnly});
        }
        return results;
    }

    // Splits words into those that are not keys yet and those that are, in one read.
    WordPartition partitionKnownWords(const WordSet& words) const {
        WordPartition partition;
        readFiled([&] {
            for (const std::string& word : words) {
                (storage_.findKey(detail::IndexStorage::normalized(word)) ? partition.known : partition.unknown).insert(word);
            }
        });
        return partition;
    }

    // The tag of the last token of the word, enumerated with no options; absent when that
    // token has none or the word gives no token.
    static std::optional<std::string> lemmaOf(text::LemmaTagger& tagger, std::string_view word) {
        std::vector<text::TaggedToken> tokens = tagger.tag(word, text::TagOptionsNone);
        if (tokens.empty() || !tokens.back().lemma || tokens.back().lemma->empty()) return std::nullopt;
        return std::move(tokens.back().lemma);
    }

    // Files the filings insertAll handed over and brings the order of equally scored
    // results up to date with every item, so that the next query need not (queries do both
    // themselves when items came since).
    void prepareTieOrder() const {
        readFiled([&] {
            if (tieOrder_) tieRanks();
        });
    }

    // Sizes of the structures, read like a query (so it also waits for queued changes).
    Statistics statistics() const {
        Statistics stats;
        readFiled([&] {
            stats = storage_.statistics();
            stats.memoryBytes += sizeof(*this) + items_.size() * sizeof(Item) +
                                 ids_.bucket_count() * sizeof(void*) +
                                 ids_.size() * (sizeof(void*) + sizeof(std::size_t) + sizeof(ItemRef) + sizeof(detail::IndexStorage::ItemId)) +
                                 lemmaKeys_.bucket_count() * sizeof(void*);
            for (const auto& [word, key] : lemmaKeys_) {
                stats.memoryBytes += sizeof(void*) + sizeof(std::size_t) + sizeof(word) + sizeof(key);
                if (word.capacity() > std::string().capacity()) stats.memoryBytes += word.capacity() + 1;
            }
        });
        return stats;
    }

private:
    using ItemRef = std::reference_wrapper<const Item>;
    struct ItemRefHash {
        std::size_t operator()(ItemRef item) const { return Hash{}(item.get()); }
    };
    struct ItemRefEqual {
        bool operator()(ItemRef a, ItemRef b) const { return a.get() == b.get(); }
    };

    // One item's filing as insertAll prepared it: the keys it found, the texts of the new
    // words (their lemmas) and the days of its dates.
    struct Prepared {
        Item item;
        std::vector<text::Instant> days;
        std::vector<detail::IndexStorage::KeyId> knownKeys;
        std::vector<std::string> filedTexts;
        // The words that were no keys at the read and are filed under another text: under
        // the key remembered for them, or under their lemma in filedTexts.
        struct Lemmatised {
            std::string word;
            std::optional<detail::IndexStorage::KeyId> rememberedKey;
            std::uint32_t filedText;
        };
        std::vector<Lemmatised> lemmatised;
        // keyGeneration_ at the read: when it is still the same at the filing, no word can
        // have become a key since.
        std::uint64_t keyGeneration = 0;
    };

    // Waiting filings are handed over until this many wait, unless something else needs the
    // index first; callers wait while the list holds the larger number.
    static constexpr std::size_t waitingFilingsLimit = 64;
    static constexpr std::size_t waitingFilingsRoom = 1024;
    // The most filings one change files before it lets other blocks have their turn.
    static constexpr std::size_t filingsPerChange = 4096;

    // Where the list of waiting filings ends now, for a block to file what waits before it;
    // 0 when nothing waits.
    std::uint64_t waitingMark() const {
        std::lock_guard lock(pendingMutex_);
        ++fences_;
        return pending_.empty() ? 0 : pendingEnd_;
    }

    // Queues a change that first files what was handed over before it. The mark is taken
    // and the change queued under one lock, so that a filing change queued meanwhile knows
    // of it (see drainWaiting).
    template <class Change>
    void queueChange(Change&& change) {
        std::lock_guard lock(pendingMutex_);
        ++fences_;
        const std::uint64_t upTo = pending_.empty() ? 0 : pendingEnd_;
        accessQueue_.asyncBarrier([this, upTo, change = std::forward<Change>(change)]() mutable {
            fileWaiting(upTo);
            change();
        });
    }

    // With the pending lock held: queues the change that files the waiting filings when
    // enough wait and none is queued.
    void queueDrainIfDue() {
        if (drainQueued_ || pending_.size() < waitingFilingsLimit) return;
        drainQueued_ = true;
        accessQueue_.asyncBarrier([this, upTo = pendingEnd_, fences = fences_] { drainWaiting(upTo, fences); });
    }

    // Inside the change insertAll queued: files what waits, and what comes meanwhile, until
    // the list is empty or the change has had its share. Filings handed over after another
    // block took its mark must wait for that block, so then only those before upTo go.
    void drainWaiting(std::uint64_t upTo, std::uint64_t fencesThen) {
        std::size_t filed = 0;
        for (;;) {
            std::uint64_t until = upTo;
            {
                std::lock_guard lock(pendingMutex_);
                if (fences_ == fencesThen) until = pendingEnd_;
                const std::uint64_t first = pendingEnd_ - pending_.size();
                if (until <= first || filed >= filingsPerChange) {
                    drainQueued_ = false;
                    // What came meanwhile gets a change of its own.
                    queueDrainIfDue();
                    return;
                }
                filed += static_cast<std::size_t>(until - first);
            }
            fileWaiting(until);
        }
    }

    // A read that sees every filing handed over before the call: when some wait, it runs
    // alone, after filing them.
    template <class Read>
    void readFiled(Read&& read) const {
        const std::uint64_t upTo = waitingMark();
        if (upTo == 0) {
            accessQueue_.sync(read);
            return;
        }
        accessQueue_.syncBarrier([&] {
            // Filing changes only what the index holds, never what it answers for the
            // filings already handed over.
            const_cast<Index*>(this)->fileWaiting(upTo);
            read();
        });
    }

    // Inside a barrier: files the waiting filings handed over before the mark, in the order
    // they came.
    void fileWaiting(std::uint64_t upTo) {
        std::vector<Prepared> filings;
        {
            std::lock_guard lock(pendingMutex_);
            const std::uint64_t first = pendingEnd_ - pending_.size();
            if (upTo <= first) return;
            const auto count = static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(upTo - first, pending_.size()));
            filings.assign(std::make_move_iterator(pending_.begin()), std::make_move_iterator(pending_.begin() + count));
            pending_.erase(pending_.begin(), pending_.begin() + count);
            // Those handed over after the mark may be many: they are filed by a change
            // of their own.
            queueDrainIfDue();
        }
        pendingRoom_.notify_all();
        std::vector<bool> refiled;
        std::vector<bool> textRefiled;
        std::vector<detail::IndexStorage::KeyId> added;
        std::vector<detail::IndexStorage::KeyId> textKeys;
        for (Prepared& p : filings) {
            if (p.days.empty() && p.knownKeys.empty() && p.filedTexts.empty() && p.lemmatised.empty()) continue;
            const detail::IndexStorage::ItemId id = idFor(p.item);
            for (text::Instant day : p.days) storage_.fileDate(id, day);
            if (p.knownKeys.empty() && p.filedTexts.empty() && p.lemmatised.empty()) continue;
            added.clear();
            // Only changes make keys and remembered lemmas, and they never overlap, so here
            // they are read without the lock; it is taken only to add some.
            // A word that became a key since the read is filed unchanged, as the read would
            // have found it; decided before this item makes keys of its own texts.
            refiled.assign(p.lemmatised.size(), false);
            textRefiled.assign(p.filedTexts.size(), false);
            const bool keysMadeSince = p.keyGeneration != keyGeneration_;
            for (std::size_t i = 0; i < p.lemmatised.size(); ++i) {
                const auto& entry = p.lemmatised[i];
                if (!keysMadeSince) {
                    if (entry.rememberedKey) added.push_back(*entry.rememberedKey);
                } else if (const auto key = storage_.findKey(entry.word)) {
                    added.push_back(*key);
                    refiled[i] = true;
                    if (!entry.rememberedKey) textRefiled[entry.filedText] = true;
                } else if (entry.rememberedKey) {
                    added.push_back(*entry.rememberedKey);
                }
            }
            textKeys.assign(p.filedTexts.size(), 0);
            bool makesKeys = false;
            for (std::size_t t = 0; t < p.filedTexts.size(); ++t) {
                if (textRefiled[t]) continue;
                if (const auto key = storage_.findKey(p.filedTexts[t])) {
                    textKeys[t] = *key;
                } else {
                    makesKeys = true;
                }
            }
            const auto remembers = [&](std::size_t i) {
                const auto& entry = p.lemmatised[i];
                return !refiled[i] && !entry.rememberedKey && !lemmaKeys_.contains(entry.word);
            };
            bool remembersLemmas = false;
            for (std::size_t i = 0; i < p.lemmatised.size() && !remembersLemmas; ++i) remembersLemmas = remembers(i);
            if (makesKeys || remembersLemmas) {
                std::unique_lock keysLock(keysMutex_);
                if (makesKeys) ++keyGeneration_;
                for (std::size_t t = 0; t < p.filedTexts.size(); ++t) {
                    if (!textRefiled[t]) textKeys[t] = storage_.keyFor(p.filedTexts[t]);
                }
                // The word never becomes a key itself, so its lemma's key is remembered.
                for (std::size_t i = 0; i < p.lemmatised.size(); ++i) {
                    if (remembers(i)) {
                        auto& entry = p.lemmatised[i];
                        lemmaKeys_.try_emplace(std::move(entry.word), textKeys[entry.filedText]);
                    }
                }
            }
            for (std::size_t t = 0; t < p.filedTexts.size(); ++t) {
                if (!textRefiled[t]) added.push_back(textKeys[t]);
            }
            // The filed texts are a set: a lemma equal to a held word counts once.
            std::sort(added.begin(), added.end());
            std::vector<detail::IndexStorage::KeyId> keys;
            keys.reserve(p.knownKeys.size() + added.size());
            std::merge(p.knownKeys.begin(), p.knownKeys.end(), added.begin(), added.end(), std::back_inserter(keys));
            keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
            storage_.fileWords(id, std::move(keys));
        }
    }

    // Inside a barrier: the item's id, given on its first filing and kept for its life, so
    // an item filed again after its removal gets its old id back.
    detail::IndexStorage::ItemId idFor(const Item& item) {
        if (const auto found = ids_.find(std::cref(item)); found != ids_.end()) return found->second;
        const auto id = static_cast<detail::IndexStorage::ItemId>(items_.size());
        const Item& stored = items_.emplace_back(item);
        ids_.emplace(std::cref(stored), id);
        return id;
    }

    // The key of a date: the start of its calendar day in the detector's zone (UTC without
    // a detector), counted like a UTC instant.
    text::Instant dayOf(text::Instant date) const {
        const std::chrono::sys_days day =
            detector_ ? detector_->localDay(date) : std::chrono::floor<std::chrono::days>(date);
        return std::chrono::time_point_cast<std::chrono::seconds>(day);
    }

    // How many hits ahead runQuery asks for an item's record; the item itself twice as far.
    static constexpr std::size_t prefetchDistance = 16;

    // Items that share a record may say where it is, to have it read before it is copied.
    static void prefetchRecord(const Item& item) {
        if constexpr (requires { item.prefetch(); }) item.prefetch();
    }

    template <class Reserve, class Emit>
    void runQuery(std::string_view text, Reserve&& reserve, Emit&& emit) const {
        std::vector<text::Instant> dates;
        if (detector_) {
            for (const text::DateMatch& match : detector_->matches(text)) dates.push_back(dayOf(match.date));
        }
        std::vector<std::string> terms;
        if (std::unique_ptr<text::LemmaTagger> tagger = makeTagger_ ? makeTagger_() : nullptr) {
            WordSet termSet = queryTerms(*tagger, text);
            terms.assign(std::make_move_iterator(termSet.begin()), std::make_move_iterator(termSet.end()));
        }
        if (dates.empty() && terms.empty()) return;
        readFiled([&] {
            const std::shared_ptr<const detail::IndexStorage::TieRanks> ties = tieOrder_ ? tieRanks() : nullptr;
            const std::vector<detail::IndexStorage::Scored> scored = storage_.score(dates, terms, ties.get());
            reserve(scored.size());
            // Tens of thousands of hits name items all over memory, and copying an item that
            // shares its record writes the record's reference count: one cache miss after
            // another, most of a large query's time. Asking for the items and then their
            // records some hits ahead lets those misses overlap.
            const std::size_t count = scored.size();
            for (std::size_t i = 0; i < count; ++i) {
                if (i + 2 * prefetchDistance < count) {
                    __builtin_prefetch(&items_[scored[i + 2 * prefetchDistance].item]);
                }
                if (i + prefetchDistance < count) prefetchRecord(items_[scored[i + prefetchDistance].item]);
                emit(items_[scored[i].item], scored[i].score);
            }
        });
    }

    // Inside a read or a barrier: every item in the tie order. Items are only ever added, so
    // the order of the items already ranked stands; those filed since are sorted and merged
    // in. Reads run side by side, hence the lock.
    std::shared_ptr<const detail::IndexStorage::TieRanks> tieRanks() const {
        using ItemId = detail::IndexStorage::ItemId;
        std::lock_guard lock(tieMutex_);
        const std::size_t ranked = ties_ ? ties_->byRank.size() : 0;
        if (ties_ && ranked == items_.size()) return ties_;
        const auto before = [this](ItemId a, ItemId b) { return tieOrder_(items_[a], items_[b]); };
        std::vector<ItemId> added(items_.size() - ranked);
        for (std::size_t i = 0; i < added.size(); ++i) added[i] = static_cast<ItemId>(ranked + i);
        std::stable_sort(added.begin(), added.end(), before);
        auto next = std::make_shared<detail::IndexStorage::TieRanks>();
        next->byRank.reserve(items_.size());
        if (ties_) {
            std::merge(ties_->byRank.begin(), ties_->byRank.end(), added.begin(), added.end(),
                       std::back_inserter(next->byRank), before);
        } else {
            next->byRank = std::move(added);
        }
        next->rankOf.resize(next->byRank.size());
        for (std::size_t rank = 0; rank < next->byRank.size(); ++rank) {
            next->rankOf[next->byRank[rank]] = static_cast<std::uint32_t>(rank);
        }
        ties_ = std::move(next);
        return ties_;
    }

    // Touched only inside accessQueue_ blocks.
    detail::IndexStorage storage_;
    std::deque<Item> items_;  // by id; a deque keeps them in place for ids_
    std::unordered_map<ItemRef, detail::IndexStorage::ItemId, ItemRefHash, ItemRefEqual> ids_;
    // The key each word that insertAll lemmatised to another text was filed under.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, detail::IndexStorage::KeyId, TextHash, std::equal_to<>> lemmaKeys_;
    // insertAll looks keys up outside the access queue, while changes file postings: this
    // keeps those lookups apart from the making of keys and of lemmaKeys_ entries (which
    // only changes do). Reads on the access queue never meet a change, so they need not take it.
    mutable std::shared_mutex keysMutex_;
    // Counts the times changes made keys; changed under keysMutex_ held alone.
    std::uint64_t keyGeneration_ = 0;

    // Filings insertAll prepared, waiting to be filed, in the order they came; pendingEnd_
    // counts every filing ever handed over.
    mutable std::mutex pendingMutex_;
    std::deque<Prepared> pending_;
    std::uint64_t pendingEnd_ = 0;
    bool drainQueued_ = false;
    // How many blocks took a mark so far.
    mutable std::uint64_t fences_ = 0;
    std::condition_variable pendingRoom_;

    const std::shared_ptr<const text::DateDetector> detector_;
    const LemmaTaggerFactory makeTagger_;
    const TieOrder tieOrder_;
    mutable std::mutex tieMutex_;
    mutable std::shared_ptr<const detail::IndexStorage::TieRanks> ties_;
    // Last, so it is destroyed first: the barriers still queued then run while the maps
    // they change exist.
    mutable dispatch::ConcurrentQueue accessQueue_{accessQueueLabel};
};

}  // namespace glimmora
