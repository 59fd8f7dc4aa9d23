#pragma once
#include <optional>
#include <string_view>

namespace glimmora {

// The search window's style: "expanded" shows the search header, "minimal" only the grid
// until the user types. Stored by its raw value.
enum class WindowStyle { expanded, minimal };

// Exactly "expanded" or "minimal" (case-sensitive, no trimming); any other text gives no
// value.
constexpr std::optional<WindowStyle> windowStyleFromRawValue(std::string_view raw) {
    if (raw == "expanded") return WindowStyle::expanded;
    if (raw == "minimal") return WindowStyle::minimal;
    return std::nullopt;
}

constexpr std::string_view rawValue(WindowStyle style) {
    return style == WindowStyle::minimal ? "minimal" : "expanded";
}

}  // namespace glimmora
