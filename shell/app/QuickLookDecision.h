#pragma once
// What the space bar does in the search window, and what the preview shows, as plain
// functions of what the window knows at that moment.
#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "library/NewScreenShot.h"

namespace glimmora {

enum class QuickLookAction {
    passKey,  // not used: the focused widget gets the space (the search field types it)
    close,    // the open preview closes
    open,     // the preview opens on the highlighted item
};

struct QuickLookState {
    using Clock = std::chrono::steady_clock;
    bool previewOpen = false;
    // The highlighted cell's item index; absent when the pointer is over no cell.
    std::optional<std::size_t> highlightedIndex;
    // The last edit of the search field; absent before the first.
    std::optional<Clock::time_point> lastTextChangedTime;
    Clock::time_point now;
};

// Within this long after an edit of the search field the space bar types a space.
inline constexpr std::chrono::milliseconds kQuickLookTypingGuard{2000};

// An open preview always closes (so the space bar never gets stuck on one); otherwise it
// opens only over a highlighted cell and not within the typing guard.
QuickLookAction quickLookDecision(const QuickLookState& state);

// How many items the preview can show: one while the grid shows any, else none.
std::size_t quickLookItemCount(const std::vector<NewScreenShot>& shownItems);

// The item to preview among those the grid shows: the highlighted one, else the first (the
// newest, or the best match); absent when the grid shows nothing.
std::optional<NewScreenShot> quickLookItem(const std::vector<NewScreenShot>& shownItems,
                                           std::optional<std::size_t> highlightedIndex);

}  // namespace glimmora
