#pragma once
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "GlimmoraCore/CollectionDifference.h"
#include "GlimmoraCore/Index.h"
#include "GlimmoraCore/IndexContext.h"
#include "GlimmoraCore/IndexItem.h"
#include "GlimmoraCore/IndexSpeed.h"
#include "GlimmoraCore/SearchableRepresentation.h"
#include "GlimmoraCore/detail/ThreadSafeVendor.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/dispatch/ThreadChecks.h"
#include "platform/reactive/CurrentValueSubject.h"
#include "platform/text/DateDetector.h"
#include "platform/text/LemmaTagger.h"
#include "platform/text/WordTokenizer.h"

namespace glimmora {

// The front of the core library: indexes items in the background, publishes the progress of
// the first batch, and answers queries. One per watched folder.
//
// Every inserted item becomes one background operation that asks the item for its words and
// dates and files them in the index; every removed item becomes a barrier that takes it out
// again after all work queued before it. At most operationCount(speed) operations run at
// once, and each borrows one tagger and tokenizer pair from a pool of exactly that size.
//
// Lifetime: the object handed out by create() is the owner's. Dropping it (or calling stop())
// cancels every operation that has not started, so a paused indexer with queued work does
// not keep itself alive; an operation that is already running finishes on its own thread
// and releases what is left of the indexer when it ends. The owner's thread never waits for
// a running item.
template <IndexItem Item>
class Indexer {
    struct PrivateTag {};

public:
    struct Options {
        // Processors to plan for; the machine's when absent.
        std::optional<int> processorCount;
        // Makes the lemma taggers: one per pooled pair and one per query.
        LemmaTaggerFactory makeTagger = &text::makeDefaultLemmaTagger;
        // Finds dates in the items' text and in queries; no dates at all when null.
        std::shared_ptr<const text::DateDetector> detector = text::DateDetector::create();
        // Told about an item whose call threw (on the operation's thread); the item is not
        // indexed and the batch goes on either way.
        std::function<void(const Item&)> itemFailed;
        // Whether an item comes before another among equally scored results; the order the
        // items were first filed in when absent.
        typename Index<Item>::TieOrder tieOrder;
    };

    static std::shared_ptr<Indexer> create(IndexSpeed speed) { return create(speed, Options{}); }
    static std::shared_ptr<Indexer> create(IndexSpeed speed, Options options) {
        return std::make_shared<Indexer>(PrivateTag{}, speed, std::move(options));
    }

    Indexer(PrivateTag, IndexSpeed speed, Options options) {
        const int processors =
            options.processorCount.value_or(static_cast<int>(std::thread::hardware_concurrency()));
        if (!options.makeTagger) options.makeTagger = Options{}.makeTagger;
        core_ = std::make_shared<Core>(operationCount(speed, processors), std::move(options));
    }

    ~Indexer() { stop(); }

    Indexer(const Indexer&) = delete;
    Indexer& operator=(const Indexer&) = delete;

    // Queues the work for one difference between two successive item lists and returns at
    // once. completion receives the seconds from this call to the start of the batch's last
    // operation; it runs once, on an indexer thread, after every insertion and removal of the
    // batch (also for an empty batch), unless the indexer is stopped first. One call at a time.
    void indexItems(CollectionDifference<Item> diff, std::function<void(double seconds)> completion) {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        Core& core = *core_;
        dropUnchanged(diff);

        bool initialPass = false;
        if (!core.startingItemsCount) {
            initialPass = true;
            core.startingItemsCount = static_cast<int>(diff.insertions.size());
            if (*core.startingItemsCount > 0) {
                // No operation of this indexer exists yet, so this is the only writer.
                core.totalProgress.send(0.0);
                core.isFinished.send(false);
            }
        }
        const auto start = std::chrono::steady_clock::now();
        const std::weak_ptr<Core> weak = core_;

        auto finalOperation = dispatch::Operation::make(
            [weak, initialPass, start, completion = std::move(completion)] {
                const auto end = std::chrono::steady_clock::now();
                const auto strong = weak.lock();
                if (!strong || strong->stopped) return;
                // Ranking the new items now spares the first search after the batch.
                strong->index.prepareTieOrder();
                if (initialPass) strong->finishFirstBatch();
                if (completion) completion(std::chrono::duration<double>(end - start).count());
            });
        finalOperation->setQualityOfService(dispatch::QualityOfService::Background);

        for (auto& item : diff.insertions) {
            auto operation = dispatch::Operation::make([weak, item = std::move(item), initialPass] {
                // Holding the core while the item works lets a running operation finish
                // safely even when the owner lets go of the indexer meanwhile.
                if (const auto strong = weak.lock(); strong && !strong->stopped)
                    strong->indexInsertedItem(item, initialPass);
            });
            operation->setQualityOfService(dispatch::QualityOfService::Background);
            finalOperation->addDependency(operation);
            core.operationQueue.addOperation(operation);
        }
        for (auto& item : diff.removals) {
            core.operationQueue.addBarrierBlock([weak, item = std::move(item)] {
                if (const auto strong = weak.lock(); strong && !strong->stopped) strong->index.removeItem(item);
            });
        }
        core.operationQueue.addOperation(finalOperation);
    }

