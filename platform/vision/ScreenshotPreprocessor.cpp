#include "platform/vision/ScreenshotPreprocessor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <leptonica/allheaders.h>

namespace glimmora::vision {

namespace {

// The ground's brightness is judged per cell (larger than a stroke of UI text, smaller than a
// code block's padding). Dark areas narrower or lower than the minimum keep their pixels;
// holes of that size inside a dark area (a light heading) are inverted with it.
constexpr int darkMeanThreshold = 128;

PixPtr toGrey(Pix* decoded) {
    PixPtr flattened;
    Pix* source = decoded;
    if (pixGetDepth(source) == 32 && pixGetSpp(source) == 4) {
        // Window shadows and rounded corners are transparent; put them on white, as a viewer would.
        flattened.reset(pixAlphaBlendUniform(source, 0xffffff00));
        if (!flattened) {
            return nullptr;
        }
        source = flattened.get();
    }
    return PixPtr(pixConvertTo8(source, 0));
}

// The cells whose mean brightness is dark, cleaned of small specks and holes, as a 1-bit
// mask of the grey image's size; null when there is no dark area at all.
PixPtr darkAreaMask(Pix* grey, int cellSize, int minimumDarkCells) {
    const float reduction = 1.0f / cellSize;
    PixPtr means(pixScaleAreaMap(grey, reduction, reduction));
    if (!means) {
        return nullptr;
    }
    PixPtr dark(pixThresholdToBinary(means.get(), darkMeanThreshold));
    if (!dark) {
        return nullptr;
    }
    PixPtr closed(pixCloseSafeBrick(nullptr, dark.get(), minimumDarkCells, minimumDarkCells));
    PixPtr opened(closed ? pixOpenBrick(nullptr, closed.get(), minimumDarkCells, minimumDarkCells) : nullptr);
    if (!opened) {
        return nullptr;
    }
    l_int32 darkCells = 0;
    if (pixCountPixels(opened.get(), &darkCells, nullptr) != 0 || darkCells == 0) {
        return nullptr;
    }
    PixPtr expanded(pixExpandReplicate(opened.get(), cellSize));
    if (!expanded) {
        return nullptr;
    }
    return PixPtr(pixResizeToMatch(expanded.get(), nullptr, pixGetWidth(grey), pixGetHeight(grey)));
}

PixPtr invertDarkRegions(PixPtr grey, const PreprocessOptions& options) {
    const PixPtr mask = darkAreaMask(grey.get(), std::max(2, options.darkCellSize), std::max(1, options.darkMinimumCells));
    if (!mask) {
        return grey;
    }
    const PixPtr inverted = invertedCopy(grey.get());
    if (!inverted || pixCombineMasked(grey.get(), inverted.get(), mask.get()) != 0) {
        return nullptr;
    }
    return grey;
}

PixPtr invertIfMostlyDark(PixPtr grey) {
    l_float32 mean = 255.0f;
    if (pixGetAverageMasked(grey.get(), nullptr, 0, 0, 4, L_MEAN_ABSVAL, &mean) != 0) {
        return grey;
    }
    if (mean >= darkMeanThreshold) {
        return grey;
    }
    return PixPtr(pixInvert(grey.get(), grey.get()) != nullptr ? grey.release() : nullptr);
}

// Scales by heightFactor down the image and widthFactor across it.
PixPtr rescale(PixPtr grey, float heightFactor, float widthFactor) {
    if (heightFactor == 2.0f && widthFactor == 2.0f) {
        return PixPtr(pixScaleGray2xLI(grey.get()));
    }
    if (heightFactor < 1.0f && widthFactor < 1.0f) {
        // Area mapping keeps thin strokes that sampling would drop.
        return PixPtr(pixScaleAreaMap(grey.get(), widthFactor, heightFactor));
    }
    return PixPtr(pixScaleGrayLI(grey.get(), widthFactor, heightFactor));
}

// How much to scale so that the typical letter comes out near the height the engine reads best.
float factorForTextSize(Pix* grey, const PreprocessOptions& options) {
    const float height = typicalLetterHeight(grey);
    if (height <= 0) {
        // No text to measure (a photo, an empty window): small images as before.
        return pixGetWidth(grey) <= options.upscaleMaxWidth ? options.upscaleFactor : 1.0f;
    }
    const float wanted = options.textHeight / height;
    if (wanted < options.keepBelow && wanted > options.keepAbove) {
        return 1.0f;
    }
    // Round to quarters (2x has a fast exact path), and never past the pixel limit's reach.
    float factor = std::clamp(std::round(wanted * 4.0f) / 4.0f, 0.25f, options.maxFactor);
    const double pixels = static_cast<double>(pixGetWidth(grey)) * pixGetHeight(grey);
    const double maxPixels = 40e6;
    if (factor > 1.0f && pixels * factor * factor > maxPixels) {
        factor = std::max(1.0f, static_cast<float>(std::sqrt(maxPixels / pixels)));
    }
    return factor;
}

}  // namespace

PixPtr invertedCopy(Pix* grey) { return PixPtr(pixInvert(nullptr, grey)); }

float typicalLetterHeight(Pix* grey) {
    PixPtr binary(pixThresholdToBinary(grey, 128));
    if (!binary) {
        return 0;
    }
    BOXA* found = pixConnCompBB(binary.get(), 8);
    if (found == nullptr) {
        return 0;
    }
    const int imageHeight = pixGetHeight(grey);
    std::vector<int> heights;
    const int count = boxaGetCount(found);
    heights.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        l_int32 x = 0, y = 0, w = 0, h = 0;
        boxaGetBoxGeometry(found, i, &x, &y, &w, &h);
        // Letters: not specks or rules, not frames, panels or pictures.
        if (h >= 4 && h <= imageHeight / 3 && w <= 3 * h && 4 * w >= h / 2 + 1) {
            heights.push_back(h);
        }
    }
    boxaDestroy(&found);
    if (heights.size() < 8) {
        return 0;
    }
    const auto middle = heights.begin() + static_cast<std::ptrdiff_t>(heights.size() / 2);
    std::nth_element(heights.begin(), middle, heights.end());
    return static_cast<float>(*middle);
}

