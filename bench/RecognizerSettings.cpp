/*
 * Turns a settings text into recognizer options in one left-to-right pass. Each comma-separated
 * item is split into key and value, and an if-chain writes the value into options that start at
 * their defaults, so an absent key changes nothing. When two items write the same field, the later
 * one wins.
 */
#include "bench/RecognizerSettings.h"

#include <cstdio>
#include <sstream>

namespace glimmora::bench {

vision::RecognizerOptions parseRecognizerSettings(const std::string& text) {
    vision::RecognizerOptions options;
    std::stringstream list(text);
    std::string pair;
    while (std::getline(list, pair, ',')) {
        const auto equals = pair.find('=');
        // An item with no equals sign, including the empty one between two commas, is dropped
        // without a message.
        if (equals == std::string::npos) {
            continue;
        }
        const std::string key = pair.substr(0, equals);
        // Only the first equals sign splits, so tvar=a:b=c keeps b=c as the parameter's value.
        const std::string value = pair.substr(equals + 1);
        auto& pre = options.preprocess;
        if (key == "polarity") {
            pre.polarity = value == "asis"    ? vision::PreprocessOptions::Polarity::asIs
                           : value == "image" ? vision::PreprocessOptions::Polarity::invertDarkImage
                                              : vision::PreprocessOptions::Polarity::invertDarkRegions;
        } else if (key == "upscale") {
            // std::stof throws when the value has no leading number, and nothing here catches it,
            // so the parse ends there.
            pre.upscaleFactor = std::stof(value);
            // The mode is shared with textheight: upscale=2,textheight=30 ends in byTextSize, the
            // reverse order in smallImages.
            pre.upscale = pre.upscaleFactor > 1.0f ? vision::PreprocessOptions::Upscale::smallImages
                                                   : vision::PreprocessOptions::Upscale::never;
        } else if (key == "textheight") {
            pre.upscale = vision::PreprocessOptions::Upscale::byTextSize;
            pre.textHeight = std::stof(value);
        } else if (key == "keep") {
            // the band left unscaled, as LOW:HIGH factors
            pre.keepAbove = std::stof(value.substr(0, value.find(':')));
            // For 0.8:1.25 this reads 1.25. Without a colon, npos + 1 wraps to 0 and both bounds
            // get the same number.
            pre.keepBelow = std::stof(value.substr(value.find(':') + 1));
        } else if (key == "tvar") {
            // a Tesseract parameter as NAME:VALUE
            options.engineVariables.emplace_back(value.substr(0, value.find(':')), value.substr(value.find(':') + 1));
        } else if (key == "maxfactor") {
            pre.maxFactor = std::stof(value);
        } else if (key == "maxwidth") {
            pre.upscaleMaxWidth = std::stoi(value);
        } else if (key == "cell") {
            pre.darkCellSize = std::stoi(value);
        } else if (key == "cells") {
            pre.darkMinimumCells = std::stoi(value);
        } else if (key == "squeeze") {
            pre.widthScale = std::stof(value);
        } else if (key == "contrast") {
            // Only the exact text 1 turns a switch on; any other value turns it off.
            pre.normalizeContrast = value == "1";
        } else if (key == "second") {
            options.secondInvertedPass = value == "1";
        } else if (key == "psm") {
            options.pageSegMode = std::stoi(value);
        } else if (key == "threshold") {
            options.thresholdingMethod = std::stoi(value);
        } else if (key == "invert") {
            options.engineInversion = value == "1";
        } else if (key == "res") {
            options.sourceResolution = std::stoi(value);
        } else {
            std::fprintf(stderr, "unknown recognizer setting %s\n", key.c_str());
        }
    }
    return options;
}

}  // namespace glimmora::bench
