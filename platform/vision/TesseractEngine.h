#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/vision/RecognizerOptions.h"
#include "platform/vision/TextRecognizer.h"

struct Pix;
namespace tesseract {
class TessBaseAPI;
}

namespace glimmora::vision {

// One recognised line and where it is in the image that was recognised.
struct RecognizedLine {
    RecognizedCandidate candidate;
    int left = 0, top = 0, right = 0, bottom = 0;
};

// One initialised Tesseract engine. Not safe for concurrent use: one per thread.
class TesseractEngine {
public:
    // Null when the engine cannot start (no traineddata for the language, unreadable folder).
    static std::unique_ptr<TesseractEngine> create(const RecognizerOptions& options);
    ~TesseractEngine();
    TesseractEngine(const TesseractEngine&) = delete;
    TesseractEngine& operator=(const TesseractEngine&) = delete;

    // Whether this engine was started with the start-time settings of options.
    bool startedWith(const RecognizerOptions& options) const;

    // Recognises a grey image; progress gets fractions from 0 to 1. Absent when Tesseract
    // fails or the deadline passes first (Tesseract then stops where it is).
    std::optional<std::vector<RecognizedLine>> recognize(
        Pix* grey, int resolution, int pageSegMode, const std::function<void(double)>& progress,
        std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());

private:
    struct StartSettings {
        std::string dataPath;
        std::string language;
        int thresholdingMethod = 0;
        bool engineInversion = true;
        std::vector<std::pair<std::string, std::string>> variables;
        bool operator==(const StartSettings&) const = default;
    };
    static StartSettings startSettingsOf(const RecognizerOptions& options);

    TesseractEngine(std::unique_ptr<tesseract::TessBaseAPI> api, StartSettings settings);

    std::unique_ptr<tesseract::TessBaseAPI> api_;
    StartSettings settings_;
};

}  // namespace glimmora::vision
