/*
 * Builds the palettes that synthetic screenshots are drawn with. Light and dark each start from
 * fixed near-grey shades that jitter shifts a little, while code colours and the accent are picked
 * whole from short lists. Palette building and accent picks advance the caller's Rng, so
 * reordering the assignments changes which colours a given random sequence yields.
 */
#include "bench/corpus/Theme.h"

#include <algorithm>

namespace glimmora::corpus {
namespace {

// One offset moves all three channels, so a shade turns lighter or darker without changing tint:
// 238, 238, 240 with d = -4 becomes 234, 234, 236.
QColor jitter(Rng& rng, int r, int g, int b, int spread) {
    const int d = rng.between(-spread, spread);
    return QColor(std::clamp(r + d, 0, 255), std::clamp(g + d, 0, 255), std::clamp(b + d, 0, 255));
}

}  // namespace

Theme Theme::light(Rng& rng) {
    Theme t;
    t.isDark = false;
    t.window = jitter(rng, 252, 252, 252, 3);
    t.surface = jitter(rng, 238, 238, 240, 6);
    t.sidebar = jitter(rng, 232, 233, 236, 8);
    t.text = jitter(rng, 30, 30, 34, 12);
    t.secondary = jitter(rng, 128, 128, 134, 14);
    t.separator = jitter(rng, 216, 216, 220, 6);
    t.stripe = jitter(rng, 243, 245, 248, 4);
    t.selection = accentColour(rng);
    t.keyword = QColor(rng.pick({0xa626a4, 0x0033b3, 0xaf00db, 0x1a50a0}));
    t.literal = QColor(rng.pick({0x50a14f, 0x067d17, 0xa31515, 0x986801}));
    t.comment = jitter(rng, 120, 130, 120, 10);
    return t;
}

Theme Theme::dark(Rng& rng) {
    Theme t;
    t.isDark = true;
    t.window = jitter(rng, 30, 30, 32, 6);
    t.surface = jitter(rng, 44, 44, 47, 6);
    t.sidebar = jitter(rng, 38, 38, 42, 6);
    t.text = jitter(rng, 228, 228, 230, 10);
    t.secondary = jitter(rng, 150, 150, 156, 12);
    t.separator = jitter(rng, 62, 62, 66, 6);
    t.stripe = jitter(rng, 40, 40, 44, 4);
    t.selection = accentColour(rng);
    t.keyword = QColor(rng.pick({0xc678dd, 0x569cd6, 0xff7ab2, 0xcc7832}));
    t.literal = QColor(rng.pick({0x98c379, 0xce9178, 0xfc6a5d, 0x6a8759}));
    t.comment = jitter(rng, 120, 128, 120, 10);
    return t;
}

QColor accentColour(Rng& rng) {
    return QColor(rng.pick({0x0a64d8, 0x2e7d32, 0xc62828, 0xd84315, 0x6a1b9a, 0x00796b, 0x1565c0,
                            0x5e35b1, 0xad1457, 0x37474f}));
}

}  // namespace glimmora::corpus
