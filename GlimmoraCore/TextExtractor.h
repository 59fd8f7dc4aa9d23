#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GlimmoraCore/ImageFile.h"
#include "platform/vision/TextRecognizer.h"

namespace glimmora {

using ProgressHandler = vision::ProgressHandler;

// The recognised text of one image, asked for at the candidate count and confidence the
// caller wants. Immutable: copies share the observations and may be used on any thread, any
// number of times, after findText has returned.
class TextExtractor {
public:
    // Yields nothing; failed() tells a recognition that failed from an image without text.
    TextExtractor() = default;
    explicit TextExtractor(std::vector<vision::TextObservation> observations);
    static TextExtractor failure();

    // For each observation in order, its first maxCandidates candidates (best first) whose
    // confidence is at least minConfidence, as one flat list. A confidence that is not a
    // number never passes.
    std::vector<std::string> operator()(int maxCandidates, float minConfidence) const;

    // The file could not be recognised at all (unreadable, undecodable, no engine); such a
    // result should not be kept as the file's text.
    bool failed() const { return failed_; }

private:
    std::shared_ptr<const std::vector<vision::TextObservation>> observations_;
    bool failed_ = false;
};

// Recognises the text of file synchronously on the calling thread. completion is called
// exactly once, before this returns; progress gets the fraction completed (0 to 1) any
// number of times before that. No error escapes: a failure reaches completion as an
// extractor that yields nothing and reports failed().
void findText(const ImageFile& file, const ProgressHandler& progress,
              const std::function<void(const TextExtractor&)>& completion, vision::TextRecognizer& recognizer);

// The same with the default recognizer (vision::defaultRecognizer()).
void findText(const ImageFile& file, const ProgressHandler& progress,
              const std::function<void(const TextExtractor&)>& completion);

}  // namespace glimmora
