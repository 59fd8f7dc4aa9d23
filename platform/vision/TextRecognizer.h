#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace glimmora::vision {

struct RecognizedCandidate {
    std::string text;        // UTF-8, no trailing newline
    float confidence = 0.f;  // 0..1; may be NaN when the engine reports none
};

// One recognised text line with its candidates, best first.
struct TextObservation {
    std::vector<RecognizedCandidate> candidates;
};

struct RecognitionResult {
    // True when the file could not be recognised at all (missing, unreadable, undecodable,
    // engine unavailable) — distinct from an image that simply holds no text.
    bool failed = false;
    std::vector<TextObservation> observations;
};

using ProgressHandler = std::function<void(double fraction)>;

// Recognises the text of one image file, synchronously, on the calling thread.
class TextRecognizer {
public:
    virtual ~TextRecognizer() = default;
    // progress may be called any number of times before this returns, with fractions 0..1.
    virtual RecognitionResult recognize(const std::filesystem::path& file, const ProgressHandler& progress) = 0;
};

}  // namespace glimmora::vision
