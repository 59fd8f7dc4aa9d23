#pragma once
#include <filesystem>
#include <future>
#include <utility>

#include "platform/vision/TextRecognizer.h"

namespace glimmora::testsupport {

// Holds every recognition until the gate opens, then "reads" the image's file name as its
// text (as FileNameRecognizer does): lets a test look at a folder while it is still being
// indexed.
class GatedRecognizer : public vision::TextRecognizer {
public:
    explicit GatedRecognizer(std::shared_future<void> gate) : gate_(std::move(gate)) {}
    vision::RecognitionResult recognize(const std::filesystem::path& file, const vision::ProgressHandler&) override {
        gate_.wait();
        vision::RecognitionResult result;
        result.observations.push_back({{{file.stem().string(), 0.9f}}});
        return result;
    }

private:
    std::shared_future<void> gate_;
};

}  // namespace glimmora::testsupport
