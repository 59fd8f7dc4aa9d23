#pragma once
#include <memory>

#include "platform/vision/TextRecognizer.h"

namespace glimmora::vision {

// The recognizer over Tesseract (LSTM, English) and Leptonica. One engine per calling
// thread, created on that thread's first recognition and reused until the thread exits.
// Safe to call from several threads at once.
std::shared_ptr<TextRecognizer> makeTesseractRecognizer();

// The recognizer ImageFile's findText uses unless a test replaces it.
std::shared_ptr<TextRecognizer> defaultRecognizer();
void setDefaultRecognizer(std::shared_ptr<TextRecognizer> recognizer);

}  // namespace glimmora::vision
