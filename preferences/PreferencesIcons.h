#pragma once
// Vector icons of our own, drawn with QPainter, for where the desktop's icon theme has
// none: the four toolbar panes and the add and remove buttons.
#include <QIcon>

namespace glimmora::preferences_icons {

enum class Glyph { gear, display, folder, sliders, plus, minus };

// A scalable icon of glyph in the palette's text colour.
QIcon drawn(Glyph glyph);
// The theme's icon named name when it has one, else drawn(glyph).
QIcon themed(const QStringList& names, Glyph glyph);

}  // namespace glimmora::preferences_icons
