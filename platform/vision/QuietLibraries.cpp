#include "platform/vision/QuietLibraries.h"

#include <mutex>
#include <string>

#include <leptonica/allheaders.h>
#include <poppler/cpp/poppler-global.h>
#include <tesseract/baseapi.h>

// Tesseract's message printer; exported by the library but absent from its public headers.
namespace tesseract {
void tprintf(const char* format, ...);
}

namespace glimmora::vision {

namespace {

void ignoreLibraryMessage(const char*) {}
void ignorePopplerMessage(const std::string&, void*) {}

}  // namespace

void silenceImagingLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        setMsgSeverity(L_SEVERITY_NONE);
        leptSetStderrHandler(&ignoreLibraryMessage);
        poppler::set_debug_error_function(&ignorePopplerMessage, nullptr);
        // Tesseract's debug output goes through one process-wide setting and one lazily
        // opened stream. Setting it here, once and before any engine exists, keeps engines
        // on other threads from racing on either.
        tesseract::TessBaseAPI settings;
        settings.SetVariable("debug_file", "/dev/null");
        tesseract::tprintf("%s", "");
    });
}

}  // namespace glimmora::vision
