#pragma once
#include <string_view>

namespace glimmora::vision {

// The confidence we report for a recognised line, from the engine's own figure (0 to 1) and
// the line's text. The engine's figure is the mean over its words, so one bullet, rule or
// frame read as "=", "|" or "[]" drags a correctly read line of code, a file name or a path far
// down. Measured on real screenshots, a line with six letters or digits or more is almost
// always right from an engine figure of 0.2 up; fragments shorter than that are where the
// garbage is (bits of icons read as "xi", "oa"), and they keep the engine's figure. The result
// is 0.5 exactly where the engine's figure meets that line's bar, and monotonic in the
// engine's figure.
float calibratedLineConfidence(float engineFigure, std::string_view text);

}  // namespace glimmora::vision
