#include "platform/vision/TesseractRecognizer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <utility>

#include <tesseract/baseapi.h>

#include "platform/memory/FreedMemory.h"
#include "platform/vision/IdleEnginePool.h"
#include "platform/vision/ImageDecoder.h"
#include "platform/vision/PdfPage.h"
#include "platform/vision/QuietLibraries.h"
#include "platform/vision/ScreenshotPreprocessor.h"
#include "platform/vision/TesseractEngine.h"

namespace glimmora::vision {

namespace {

long overlapArea(const RecognizedLine& a, const RecognizedLine& b) {
    const long width = std::min(a.right, b.right) - std::max(a.left, b.left);
    const long height = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return width > 0 && height > 0 ? width * height : 0;
}

long area(const RecognizedLine& line) {
    return static_cast<long>(std::max(0, line.right - line.left)) * std::max(0, line.bottom - line.top);
}

// Adds the lines of a second pass that lie where the first pass found nothing.
void addUnseenLines(std::vector<RecognizedLine>& lines, std::vector<RecognizedLine> more) {
    const std::size_t firstPass = lines.size();
    for (auto& candidate : more) {
        const bool seen = std::any_of(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(firstPass),
                                      [&](const RecognizedLine& line) {
                                          return 2 * overlapArea(line, candidate) > std::min(area(line), area(candidate));
                                      });
        if (!seen) {
            lines.push_back(std::move(candidate));
        }
    }
}

class TesseractRecognizer final : public TextRecognizer {
public:
    explicit TesseractRecognizer(RecognizerOptions options)
        : options_(std::move(options)), engines_({}, [] {
              // The dictionaries that ended engines shared stay cached by Tesseract for the
              // next engine to start; only the ones no engine uses any more are dropped.
              tesseract::TessBaseAPI::ClearPersistentCache();
              memory::returnFreedMemoryToSystem();
          }) {}

    RecognitionResult recognize(const std::filesystem::path& file, const ProgressHandler& progress) override {
        silenceImagingLibraries();
        RecognitionResult failed{true, {}};

        // One budget for the whole file: reading, rendering and every recognition pass.
        const auto deadline = std::chrono::steady_clock::now() + options_.timeBudget;
        DecodeLimits limits;
        limits.maxPixels = options_.maxPixels;
        limits.pdfResolution = options_.pdfResolution;
        limits.maxFileBytes = options_.maxFileBytes;
        limits.deadline = std::min(deadline, std::chrono::steady_clock::now() + options_.pdfRenderBudget);
        limits.pdfRenderer = options_.pdfRenderer.empty() ? defaultPdfRenderer() : std::filesystem::path(options_.pdfRenderer);
        const DecodedImage decoded = decodeImageFile(file, limits);
        if (!decoded.pix) {
            return failed;
        }
        PreprocessOptions preprocess = options_.preprocess;
        if (decoded.resolution > 0 && preprocess.upscale == PreprocessOptions::Upscale::smallImages) {
            // A rendered page already has the resolution it was rendered at; enlarging it again
            // by a fixed factor would only cost time. Scaling by its text's size still applies:
            // a poster's letters are far too tall at any print resolution.
            preprocess.upscale = PreprocessOptions::Upscale::never;
        }
        const PreparedImage prepared = prepareScreenshot(decoded.pix.get(), preprocess);
        if (!prepared.pix) {
            return failed;
        }
        const EngineLease lease(engines_, options_);
        TesseractEngine* engine = lease.engine.get();
        if (engine == nullptr) {
            return failed;
        }
        const int baseResolution = decoded.resolution > 0 ? decoded.resolution : options_.sourceResolution;
        const int resolution = static_cast<int>(std::lround(baseResolution * prepared.scale));

        const double passes = options_.secondInvertedPass ? 2.0 : 1.0;
        auto lines = engine->recognize(
            prepared.pix.get(), resolution, options_.pageSegMode,
            [&](double fraction) {
                if (progress) {
                    progress(fraction / passes);
                }
            },
            deadline);
        if (!lines) {
            return failed;
        }
        if (options_.secondInvertedPass) {
            const PixPtr inverted = invertedCopy(prepared.pix.get());
            if (!inverted) {
                return failed;
            }
            auto more = engine->recognize(
                inverted.get(), resolution, options_.pageSegMode,
                [&](double fraction) {
                    if (progress) {
                        progress((1.0 + fraction) / passes);
                    }
                },
                deadline);
            if (!more) {
                return failed;
            }
            addUnseenLines(*lines, std::move(*more));
        }
        if (progress) {
            progress(1.0);
        }

        RecognitionResult result;
        result.observations.reserve(lines->size());
        for (auto& line : *lines) {
            // Tesseract reports one reading per line; there are no alternatives to offer.
            result.observations.push_back(TextObservation{{std::move(line.candidate)}});
        }
        return result;
    }

private:
    using Engines = IdleEnginePool<TesseractEngine>;

    // An engine for one recognition: a warm one when the pool has one that fits, else a new
    // one; back to the pool afterwards, whatever the recognition's outcome.
    struct EngineLease {
        EngineLease(Engines& pool, const RecognizerOptions& options) : pool(pool) {
            engine = pool.take([&](const TesseractEngine& e) { return e.startedWith(options); });
            if (!engine) engine = TesseractEngine::create(options);
        }
        ~EngineLease() { pool.give(std::move(engine)); }
        EngineLease(const EngineLease&) = delete;
        EngineLease& operator=(const EngineLease&) = delete;

        Engines& pool;
        std::unique_ptr<TesseractEngine> engine;
    };

    const RecognizerOptions options_;
    Engines engines_;
};

std::mutex defaultMutex;
// An indexer thread may still be finishing a recognition while the process exits, so the
// slot it reads is never destroyed: exit cannot race it.
std::shared_ptr<TextRecognizer>& defaultSlot() {
    union Holder {
        Holder() : recognizer() {}
        ~Holder() {}
        std::shared_ptr<TextRecognizer> recognizer;
    };
    static Holder holder;
    return holder.recognizer;
}

}  // namespace

std::shared_ptr<TextRecognizer> makeTesseractRecognizer() { return makeTesseractRecognizer(RecognizerOptions{}); }

std::shared_ptr<TextRecognizer> makeTesseractRecognizer(RecognizerOptions options) {
    return std::make_shared<TesseractRecognizer>(std::move(options));
}

std::shared_ptr<TextRecognizer> defaultRecognizer() {
    const std::lock_guard lock(defaultMutex);
    auto& slot = defaultSlot();
    if (!slot) {
        slot = makeTesseractRecognizer();
    }
    return slot;
}

void setDefaultRecognizer(std::shared_ptr<TextRecognizer> recognizer) {
    const std::lock_guard lock(defaultMutex);
    defaultSlot() = std::move(recognizer);
}

}  // namespace glimmora::vision
