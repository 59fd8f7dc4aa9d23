#pragma once
#include "platform/vision/LeptonicaPix.h"
#include "platform/vision/RecognizerOptions.h"

namespace glimmora::vision {

struct PreparedImage {
    PixPtr pix;          // 8-bit grey, dark text on light ground where the options say so
    float scale = 1.0f;  // of pix's height relative to the decoded image (its width may differ)
};

// Turns a decoded screenshot of any depth into the grey image Tesseract reads best.
// Returns a null pix when Leptonica cannot convert it (out of memory).
PreparedImage prepareScreenshot(Pix* decoded, const PreprocessOptions& options);

// The median height in pixels of the letter-sized dark shapes of a grey image whose text is
// dark on light; 0 when it holds too few of them to tell.
float typicalLetterHeight(Pix* grey);

// The grey image with every pixel inverted; null on failure.
PixPtr invertedCopy(Pix* grey);

}  // namespace glimmora::vision
