#include "platform/vision/ScreenshotPreprocessor.h"

#include <algorithm>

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

PixPtr upscale(PixPtr grey, float factor) {
    if (factor == 2.0f) {
        return PixPtr(pixScaleGray2xLI(grey.get()));
    }
    return PixPtr(pixScaleGrayLI(grey.get(), factor, factor));
}

}  // namespace

PixPtr invertedCopy(Pix* grey) { return PixPtr(pixInvert(nullptr, grey)); }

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
    switch (options.polarity) {
    case PreprocessOptions::Polarity::asIs:
        break;
    case PreprocessOptions::Polarity::invertDarkImage:
        grey = invertIfMostlyDark(std::move(grey));
        break;
    case PreprocessOptions::Polarity::invertDarkRegions:
        grey = invertDarkRegions(std::move(grey), options);
        break;
    }
    if (!grey) {
        return {};
    }
    float scale = 1.0f;
    if (options.upscale == PreprocessOptions::Upscale::smallImages && options.upscaleFactor > 1.0f &&
        pixGetWidth(grey.get()) <= options.upscaleMaxWidth) {
        grey = upscale(std::move(grey), options.upscaleFactor);
        scale = options.upscaleFactor;
    }
    if (!grey) {
        return {};
    }
    return {std::move(grey), scale};
}

}  // namespace glimmora::vision
