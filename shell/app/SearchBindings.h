#pragma once
// The search window's data flow, without any widget: the search field's text becomes a
// debounced search of the selected folder on the search queue; its results, with the
// folder's list and the column preference, become what the grid shows; with the progress
// and the folders, the status line. Both outputs are delivered on the main thread.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/DirectoryDataSource.h"
#include "library/NewScreenShot.h"
#include "platform/dispatch/Block.h"
#include "platform/reactive/Publisher.h"
#include "platform/reactive/Scheduler.h"
#include "shell/app/SearchWindowStatus.h"

namespace glimmora {

class GlimmoraDataSource;

class SearchBindings {
public:
    // Runs one search; called on the search queue only.
    using Searcher = std::function<std::vector<NewScreenShot>(DirectoryDataSource& folder, const std::string& text)>;

    struct Outputs {
        // The items to show, in order, and the column preference.
        std::function<void(const SharedScreenshots& items, long long columns)> grid;
        std::function<void(const SearchWindowStatus& status)> status;
    };

    struct Options {
        // Times the quiet period of the search text; null: the main queue.
        reactive::Scheduler* debounceScheduler = nullptr;
        // Where the outputs are delivered; null: the main queue.
        reactive::Scheduler* mainScheduler = nullptr;
        // Null: DirectoryDataSource::search.
        Searcher searcher;
        dispatch::Clock::duration debounce = std::chrono::milliseconds(300);
    };

    static constexpr const char* kSearchQueueLabel = "com.korvane.glimmora.perform_search_queue";
    // While a folder's first indexing runs, the current search runs again as it progresses,
    // at most this often (timed by the debounce scheduler), and once when it ends.
    static constexpr std::chrono::milliseconds kIndexingRefreshInterval{500};

    // On the main thread. searchText must publish on the main thread.
    SearchBindings(std::shared_ptr<GlimmoraDataSource> model, reactive::Publisher<std::string> searchText,
                   Outputs outputs, Options options);
    SearchBindings(std::shared_ptr<GlimmoraDataSource> model, reactive::Publisher<std::string> searchText,
                   Outputs outputs);
    // Cancels every subscription; a search that is running finishes and is dropped.
    ~SearchBindings();
    SearchBindings(const SearchBindings&) = delete;
    SearchBindings& operator=(const SearchBindings&) = delete;

    // Whitespace and newlines trimmed from both ends.
    static std::string trimmed(std::string_view text);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace glimmora
