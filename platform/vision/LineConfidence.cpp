#include "platform/vision/LineConfidence.h"

#include <algorithm>
#include <cmath>

namespace glimmora::vision {

namespace {

constexpr int longLineCharacters = 6;
constexpr float longLineBar = 0.2f;

int lettersAndDigits(std::string_view text) {
    int count = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // A non-ASCII character (an accented letter, a CJK one) counts once, by its lead byte.
        count += ((byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                  byte >= 0xC0)
                     ? 1
                     : 0;
    }
    return count;
}

}  // namespace

float calibratedLineConfidence(float engineFigure, std::string_view text) {
    if (std::isnan(engineFigure)) {
        return engineFigure;
    }
    const float figure = std::clamp(engineFigure, 0.0f, 1.0f);
    if (lettersAndDigits(text) < longLineCharacters) {
        return figure;
    }
    // Piecewise linear: [0, bar] onto [0, 0.5] and [bar, 1] onto [0.5, 1].
    if (figure < longLineBar) {
        return 0.5f * figure / longLineBar;
    }
    return 0.5f + 0.5f * (figure - longLineBar) / (1.0f - longLineBar);
}

}  // namespace glimmora::vision
