#pragma once
#include <string>

#include "platform/vision/RecognizerOptions.h"

namespace glimmora::bench {

// Recognizer options from a comma-separated list of key=value pairs, starting from the
// defaults (unknown keys are reported on stderr and ignored):
//   polarity=asis|image|regions  upscale=FACTOR (1 = never; else small images by FACTOR)
//   textheight=PX keep=LOW:HIGH maxfactor=F squeeze=F (scaling by text size, the default; squeeze:
//   the width's factor over the height's)  maxwidth=PX  contrast=0|1
//   tvar=NAME:VALUE (a Tesseract parameter at start)  cell=PX cells=N (dark-area detection)  second=0|1  psm=N  threshold=0|1|2  invert=0|1  res=DPI
vision::RecognizerOptions parseRecognizerSettings(const std::string& text);

}  // namespace glimmora::bench
