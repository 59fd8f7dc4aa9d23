/*
 * Turns edits of the search text into searches and merges their results with the model's published
 * values for the two outputs. Text is trimmed and debounced, then sent with the selected folder as
 * a request; the search queue runs it, and the result returns to the main scheduler, where the
 * grid and status chains combine it with the list, columns, progress and folders. Folder changes
 * and indexing progress send the current text through the same path again. The sinks hold the
 * shared state weakly, so it can go away while deliveries are still pending.
 */
#include "shell/app/SearchBindings.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <tuple>
#include <utility>

#include "library/GlimmoraDataSource.h"
#include "library/PreferencesDataSource.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/reactive/Cancellable.h"
#include "platform/reactive/CombineLatest.h"
#include "platform/reactive/PassthroughSubject.h"
#include "platform/text/TextUtilities.h"

namespace glimmora {

namespace {

// One search: the text and the folder selected when it was handed out. The folder is
// captured on the main thread, so the search queue never reads the model while the main
// thread replaces the selection.
struct SearchRequest {
    std::string text;
    // Shared ownership keeps the folder alive through its search even if another one is selected
    // meanwhile.
    std::shared_ptr<DirectoryDataSource> folder;
};

}  // namespace

// Must be owned by a shared_ptr before setUp() or indexingProgressed() runs, since both call
// weak_from_this().
struct SearchBindings::State : std::enable_shared_from_this<State> {
    std::shared_ptr<GlimmoraDataSource> model;
    Outputs outputs;
    Searcher searcher;
    reactive::Scheduler* debounceScheduler = nullptr;
    reactive::Scheduler* mainScheduler = nullptr;
    dispatch::Clock::duration debounce{};

    // Read by the search queue: once false, searches give no result.
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
    reactive::PassthroughSubject<SearchRequest> requests;
    // Main thread only.
    std::string currentText;
    // Compared by address only, to tell a new selection from a new list of the same folder; never
    // dereferenced.
    DirectoryDataSource* lastFolder = nullptr;
    // Starts true, so a first progress value that is already finished does not count as the end of
    // an indexing run.
    bool lastFinished = true;
    // While the first indexing runs, the current search is run again as items are filed,
    // at most once per kIndexingRefreshInterval.
    bool indexingRefreshPending = false;
    // Absent until the first refresh of a run, which therefore goes out without a wait.
    std::optional<dispatch::Clock::time_point> lastIndexingRefresh;

    // Declared before the subscriptions, so that they are cancelled while it still exists.
    dispatch::SerialQueue searchingQueue{kSearchQueueLabel};
    // Refers to the queue above, so it has to be declared after it.
    reactive::SerialQueueScheduler searchingScheduler{searchingQueue};
    reactive::CancellableBag holders;

    // Empty text is sent as well: its request yields the "no search" result, which replaces the
    // results of the previous text.
    void submit() { requests.send(SearchRequest{currentText, model->selectedDataSource()}); }

    // Results must follow the folder and the index: the same text is searched again when
    // another folder is selected and when indexing of the first listing finishes.
    void refreshIfSearching() {
        if (!currentText.empty()) submit();
    }

    void indexingProgressed();