    // Queued operations stay queued until resume(); running ones go on to their end.
    void pause() { core_->operationQueue.setSuspended(true); }
    void resume() { core_->operationQueue.setSuspended(false); }

    // Cancels every operation that has not started; running ones finish. Afterwards the
    // indexer takes no more batches (their completions are never called) but still answers
    // queries from what it has indexed.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            if (stopped_) return;
            stopped_ = true;
        }
        core_->stopped = true;
        core_->operationQueue.cancelAllOperations();
    }

    // The items the text finds, best first. Synchronous, on the caller's thread, at any time.
    std::vector<Item> query(std::string_view text) const { return core_->index.query(text); }
    // The same with each item's summed score.
    std::vector<std::pair<Item, double>> scoredQuery(std::string_view text) const {
        return core_->index.scoredQuery(text);
    }

    // False while the first batch with insertions is being indexed. Published on the thread
    // that changes it.
    reactive::Published<bool>& isFinished() { return core_->isFinished; }
    const reactive::Published<bool>& isFinished() const { return core_->isFinished; }
    // The first batch's progress, from 0.0 to 1.0; later batches never move it.
    reactive::Published<double>& totalProgress() { return core_->totalProgress; }
    const reactive::Published<double>& totalProgress() const { return core_->totalProgress; }

