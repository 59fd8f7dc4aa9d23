#pragma once
#include <memory>

#include "platform/vision/RecognizerOptions.h"
#include "platform/vision/TextRecognizer.h"

namespace glimmora::vision {

// The recognizer over Tesseract (LSTM, English) and Leptonica. Each recognition uses an
// engine of its own: a warm one handed back by an earlier recognition, or a new one. Once
// recognitions stop, the spare engines end within seconds and the last one after a quiet
// minute, and the freed memory goes back to the system. Safe to call from several threads
// at once.
std::shared_ptr<TextRecognizer> makeTesseractRecognizer();
// The same with other settings (tuning tools, tests of an engine that cannot start).
std::shared_ptr<TextRecognizer> makeTesseractRecognizer(RecognizerOptions options);

// The recognizer ImageFile's findText uses unless a test replaces it.
std::shared_ptr<TextRecognizer> defaultRecognizer();
// Null puts the Tesseract recognizer back.
void setDefaultRecognizer(std::shared_ptr<TextRecognizer> recognizer);

}  // namespace glimmora::vision
