#include "preferences/ByteCountText.h"

#include <cmath>
#include <cstdio>

namespace glimmora {

std::string byteCountText(std::int64_t bytes) {
    if (bytes == 0) return "Zero KB";
    const bool negative = bytes < 0;
    // Magnitude as a double: exact enough for a label, and no overflow at INT64_MIN.
    const double magnitude = std::fabs(static_cast<double>(bytes));
    const std::string sign = negative ? "-" : "";
    if (magnitude < 1000) {
        const auto whole = static_cast<long long>(magnitude);
        return sign + std::to_string(whole) + (whole == 1 ? " byte" : " bytes");
    }
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    static const int decimals[] = {0, 1, 2, 2, 2, 2};
    double value = magnitude / 1000;
    int unit = 0;
    // Carry into the next unit when rounding would show 1000 of this one.
    while (unit < 5) {
        const double scale = std::pow(10.0, decimals[unit]);
        if (std::round(value * scale) / scale < 1000) break;
        value /= 1000;
        ++unit;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.*f %s", decimals[unit], value, units[unit]);
    return sign + text;
}

}  // namespace glimmora
