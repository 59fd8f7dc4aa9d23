#include "platform/vision/TesseractRecognizer.h"
