#include "platform/vision/TesseractEngine.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include "platform/vision/LineConfidence.h"
#include "platform/vision/OpenMPThreads.h"
#include "platform/vision/QuietLibraries.h"

namespace glimmora::vision {

namespace {

// The product's own name, another product of the same maker, and the maker's name: words no
// dictionary holds, which the engine should still prefer over look-alikes.
constexpr std::string_view customWords = "Glimmora\nVantelle\nKorvane\n";

// The word list Tesseract reads while it starts. It takes a file name, so the words go into an
// anonymous memory file named through /proc/self/fd: unlike a file in /tmp, it cannot outlive a
// process that is killed while its engine starts.
class CustomWordsFile {
public:
    CustomWordsFile() : fd_(::memfd_create("glimmora-words", MFD_CLOEXEC)) {
        if (fd_ < 0) {
            return;
        }
        if (::write(fd_, customWords.data(), customWords.size()) != static_cast<ssize_t>(customWords.size())) {
            return;
        }
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~CustomWordsFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    CustomWordsFile(const CustomWordsFile&) = delete;
    CustomWordsFile& operator=(const CustomWordsFile&) = delete;

    // Empty when the file could not be made; the engine then starts without the words.
    const std::string& path() const { return path_; }

private:
    int fd_;
    std::string path_;
};

// Tesseract trusts no text line whose x-height is under 10 pixels and puts an estimate in its
// place that for small text is far too tall: lines of 13 px interface text (7 px x-height)
// reached the recognizer 29 px high instead of 23, their letters squeezed into a fraction of
// the network's input, and were misread. The measured heights of screenshot text are right,
// so they are trusted down to 6 px. The parameter is one for the whole process (every engine
// reads it, none resets it), so it is set once, before the first engine starts, and never
// while one recognises.
constexpr const char* smallestXHeight = "6";

void trustSmallXHeights() {
    static std::once_flag once;
    std::call_once(once, [] {
        tesseract::TessBaseAPI settings;
        settings.SetVariable("textord_min_xheight", smallestXHeight);
    });
}

struct ProgressContext {
    const std::function<void(double)>* progress;
    int lastPercent = -1;
};

bool reportProgress(tesseract::ETEXT_DESC* monitor, int, int, int, int) {
    auto* context = static_cast<ProgressContext*>(monitor->cancel_this);
    if (context != nullptr && *context->progress && monitor->progress != context->lastPercent) {
        context->lastPercent = monitor->progress;
        (*context->progress)(std::clamp(monitor->progress / 100.0, 0.0, 1.0));
    }
    return true;
}

std::string_view trimmedLine(const char* text) {
    std::string_view line(text != nullptr ? text : "");
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) {
        line.remove_suffix(1);
    }
    while (!line.empty() && line.front() == ' ') {
        line.remove_prefix(1);
    }
    return line;
}

}  // namespace

TesseractEngine::StartSettings TesseractEngine::startSettingsOf(const RecognizerOptions& options) {
    return {options.dataPath, options.language, options.thresholdingMethod, options.engineInversion,
            options.engineVariables};
}

std::unique_ptr<TesseractEngine> TesseractEngine::create(const RecognizerOptions& options) {
    silenceImagingLibraries();
    limitOpenMPToCallingThread();
    trustSmallXHeights();

    StartSettings settings = startSettingsOf(options);
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    const CustomWordsFile words;
    std::vector<std::string> names{"thresholding_method", "tessedit_do_invert"};
    std::vector<std::string> values{std::to_string(settings.thresholdingMethod), settings.engineInversion ? "1" : "0"};
    for (const auto& [name, value] : settings.variables) {
        names.push_back(name);
        values.push_back(value);
    }
    if (!words.path().empty()) {
        names.emplace_back("user_words_file");
        values.push_back(words.path());
    }
    const char* dataPath = settings.dataPath.empty() ? nullptr : settings.dataPath.c_str();
    if (api->Init(dataPath, settings.language.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values,
                  false) != 0) {
        return nullptr;
    }
    return std::unique_ptr<TesseractEngine>(new TesseractEngine(std::move(api), std::move(settings)));
}

TesseractEngine::TesseractEngine(std::unique_ptr<tesseract::TessBaseAPI> api, StartSettings settings)
    : api_(std::move(api)), settings_(std::move(settings)) {}

TesseractEngine::~TesseractEngine() { api_->End(); }

bool TesseractEngine::startedWith(const RecognizerOptions& options) const {
    return settings_ == startSettingsOf(options);
}

std::optional<std::vector<RecognizedLine>> TesseractEngine::recognize(Pix* grey, int resolution, int pageSegMode,
                                                                      const std::function<void(double)>& progress,
                                                                      std::chrono::steady_clock::time_point deadline) {
    api_->SetPageSegMode(static_cast<tesseract::PageSegMode>(pageSegMode));
    api_->SetImage(grey);
    api_->SetSourceResolution(resolution);

    ProgressContext context{&progress};
    tesseract::ETEXT_DESC monitor;
    monitor.progress_callback2 = &reportProgress;
    monitor.cancel_this = &context;  // no cancel function is set, so this is ours to use
    if (deadline != std::chrono::steady_clock::time_point::max()) {
        monitor.end_time = deadline;
    }
    // Past its deadline Tesseract stops and reports what it has so far; a part is not the
    // file's text, so it counts as a failure.
    if (api_->Recognize(&monitor) != 0 || monitor.deadline_exceeded()) {
        api_->Clear();
        return std::nullopt;
    }

    std::vector<RecognizedLine> lines;
    const std::unique_ptr<tesseract::ResultIterator> iterator(api_->GetIterator());
    if (iterator) {
        do {
            const std::unique_ptr<char[]> text(iterator->GetUTF8Text(tesseract::RIL_TEXTLINE));
            const std::string_view line = trimmedLine(text.get());
            if (line.empty()) {
                continue;
            }
            RecognizedLine recognized;
            recognized.candidate.text = std::string(line);
            recognized.candidate.confidence =
                calibratedLineConfidence(iterator->Confidence(tesseract::RIL_TEXTLINE) / 100.0f, line);
            iterator->BoundingBox(tesseract::RIL_TEXTLINE, &recognized.left, &recognized.top, &recognized.right,
                                  &recognized.bottom);
            lines.push_back(std::move(recognized));
        } while (iterator->Next(tesseract::RIL_TEXTLINE));
    }
    api_->Clear();
    return lines;
}

}  // namespace glimmora::vision