    void setUp();
};

void SearchBindings::State::indexingProgressed() {
    // One pending refresh covers all progress reported before it fires, because it searches the
    // index as it stands then.
    if (currentText.empty() || indexingRefreshPending) return;
    indexingRefreshPending = true;
    const dispatch::Clock::time_point now = debounceScheduler->now();
    // With the last refresh at 1,000 ms and now at 1,200 ms, the wait is 300 ms; at 1,800 ms the
    // difference is -300 ms and is raised to zero.
    const dispatch::Clock::duration wait =
        lastIndexingRefresh ? std::max(dispatch::Clock::duration::zero(), *lastIndexingRefresh + kIndexingRefreshInterval - now)
                            : dispatch::Clock::duration::zero();
    std::weak_ptr<State> weak = weak_from_this();
    debounceScheduler->scheduleAfter(wait, [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->indexingRefreshPending = false;
        // Finished meanwhile: the end of indexing has searched already.
        if (self->lastFinished) return;
        // Stamped when the refresh runs, not when it was scheduled, so a late timer still leaves
        // the full interval before the next one.
        self->lastIndexingRefresh = self->debounceScheduler->now();
        self->refreshIfSearching();
    });
}

SearchBindings::SearchBindings(std::shared_ptr<GlimmoraDataSource> model, reactive::Publisher<std::string> searchText,
                               Outputs outputs)
    : SearchBindings(std::move(model), std::move(searchText), std::move(outputs), Options{}) {}

SearchBindings::SearchBindings(std::shared_ptr<GlimmoraDataSource> model, reactive::Publisher<std::string> searchText,
                               Outputs outputs, Options options)
    : state_(std::make_shared<State>()) {
    State& s = *state_;
    s.model = std::move(model);
    s.outputs = std::move(outputs);
    s.debounceScheduler = options.debounceScheduler ? options.debounceScheduler : &reactive::MainQueueScheduler::shared();
    s.mainScheduler = options.mainScheduler ? options.mainScheduler : &reactive::MainQueueScheduler::shared();
    s.debounce = options.debounce;
    s.searcher = options.searcher ? std::move(options.searcher)
                                  : Searcher([](DirectoryDataSource& folder, const std::string& text) {
                                        return folder.search(text);
                                    });
    // Taken before subscribing, so the list of the folder already selected is not mistaken for a
    // change of folder.
    s.lastFolder = s.model->selectedDataSource().get();

    std::weak_ptr<State> weak = state_;
    // Trimming comes before the duplicate check, so typing a space after "cat" gives the same text
    // and starts no new search.
    searchText.map([](const std::string& text) { return trimmed(text); })
        .removeDuplicates()
        .debounce(s.debounce, *s.debounceScheduler)
        .sink([weak](const std::string& text) {
            if (auto self = weak.lock()) {
                self->currentText = text;
                self->submit();
            }
        })
        .store(s.holders);
    // Comes after the fields are filled in: setUp() copies the searcher and uses the model and
    // main scheduler at once.
    s.setUp();
}

void SearchBindings::State::setUp() {
    std::weak_ptr<State> weak = weak_from_this();
    // The search step runs off the main thread, so it gets its own copies and never touches the
    // state. A strong reference to the state here would also form a cycle through the stored
    // subscriptions.
    auto searcherCopy = searcher;
    auto aliveFlag = alive;
    // Shared, so one run of the searcher serves both the grid and the status instead of one run
    // for each.
    const reactive::Publisher<SearchResults> results =
        requests.publisher()
            .receiveOn(searchingScheduler)
            .map([searcherCopy, aliveFlag](const SearchRequest& request) -> SearchResults {
                // No value means that no search is active, while an empty list means a search
                // without matches. The flag is tested before the searcher is called, so requests
                // still queued at destruction cost no search.
                if (request.text.empty() || !aliveFlag->load()) return std::nullopt;
                if (!request.folder) return SharedScreenshots{};
                return SharedScreenshots(searcherCopy(*request.folder, request.text));
            })
            .share();
    const auto screenshots = model->screenshots().publisher();

    // Grid.
    const auto items = reactive::combineLatest(results, screenshots)
                           .receiveOn(*mainScheduler)
                           .map([](const std::tuple<SearchResults, DirectoryDataSource::ScreenshotList>& value) {
                               return displayedItems(std::get<0>(value), std::get<1>(value));
                           })
                           .share();
    // The columns join after the items are worked out, so a changed preference lays out the same
    // items again without a search.
    reactive::combineLatest(items, model->preferencesDataSource().numberOfColumns.publisher())
        .receiveOn(*mainScheduler)
        .sink([weak](const std::tuple<SharedScreenshots, int>& value) {
            auto self = weak.lock();
            if (self && self->outputs.grid) self->outputs.grid(std::get<0>(value), std::get<1>(value));
        })
        .store(holders);

    // Status.
    const auto message = reactive::combineLatest(results, screenshots)
                             .receiveOn(*mainScheduler)
                             .map([](const std::tuple<SearchResults, DirectoryDataSource::ScreenshotList>& value) {
                                 return emptyStateMessage(std::get<0>(value), std::get<1>(value));
                             });
    reactive::combineLatest(message, model->progress().publisher(), model->directories().publisher())
        .receiveOn(*mainScheduler)
        .sink([weak](const std::tuple<std::optional<std::string>, DirectoryDataSource::Progress,
                                      std::vector<Directory>>& value) {
            auto self = weak.lock();
            if (!self || !self->outputs.status) return;
            // The selected index is not part of the combined values; it is read from the model at
            // delivery, on the main scheduler.
            self->outputs.status(searchWindowStatus(std::get<0>(value), std::get<1>(value), std::get<2>(value),
                                                    self->model->selectedDirectoryIndex()));
        })
        .store(holders);

    // Keeping the results current. The model publishes its list on the main thread; a new
    // selection always publishes (an absent list first).
    screenshots
        .sink([weak](const DirectoryDataSource::ScreenshotList&) {
            auto self = weak.lock();
            if (!self) return;
            DirectoryDataSource* folder = self->model->selectedDataSource().get();
            // A new list for the same folder stops here; the combined chains above already pick it
            // up.
            if (folder == self->lastFolder) return;
            self->lastFolder = folder;
            // Forgets an unfinished run of the previous folder. Otherwise a finished value from
            // the new folder would look like the end of indexing and search a second time.
            self->lastFinished = true;
            self->refreshIfSearching();
        })
        .store(holders);
    model->progress()
        .publisher()
        .receiveOn(*mainScheduler)
        .sink([weak](const DirectoryDataSource::Progress& progress) {
            auto self = weak.lock();
            if (!self) return;
            // Worked out before lastFinished is overwritten, as it needs the previous value: only
            // a step from unfinished to finished counts.
            const bool finishedNow = progress.isFinished && !self->lastFinished;
            self->lastFinished = progress.isFinished;
            if (finishedNow) {
                // Lets the next indexing run start with an immediate refresh. The search that
                // follows ignores the interval, so the complete index is searched without delay.
                self->lastIndexingRefresh.reset();
                self->refreshIfSearching();
            } else if (!progress.isFinished) {
                // Items filed so far may already match.
                self->indexingProgressed();
            }
        })
        .store(holders);
}

SearchBindings::~SearchBindings() {
    // Cleared before cancelling, so the search queue skips waiting requests. A refresh timer that
    // fires after the state is gone finds its weak pointer empty and does nothing.
    state_->alive->store(false);
    state_->holders.cancelAll();
}

std::string SearchBindings::trimmed(std::string_view text) { return text::trimWhitespace(text); }

}  // namespace glimmora
