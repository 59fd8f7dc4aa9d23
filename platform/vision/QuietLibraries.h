#pragma once

namespace glimmora::vision {

// Keeps Leptonica, Tesseract and Poppler from writing to stdout or stderr: an unreadable file
// in a watched folder is an expected event, not something to print. Idempotent and
// thread-safe; call before the first use of any of those libraries.
void silenceImagingLibraries();

}  // namespace glimmora::vision