namespace {

bool scalingByTextSize(const PreprocessOptions& options) {
    return options.upscale == PreprocessOptions::Upscale::byTextSize;
}

PixPtr withPolarity(PixPtr grey, const PreprocessOptions& options) {
    switch (options.polarity) {
    case PreprocessOptions::Polarity::asIs:
        return grey;
    case PreprocessOptions::Polarity::invertDarkImage:
        return invertIfMostlyDark(std::move(grey));
    case PreprocessOptions::Polarity::invertDarkRegions:
        return invertDarkRegions(std::move(grey), options);
    }
    return grey;
}

}  // namespace

PreparedImage prepareScreenshot(Pix* decoded, const PreprocessOptions& options) {
    PixPtr grey = toGrey(decoded);
    if (!grey) {
        return {};
    }
    if (options.normalizeContrast) {
        PixPtr normalized(pixContrastNorm(nullptr, grey.get(), 64, 64, 40, 2, 2));
        if (normalized) {
            grey = std::move(normalized);
        }
    }
    // The grey before any inversion, kept for large letters (see below).
    PixPtr beforePolarity(scalingByTextSize(options) ? pixCopy(nullptr, grey.get()) : nullptr);
    grey = withPolarity(std::move(grey), options);
    if (!grey) {
        return {};
    }
    float scale = 1.0f;
    if (options.upscale == PreprocessOptions::Upscale::smallImages && options.upscaleFactor > 1.0f &&
        pixGetWidth(grey.get()) <= options.upscaleMaxWidth) {
        scale = options.upscaleFactor;
    } else if (scalingByTextSize(options)) {
        scale = factorForTextSize(grey.get(), options);
    }
    // Sized for the text, the image is also made a little narrower (see widthScale).
    const float widthFactor = scalingByTextSize(options) ? scale * options.widthScale : scale;
    if (scale < 1.0f && beforePolarity) {
        // Large letters are made small before the dark areas are looked for again: at full
        // size their strokes are as wide as a dark panel, and were inverted piecemeal.
        grey = rescale(std::move(beforePolarity), scale, widthFactor);
        grey = grey ? withPolarity(std::move(grey), options) : nullptr;
    } else if (scale != 1.0f || widthFactor != 1.0f) {
        grey = rescale(std::move(grey), scale, widthFactor);
    }
    if (!grey) {
        return {};
    }
    return {std::move(grey), scale};
}

}  // namespace glimmora::vision
