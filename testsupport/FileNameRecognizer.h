#pragma once
#include <filesystem>

#include "platform/vision/TextRecognizer.h"

namespace glimmora::testsupport {

// "Reads" each image's file name as its text, so every screenshot of a test folder has a
// word of its own and no OCR runs.
class FileNameRecognizer : public vision::TextRecognizer {
public:
    vision::RecognitionResult recognize(const std::filesystem::path& file, const vision::ProgressHandler&) override {
        vision::RecognitionResult result;
        result.observations.push_back({{{file.stem().string(), 0.9f}}});
        return result;
    }
};

}  // namespace glimmora::testsupport
