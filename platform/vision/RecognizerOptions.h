#pragma once
#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace glimmora::vision {

// How the screenshot is prepared before Tesseract sees it. Tesseract wants dark text on a
// light background with a lower-case height of roughly 20 px; screenshots often have
// neither (dark themes, code blocks, 6-8 px UI text at device scale 1).
struct PreprocessOptions {
    enum class Polarity {
        asIs,               // recognise the pixels as they are
        invertDarkImage,    // invert the whole image when most of it is dark
        invertDarkRegions,  // invert only the dark blocks (sidebars, code blocks, terminals)
    };
    enum class Upscale {
        never,
        smallImages,  // every image up to upscaleMaxWidth pixels wide, by upscaleFactor
        byTextSize,   // up or down, so that the typical letter is about textHeight pixels high
    };

    Polarity polarity = Polarity::invertDarkRegions;
    Upscale upscale = Upscale::byTextSize;
    float upscaleFactor = 2.0f;
    int upscaleMaxWidth = 2000;
    // The median height of the letter-sized shapes the scaling by text size aims at, and the
    // band around it where the image is left as it is (scaling costs time and gains little there).
    float textHeight = 14.0f;
    float keepBelow = 1.3f;
    float keepAbove = 0.75f;
    float maxFactor = 3.0f;
    // When scaling by text size, the width is scaled by this much more than the height. The
    // engine brings every line to its network's height and then pays for each column of it;
    // letters 7 % narrower than drawn it reads as well, in 7-10 % less time. Much narrower
    // (0.9 and below), digits of terminal and table text start to be misread.
    float widthScale = 0.93f;
    // Dark areas are found in square cells of this many pixels, and kept when they are at
    // least darkMinimumCells cells wide and high (smaller dark shapes are bold letters or
    // icons, not a dark ground).
    int darkCellSize = 16;
    int darkMinimumCells = 2;
    // Stretches faint text (grey footnotes, disabled labels) to full contrast first.
    bool normalizeContrast = true;
};

// Everything that decides how one file is recognised. The defaults are the tuned ones.
struct RecognizerOptions {
    PreprocessOptions preprocess;

    // Also recognise the preprocessed image inverted and keep lines the first pass missed;
    // slower, for pages that mix polarities in ways the region detection cannot separate.
    bool secondInvertedPass = false;

    int pageSegMode = 3;          // tesseract::PageSegMode; 3 = fully automatic
    int thresholdingMethod = 0;   // 0 Otsu, 1 Leptonica Otsu, 2 Sauvola
    bool engineInversion = true;  // Tesseract's own retry of doubtful lines inverted
    int sourceResolution = 144;   // of the image as decoded; scaled with any upscaling
    // Further Tesseract parameters, set when the engine starts (name, value).
    std::vector<std::pair<std::string, std::string>> engineVariables;

    // Empty: the system's tessdata folder.
    std::string dataPath;
    std::string language = "eng";

    // Larger images (and PDF pages that would render larger) are refused as failed rather
    // than decoded: a 20000 x 20000 file, or a decompression bomb, must not take all memory.
    std::size_t maxPixels = 50'000'000;
    // A PDF's first page is rendered at this many dots per inch (lower for a page too large
    // for maxPixels) and recognised without further upscaling.
    double pdfResolution = 200.0;
    // Files larger than this are refused unread; no screenshot comes near it.
    std::size_t maxFileBytes = 256u << 20;

    // The time one file may take, from reading it to the last recognition pass. The slowest
    // real screenshots take a few seconds on a loaded machine; a page of millions of strokes
    // or a noise image would take minutes. A file over budget fails for this run.
    std::chrono::milliseconds timeBudget{60'000};
    // Of that, the most a PDF page may take to render. A screenshot's page renders in well
    // under a second; a page that does not within this is drawing millions of strokes, and
    // the batch it belongs to should not wait the whole budget for it.
    std::chrono::milliseconds pdfRenderBudget{15'000};
    // The program that renders a PDF's first page in a process of its own, so that a page
    // over budget can be stopped. Empty: the one built or installed beside this program.
    std::string pdfRenderer;
};

}  // namespace glimmora::vision
