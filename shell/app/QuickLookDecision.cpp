/*
 * Decides from a snapshot of the window's state what the space bar does, and picks the preview's
 * item from the shown list.
 */
#include "shell/app/QuickLookDecision.h"

namespace glimmora {

QuickLookAction quickLookDecision(const QuickLookState& state) {
    if (state.previewOpen) return QuickLookAction::close;
    if (!state.highlightedIndex) return QuickLookAction::passKey;
    // An edit 1,500 ms ago passes the key on; one exactly 2,000 ms ago lets the preview open.
    if (state.lastTextChangedTime && state.now - *state.lastTextChangedTime < kQuickLookTypingGuard) {
        return QuickLookAction::passKey;
    }
    return QuickLookAction::open;
}

std::size_t quickLookItemCount(const std::vector<NewScreenShot>& shownItems) { return shownItems.empty() ? 0 : 1; }

std::optional<NewScreenShot> quickLookItem(const std::vector<NewScreenShot>& shownItems,
                                           std::optional<std::size_t> highlightedIndex) {
    // An index past the end falls through to the first item.
    if (highlightedIndex && *highlightedIndex < shownItems.size()) return shownItems[*highlightedIndex];
    if (!shownItems.empty()) return shownItems.front();
    return std::nullopt;
}

}  // namespace glimmora
