#pragma once
#include <QColor>

#include "bench/corpus/Rng.h"

namespace glimmora::corpus {

// The colours of one window, light or dark, each shade jittered a little per image so the
// corpus does not show one exact palette.
struct Theme {
    bool isDark = false;
    QColor window;     // page background
    QColor surface;    // title bar, toolbar, table header
    QColor sidebar;
    QColor text;
    QColor secondary;  // grey footnotes, captions, placeholders
    QColor separator;
    QColor stripe;     // alternate table rows
    QColor selection;  // selected sidebar row, drawn with white text
    QColor keyword;    // code highlighting
    QColor literal;
    QColor comment;

    static Theme light(Rng& rng);
    static Theme dark(Rng& rng);
    static Theme random(Rng& rng, double darkChance) { return rng.chance(darkChance) ? dark(rng) : light(rng); }
    Theme opposite(Rng& rng) const { return isDark ? light(rng) : dark(rng); }
};

// Saturated fills that carry white text: buttons, banners, badges.
QColor accentColour(Rng& rng);

}  // namespace glimmora::corpus
