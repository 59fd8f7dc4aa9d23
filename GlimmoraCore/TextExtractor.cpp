#include "GlimmoraCore/TextExtractor.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/vision/TesseractRecognizer.h"

namespace glimmora {

TextExtractor::TextExtractor(std::vector<vision::TextObservation> observations)
    : observations_(std::make_shared<const std::vector<vision::TextObservation>>(std::move(observations))) {}

TextExtractor TextExtractor::failure() {
    TextExtractor extractor;
    extractor.failed_ = true;
    return extractor;
}

std::vector<std::string> TextExtractor::operator()(int maxCandidates, float minConfidence) const {
    std::vector<std::string> strings;
    if (!observations_ || maxCandidates <= 0) {
        return strings;
    }
    const auto limit = static_cast<std::size_t>(maxCandidates);
    for (const auto& observation : *observations_) {
        const std::size_t count = std::min(limit, observation.candidates.size());
        for (std::size_t i = 0; i < count; ++i) {
            const auto& candidate = observation.candidates[i];
            // Written so that a NaN on either side compares false and drops the candidate.
            if (candidate.confidence >= minConfidence) {
                strings.push_back(candidate.text);
            }
        }
    }
    return strings;
}

void findText(const ImageFile& file, const ProgressHandler& progress,
              const std::function<void(const TextExtractor&)>& completion, vision::TextRecognizer& recognizer) {
    // The recognizer's results are text observations by type, so the "wrong result type"
    // state of other recognition services cannot arise here.
    TextExtractor extractor = TextExtractor::failure();
    try {
        vision::RecognitionResult result = recognizer.recognize(file.url(), progress);
        if (!result.failed) {
            extractor = TextExtractor(std::move(result.observations));
        }
    } catch (const std::exception&) {
        // A recognizer that throws has failed like one that reports it; the caller sees no text.
    }
    completion(extractor);
}

void findText(const ImageFile& file, const ProgressHandler& progress,
              const std::function<void(const TextExtractor&)>& completion) {
    const std::shared_ptr<vision::TextRecognizer> recognizer = vision::defaultRecognizer();
    findText(file, progress, completion, *recognizer);
}

}  // namespace glimmora