private:
    struct TaggerAndTokenizer {
        std::unique_ptr<text::LemmaTagger> tagger;
        std::unique_ptr<text::WordTokenizer> tokenizer;
    };

    // What one insert operation shares with the callbacks it hands to its item.
    struct ItemCall {
        // Guards tagger and completed: a completion may come from any thread while the call
        // runs, and must not reach the tagger once the pair has gone back to the pool.
        std::mutex mutex;
        text::LemmaTagger* tagger = nullptr;
        bool completed = false;
        // Only touched under the progress lock.
        double lastProgress = 0.0;
        bool progressClosed = false;
    };

    // Everything the operations need. Queued operations only point at it weakly: what the
    // queue holds can never keep it alive.
    struct Core : std::enable_shared_from_this<Core> {
        Core(int concurrency, Options options)
            : index(options.detector, options.makeTagger, SubstringLookup::keyGrams, std::move(options.tieOrder)),
              indexContext(options.detector),
              vendor(concurrency, [makeTagger = options.makeTagger] {
                  TaggerAndTokenizer pair{makeTagger(), std::make_unique<text::WordTokenizer>()};
                  if (!pair.tagger) dispatch::fatalError("Indexer: the tagger factory made no tagger");
                  return pair;
              }),
              itemFailed(std::move(options.itemFailed)),
              operationQueue("com.korvane.glimmora.indexer") {
            operationQueue.setQualityOfService(dispatch::QualityOfService::Background);
            operationQueue.setMaxConcurrentOperationCount(concurrency);
        }

        void indexInsertedItem(const Item& item, bool initialPass) {
            const auto call = std::make_shared<ItemCall>();
            const std::weak_ptr<Core> weak = this->weak_from_this();
            vendor.vend([&](TaggerAndTokenizer& pair) {
                {
                    std::lock_guard lock(call->mutex);
                    call->tagger = pair.tagger.get();
                }
                // Once the call has returned, the item's callbacks no longer count.
                struct CloseCall {
                    Core& core;
                    ItemCall& call;
                    bool initialPass;
                    ~CloseCall() {
                        {
                            std::lock_guard lock(call.mutex);
                            call.tagger = nullptr;
                        }
                        if (initialPass) {
                            std::lock_guard lock(core.progressMutex);
                            call.progressClosed = true;
                        }
                    }
                } closeCall{*this, *call, initialPass};
                std::function<void(double)> progress = [weak, call, initialPass](double fraction) {
                    if (const auto strong = weak.lock()) strong->itemProgress(*call, initialPass, fraction);
                };
                std::function<void(SearchableRepresentation)> completion =
                    [weak, call, item, initialPass](SearchableRepresentation representation) {
                        if (const auto strong = weak.lock())
                            strong->itemCompleted(*call, item, initialPass, std::move(representation));
                    };
                try {
                    // An item that can give its words packed is asked for them so.
                    if constexpr (requires { item.searchableWordList(indexContext, *pair.tokenizer, progress, completion); }) {
                        item.searchableWordList(indexContext, *pair.tokenizer, progress, completion);
                    } else {
                        item.searchableRepresentation(indexContext, *pair.tokenizer, progress, completion);
                    }
                } catch (...) {
                    // An item that fails is not indexed; the batch goes on.
                    if (itemFailed) {
                        try {
                            itemFailed(item);
                        } catch (...) {
                        }
                    }
                }
            });
        }

        void itemProgress(ItemCall& call, bool initialPass, double fraction) {
            if (!initialPass || std::isnan(fraction)) return;
            fraction = std::clamp(fraction, 0.0, 1.0);
            std::lock_guard lock(progressMutex);
            if (call.progressClosed) return;
            setCompleted(completed + (fraction - call.lastProgress));
            call.lastProgress = fraction;
        }

        void itemCompleted(ItemCall& call, const Item& item, bool initialPass, SearchableRepresentation representation) {
            std::lock_guard lock(call.mutex);
            if (call.tagger == nullptr || call.completed) return;
            call.completed = true;
            // Filed together with what other operations file at the same time.
            const typename Index<Item>::Filing filing{item, representation.words, representation.dates,
                                                      &representation.wordList};
            index.insertAll(std::span(&filing, 1), *call.tagger);
            if (!initialPass) return;
            std::lock_guard progressLock(progressMutex);
            // The item's share is whole now; a stray progress call after this must not
            // move the total again.
            setCompleted(completed + (1.0 - call.lastProgress));
            call.lastProgress = 1.0;
            call.progressClosed = true;
        }

        // Only under the progress lock.
        void setCompleted(double value) {
            completed = value;
            if (startingItemsCount && *startingItemsCount > 0)
                totalProgress.send(std::clamp(completed / static_cast<double>(*startingItemsCount), 0.0, 1.0));
        }

        void finishFirstBatch() {
            std::lock_guard lock(progressMutex);
            isFinished.send(true);
        }

        reactive::Published<bool> isFinished{true};
        reactive::Published<double> totalProgress{1.0};
        Index<Item> index;
        IndexContext indexContext;
        // Written once, by the first batch, before any operation exists.
        std::optional<int> startingItemsCount;
        detail::ThreadSafeVendor<TaggerAndTokenizer> vendor;
        const std::function<void(const Item&)> itemFailed;
        // Orders the progress and the finished flag as they are published; a plain lock, as
        // every item takes it once or twice.
        std::mutex progressMutex;
        double completed = 0.0;
        std::atomic<bool> stopped{false};
        // Last, so it goes first: nothing queued outlives the state it would touch.
        dispatch::OperationQueue operationQueue;
    };

    // An element that a difference both removes and inserts has only moved (unchanged items
    // with equal sort keys can swap places). Queuing both would index it again and then take
    // every occurrence of it out, leaving it unsearchable, so both sides are dropped.
    static void dropUnchanged(CollectionDifference<Item>& diff) {
        if (diff.insertions.empty() || diff.removals.empty()) return;
        std::unordered_map<Item, std::size_t> removed;
        for (const auto& item : diff.removals) ++removed[item];
        std::unordered_map<Item, std::size_t> matched;
        std::vector<Item> insertions;
        insertions.reserve(diff.insertions.size());
        for (auto& item : diff.insertions) {
            const auto found = removed.find(item);
            if (found != removed.end() && found->second > 0) {
                --found->second;
                ++matched[item];
            } else {
                insertions.push_back(std::move(item));
            }
        }
        if (matched.empty()) {
            diff.insertions = std::move(insertions);
            return;
        }
        std::vector<Item> removals;
        removals.reserve(diff.removals.size());
        for (auto& item : diff.removals) {
            const auto found = matched.find(item);
            if (found != matched.end() && found->second > 0) {
                --found->second;
            } else {
                removals.push_back(std::move(item));
            }
        }
        diff.insertions = std::move(insertions);
        diff.removals = std::move(removals);
    }

    std::shared_ptr<Core> core_;
    std::mutex mutex_;
    bool stopped_ = false;
};

}  // namespace glimmora
