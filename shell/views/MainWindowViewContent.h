#pragma once
#include <optional>
#include <string>

#include "shell/views/SingleMessageViewContent.h"

namespace glimmora {

// The search window's status as the controller hands it to the content view.
struct MainWindowViewContent {
    std::string placeholder;  // the search field's placeholder
    bool isFinished = true;   // indexing finished: the progress bar is hidden
    double progress = 1.0;    // indexing progress, 0 to 1
    std::optional<SingleMessageViewContent> message;  // absent hides the empty-state message
    bool operator==(const MainWindowViewContent&) const = default;
};

}  // namespace glimmora
