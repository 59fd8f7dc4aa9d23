/*
 * Runs the Qt generator on files written into a temporary directory and checks the size, pixels,
 * error and thread of what it delivers. Most tests go through generateAndWait, which turns the
 * asynchronous delivery into a return value; a few call renderThumbnail directly, on the test's
 * own thread. The helpers build ordinary pictures as well as PNG and GIF bytes that are damaged or
 * claim far more pixels than they carry. The cancellation test makes its own one-thread generator,
 * because it depends on the order in which requests run.
 */
#include "platform/thumbnails/QtThumbnailGenerator.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>

#include "platform/reporting/FakeUsageReporter.h"
#include "platform/thumbnails/QtThumbnail.h"
#include "testsupport/Fifo.h"
#include "testsupport/GifWriter.h"
#include "testsupport/StandardError.h"
#include "testsupport/TestApplication.h"
#include "testsupport/TestSupport.h"

namespace glimmora::thumbnails {
namespace {

using namespace std::chrono_literals;

// PDF writing needs a GUI application (on the offscreen platform here).
[[maybe_unused]] const bool application = testsupport::installTestApplication<QGuiApplication>();

// What the handler received, copied so that it outlives the call, plus the thread the handler ran
// on.
struct Delivery {
    std::optional<Thumbnail> image;
    RepresentationType type = RepresentationType::icon;
    std::optional<ThumbnailError> error;
    std::thread::id thread;
};

// Blocks until the generator delivers. The handler shares ownership of the promise, so a delivery
// that comes after the timeout still has somewhere to go. It suits requests with a single delivery
// only, since a second set_value would throw. The returned job is dropped, which does not cancel
// the request.
Delivery generateAndWait(ThumbnailGenerator& generator, const ThumbnailRequest& request) {
    auto promise = std::make_shared<std::promise<Delivery>>();
    std::future<Delivery> future = promise->get_future();
    generator.generate(request, [promise](const std::optional<Thumbnail>& image, RepresentationType type,
                                          const std::optional<ThumbnailError>& error) {
        promise->set_value(Delivery{image, type, error, std::this_thread::get_id()});
    });
    if (future.wait_for(60s) != std::future_status::ready) {
        ADD_FAILURE() << "no delivery for " << request.path;
        // After a timeout neither image nor error is set, so a caller that expects one of them
        // fails too.
        return {};
    }
    return future.get();
}

// Writes a blue picture whose top left quarter is white, so a test can tell its corners apart. The
// encoding comes from format, not from the ending of name, which lets a test give a file a
// misleading name.
std::string writeImage(const std::filesystem::path& dir, const std::string& name, int width, int height,
                       const char* format = "png") {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, Qt::white);
    painter.end();
    const std::string path = (dir / name).string();
    EXPECT_TRUE(image.save(QString::fromStdString(path), format));
    return path;
}

// Binary mode keeps the bytes as given, and the stream closes on return, so the file is complete
// before a request reads it.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The checksum PNG chunks carry, worked out bit by bit without a table. 0u - (crc & 1u) is all
// ones when the low bit is set and zero otherwise, so the polynomial is mixed in only for a set
// bit. Empty input gives 0.
std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// PNG stores its integers with the high byte first: 100000 is 0x000186A0 and becomes the bytes 00
// 01 86 A0.
std::string bigEndian(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// The length counts the data alone, while the checksum covers type and data. An empty chunk such
// as IEND therefore has length 0 but still a checksum over its four letters.
std::string pngChunk(const std::string& type, const std::string& data) {
    return bigEndian(static_cast<std::uint32_t>(data.size())) + type + data + bigEndian(crc32(type + data));
}

// A well-formed PNG that claims side x side pixels of 32 bits, with a token of pixel data.
std::string hugePng(std::uint32_t side) {
    // The explicit lengths here and below are needed because the literals contain zero bytes, at
    // which a string made from a plain char pointer would end. The result is a file of 66 bytes
    // whatever side is; with side 100000 it claims 40 billion bytes of pixels.
    std::string ihdr = bigEndian(side) + bigEndian(side) + std::string("\x08\x06\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) +
           pngChunk("IDAT", std::string("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9)) + pngChunk("IEND", "");
}

// A one-pixel GIF.
const std::string kTinyGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                           "!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
                           "D\x01\x00;",
                           43);

// Members are destroyed in reverse order, so the generator finishes its running requests before
// dir goes away.
class QtThumbnailGeneratorTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    QtThumbnailGenerator generator;
};

// The smaller of the two side ratios decides: 1200 x 600 in 300 x 200 gives 0.25 and 0.33, hence
// 300 x 150. For 10000 x 1 the height would come to 0.03 and is held at 1. An empty expected value
// is QSize(), which is -1 x -1 and not equal to 0 x 0.
TEST(FitWithinTest, KeepsTheAspectRatioAndNeverEnlargesUnlessAsked) {
    struct Case {
        QSize source;
        QSizeF box;
        bool enlarge;
        QSize expected;
    };
    const std::vector<Case> cases = {
        {{1200, 600}, {300, 200}, false, {300, 150}},
        {{600, 1200}, {300, 200}, false, {100, 200}},
        {{300, 200}, {300, 200}, false, {300, 200}},
        {{100, 50}, {300, 200}, false, {100, 50}},
        {{100, 50}, {300, 200}, true, {300, 150}},
        {{10000, 1}, {300, 200}, false, {300, 1}},
        {{0, 50}, {300, 200}, false, {}},
        {{100, 50}, {0, 200}, false, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fitWithin(c.source, c.box, c.enlarge), c.expected)
            << c.source.width() << "x" << c.source.height() << " in " << c.box.width() << "x" << c.box.height();
    }
}

// The box in pixels is the size in points times the scale: at scale 2 it is 600 x 400, so 1200 x
// 600 becomes 600 x 300. In the last case 400 * 300 / 640 is 187.5, which is expected to round up
// to 188.
TEST_F(QtThumbnailGeneratorTest, ScreenshotsShrinkToFitTheRequestedSizeAtTheScreenScale) {
    struct Case {
        const char* format;
        int width;
        int height;
        double scale;
        QSize expected;
    };
    const std::vector<Case> cases = {
        {"png", 1200, 600, 1.0, {300, 150}},
        {"png", 1200, 600, 2.0, {600, 300}},
        {"png", 900, 1800, 1.0, {100, 200}},
        {"png", 120, 60, 2.0, {120, 60}},  // never enlarged
        {"jpg", 2400, 1600, 1.0, {300, 200}},
        {"bmp", 640, 400, 1.0, {300, 188}},
    };
    // Numbers the files, so that cases with the same format do not overwrite each other.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::string path =
            writeImage(dir.path(), "shot" + std::to_string(++n) + "." + c.format, c.width, c.height, c.format);
        const Delivery d = generateAndWait(generator, {path, 300, 200, c.scale});
        // The streamed message is evaluated only when the assertion fails, which is when error
        // holds a value.
        ASSERT_FALSE(d.error) << d.error->message;
        ASSERT_TRUE(d.image);
        EXPECT_EQ(d.type, RepresentationType::thumbnail);
        EXPECT_EQ(QSize(d.image->width(), d.image->height()), c.expected);
        EXPECT_EQ(d.image->scale(), c.scale);
        const QImage& image = toQImage(*d.image);
        EXPECT_EQ(image.size(), c.expected);
        // The QImage must carry the scale itself, or painting it would show it at the wrong size
        // in points.
        EXPECT_EQ(image.devicePixelRatio(), c.scale);
        EXPECT_NE(d.thread, std::this_thread::get_id());
    }
}

// The box is 600 x 400 pixels here, yet the single pixel must stay 1 x 1.
TEST_F(QtThumbnailGeneratorTest, AGifIsDecodedAndNotEnlarged) {
    const std::string path = (dir.path() / "dot.gif").string();
    writeBytes(path, kTinyGif);
    const Delivery d = generateAndWait(generator, {path, 300, 200, 2.0});
    ASSERT_FALSE(d.error) << d.error->message;
    ASSERT_TRUE(d.image);
    EXPECT_EQ(QSize(d.image->width(), d.image->height()), QSize(1, 1));
}

// The file holds PNG data under a .jpg name, so a reader chosen by the ending would fail on it.
TEST_F(QtThumbnailGeneratorTest, TheFileContentDecidesTheFormatNotItsName) {
    const std::string path = writeImage(dir.path(), "really-a-png.jpg", 600, 400, "png");
    const Delivery d = generateAndWait(generator, {path, 300, 200, 1.0});
    ASSERT_TRUE(d.image);
    EXPECT_EQ(QSize(d.image->width(), d.image->height()), QSize(300, 200));
}

// The 800 x 400 source becomes 300 x 150, with white in the top left 150 x 75. The sampled points
// (10, 10) and (290, 140) lie well away from the border between the colours, where smoothing may
// blend them. PNG is lossless, so exact colours can be compared.
TEST_F(QtThumbnailGeneratorTest, PixelsSurviveTheScaling) {
    const std::string path = writeImage(dir.path(), "quarters.png", 800, 400);
    const Delivery d = generateAndWait(generator, {path, 300, 200, 1.0});
    ASSERT_TRUE(d.image);
    const QImage& image = toQImage(*d.image);
    EXPECT_EQ(QColor(image.pixel(10, 10)), QColor(Qt::white));
    EXPECT_EQ(QColor(image.pixel(image.width() - 10, image.height() - 10)), QColor(40, 120, 200));
}

// Turned by 90 degrees, 800 x 400 is shown as 400 x 800, which fits 300 x 200 as 100 x 200. Were
// the orientation ignored, the result would be 300 x 150.
TEST_F(QtThumbnailGeneratorTest, ExifOrientationIsApplied) {
    QImage landscape(800, 400, QImage::Format_RGB32);
    landscape.fill(Qt::gray);
    const QString path = QString::fromStdString((dir.path() / "turned.jpg").string());
    QImageWriter writer(path, "jpg");
    if (!writer.supportsOption(QImageIOHandler::ImageTransformation)) {
        GTEST_SKIP() << "this Qt cannot write an orientation";
    }
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(landscape));

    const Delivery d = generateAndWait(generator, {path.toStdString(), 300, 200, 1.0});
    ASSERT_TRUE(d.image);
    EXPECT_EQ(QSize(d.image->width(), d.image->height()), QSize(100, 200));
}

TEST_F(QtThumbnailGeneratorTest, TheFirstPageOfAPdfIsRenderedToFit) {
    const QString path = QString::fromStdString((dir.path() / "document.pdf").string());
    {
        // The inner scope ends the painter first and then the writer, so the document is
        // completely written before it is requested.
        QPdfWriter pdf(path);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        // Without margins the painter's area is the whole page, so the black half starts at the
        // very top edge.
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&pdf);
        painter.fillRect(QRect(0, 0, pdf.width(), pdf.height() / 2), Qt::black);
        pdf.newPage();
        painter.fillRect(QRect(0, 0, pdf.width(), pdf.height()), Qt::red);
    }
    const Delivery d = generateAndWait(generator, {path.toStdString(), 300, 200, 2.0});
    ASSERT_FALSE(d.error) << d.error->message;
    ASSERT_TRUE(d.image);
    // A4 portrait is 595 x 842 points: height-bound in a 600 x 400 pixel box.
    EXPECT_NEAR(d.image->height(), 400, 2);
    // About 282.7 pixels; the tolerance of 2 leaves room for rounding of the page size.
    EXPECT_NEAR(d.image->width(), 400 * 595.0 / 842.0, 2);
    EXPECT_LE(d.image->width(), 600);
    const QImage& image = toQImage(*d.image);
    // Black near the top and white near the bottom identify the first page and its upright
    // position, since the second page is red throughout.
    EXPECT_EQ(QColor(image.pixel(image.width() / 2, 20)), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(image.width() / 2, image.height() - 20)), QColor(Qt::white));
}

// The 40 bytes of header-only.png cover the signature (8) and the whole header chunk (25) and stop
// inside the next chunk, so the size can be read but no pixels. The two huge pictures have intact
// chunk checksums, so it is their claimed size that stands out: side 20000 alone means 1.6 billion
// bytes at four per pixel.
TEST_F(QtThumbnailGeneratorTest, BrokenFilesGiveAnErrorAndNoImage) {
    std::string validPng;
    {
        const std::string source = writeImage(dir.path(), "whole.png", 400, 300);
        std::ifstream in(source, std::ios::binary);
        validPng.assign(std::istreambuf_iterator<char>(in), {});
    }
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"empty.png", ""},
        {"text.png", "this is not an image\n"},
        {"header-only.png", validPng.substr(0, 40)},
        {"huge.png", hugePng(100000)},
        {"over-the-allocation-limit.png", hugePng(20000)},
        {"garbage.pdf", "%PDF-1.4\nnot really a document\n"},
        {"garbage.jpg", std::string("\xff\xd8\xff\xe0", 4) + "junk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir.path() / c.name).string();
        writeBytes(path, c.bytes);
        const Delivery d = generateAndWait(generator, {path, 300, 200, 1.0});
        EXPECT_FALSE(d.image);
        ASSERT_TRUE(d.error);
    }
    // This path was never written, which covers a failure to open the file at all.
    const Delivery missing = generateAndWait(generator, {(dir.path() / "missing.png").string(), 300, 200, 1.0});
    EXPECT_FALSE(missing.image);
    EXPECT_TRUE(missing.error);
}

// Opening a FIFO for reading normally blocks until someone opens it for writing, which would tie
// up a generator thread. The link checks that the target is what counts, and its .pdf ending
// covers a second kind of name.
TEST_F(QtThumbnailGeneratorTest, AFifoOrALinkToOneIsRefusedWithoutWaitingForAWriter) {
    const auto fifo = dir.path() / "fifo.png";
    ASSERT_TRUE(testsupport::makeFifo(fifo));
    std::filesystem::create_symlink(fifo, dir.path() / "link.pdf");
    for (const char* name : {"fifo.png", "link.pdf"}) {
        SCOPED_TRACE(name);
        // A variant starts out holding its first alternative, a null QImage, so the check below
        // passes only if renderThumbnail really returned an error.
        std::variant<QImage, ThumbnailError> result;
        EXPECT_TRUE(testsupport::returnsWithoutAWriter(
            fifo, [&] { result = renderThumbnail({(dir.path() / name).string(), 300, 200, 1.0}); }));
        EXPECT_TRUE(std::holds_alternative<ThumbnailError>(result));
    }
}

const std::vector<std::uint32_t> kGifColours{0x000000, 0xffffff, 0xff0000};

// The first frame is filled with colour index 2, red, and the 3000 after it with index 1, white,
// so a white pixel would mean a later frame was shown. At 64 x 32 the picture is smaller than the
// box and keeps its size.
TEST_F(QtThumbnailGeneratorTest, OfAGifOnlyTheFirstFrameIsShown) {
    testsupport::GifWriter writer(64, 32, kGifColours);
    writer.frame({0, 0, 64, 32, std::vector<std::uint8_t>(64 * 32, 2)});
    for (int i = 0; i < 3000; ++i) writer.frame({0, 0, 64, 32, std::vector<std::uint8_t>(64 * 32, 1)});
    const std::string path = (dir.path() / "many-frames.gif").string();
    writeBytes(path, writer.finish());
    const auto result = renderThumbnail({path, 300, 200, 1.0});
    ASSERT_TRUE(std::holds_alternative<QImage>(result));
    const QImage& image = std::get<QImage>(result);
    EXPECT_EQ(image.size(), QSize(64, 32));
    EXPECT_EQ(QColor(image.pixel(10, 10)), QColor(Qt::red));
}

// The GIF itself is declared as 10 x 10 in both files, so looking at that size alone would not
// reveal the problem. In later.gif the first frame is fine and the second claims 65535 x 65535,
// over four billion pixels; the whole file must still be refused. In first.gif the very first
// frame is the huge one.
TEST_F(QtThumbnailGeneratorTest, AGifWhoseFramesDeclareHugeSizesIsRefused) {
    const std::string laterFrame = testsupport::GifWriter(10, 10, kGifColours)
                                       .frame({0, 0, 10, 10, std::vector<std::uint8_t>(100, 1)})
                                       .frame({0, 0, 65535, 65535, {}})
                                       .finish();
    const std::string firstFrame =
        testsupport::GifWriter(10, 10, kGifColours).frame({0, 0, 40000, 40000, {}}).finish();
    for (const auto& [name, bytes] : {std::pair{"later.gif", laterFrame}, std::pair{"first.gif", firstFrame}}) {
        SCOPED_TRACE(name);
        const std::string path = (dir.path() / name).string();
        writeBytes(path, bytes);
        EXPECT_TRUE(std::holds_alternative<ThumbnailError>(renderThumbnail({path, 300, 200, 1.0})));
    }
}

TEST_F(QtThumbnailGeneratorTest, DamagedFilesPrintNothingAndAreRecordedAsUsageEvents) {
    const auto reporter = std::make_shared<reporting::FakeUsageReporter>();
    // The reporter is shared by the whole process, so it is set before the first request and
    // cleared again after the last one, leaving later tests unaffected.
    reporting::Reporting::setShared(reporter);
    std::string png, pdf, jpeg;
    {
        std::ifstream in(writeImage(dir.path(), "whole.png", 400, 300), std::ios::binary);
        png.assign(std::istreambuf_iterator<char>(in), {});
        std::ifstream inJpeg(writeImage(dir.path(), "whole.jpg", 400, 300, "jpg"), std::ios::binary);
        jpeg.assign(std::istreambuf_iterator<char>(inJpeg), {});
        const QString pdfPath = QString::fromStdString((dir.path() / "whole.pdf").string());
        {
            QPdfWriter writer(pdfPath);
            QPainter painter(&writer);
            painter.drawText(100, 100, "Glimmora");
        }
        std::ifstream inPdf(pdfPath.toStdString(), std::ios::binary);
        pdf.assign(std::istreambuf_iterator<char>(inPdf), {});
    }
    std::string badCrc = png;
    // The signature (8), length and type (8) and header data (13) fill bytes 0 to 28, and the
    // stored checksum bytes 29 to 32. Changing byte 30 spoils the match while the declared size
    // stays as it was written.
    badCrc[30] ^= 0x55;  // inside the header chunk, so its checksum fails
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"truncated.png", png.substr(0, png.size() * 2 / 3)},
        {"bad-checksum.png", badCrc},
        {"truncated.jpg", jpeg.substr(0, jpeg.size() / 2)},
        {"garbage.jpg", std::string("\xff\xd8\xff\xe0", 4) + std::string(200, 'j')},
        {"truncated.pdf", pdf.substr(0, pdf.size() / 2)},
        {"garbage.pdf", "%PDF-1.4\n1 0 obj << /Type /Pages /Kids [2 0 R] >> endobj\ntrailer << /Root 1 0 R >>\n"},
        {"huge.png", hugePng(100000)},
    };
    // Decoding happens on the generator's threads, so each request must be waited for inside the
    // capture, or its output could appear after the capture has ended. The deliveries themselves
    // are not looked at here.
    const std::string printed = testsupport::standardErrorDuring([&] {
        for (const auto& [name, bytes] : cases) {
            const std::string path = (dir.path() / name).string();
            writeBytes(path, bytes);
            generateAndWait(generator, {path, 300, 200, 1.0});
        }
    });
    reporting::Reporting::setShared(nullptr);
    EXPECT_EQ(printed, "");
    // Seven files are tried; asking for at least four events leaves room for damaged files that
    // still yield a picture.
    EXPECT_GE(reporter->events("thumbnail_failed").size(), 4u);
}

TEST_F(QtThumbnailGeneratorTest, ATruncatedPngDeliversOnceWithoutCrashing) {
    const std::string source = writeImage(dir.path(), "whole.png", 1600, 1200);
    std::string bytes;
    {
        std::ifstream in(source, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string path = (dir.path() / "cut.png").string();
    writeBytes(path, bytes.substr(0, bytes.size() / 2));
    const Delivery d = generateAndWait(generator, {path, 300, 200, 1.0});
    // Exactly one of image and error must be set. Which one is left open, since half a PNG may
    // count as a picture or as a failure; a timeout, with neither set, fails here.
    EXPECT_NE(d.image.has_value(), d.error.has_value());
    if (d.image) {
        EXPECT_LE(d.image->width(), 300);
        EXPECT_LE(d.image->height(), 200);
    }
}

TEST_F(QtThumbnailGeneratorTest, TheOffscreenScreenHasOnePixelPerPoint) {
    EXPECT_EQ(generator.mainScreenScale(), 1.0);
}

// The picture itself is valid, so the error can only come from the zero width.
TEST_F(QtThumbnailGeneratorTest, AnEmptyRequestedSizeIsAnError) {
    const std::string path = writeImage(dir.path(), "shot.png", 100, 100);
    const Delivery d = generateAndWait(generator, {path, 0, 200, 1.0});
    EXPECT_FALSE(d.image);
    EXPECT_TRUE(d.error);
}

// With a single thread, a blocked first delivery keeps everything behind it in the queue. The
// order matters: wait until the first handler runs, queue the second request, cancel it, and only
// then let the thread go on.
TEST(QtThumbnailGeneratorCancelTest, ACancelledRequestThatHasNotStartedNeverRuns) {
    testsupport::TempDir dir;
    const std::string path = writeImage(dir.path(), "shot.png", 400, 300);
    QtThumbnailGenerator generator(1);

    // Hold the only thread in the first request's delivery.
    std::mutex mutex;
    std::condition_variable changed;
    bool firstRunning = false;
    bool release = false;
    // The handler waits on the generator's thread. Waiting gives up the mutex, so the test can
    // take it to read firstRunning and later to set release.
    generator.generate({path, 300, 200, 1.0}, [&](const auto&, auto, const auto&) {
        std::unique_lock lock(mutex);
        firstRunning = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
    });
    {
        std::unique_lock lock(mutex);
        // Once the first handler is known to run, the next request is certain to be still queued
        // when it is cancelled.
        ASSERT_TRUE(changed.wait_for(lock, 60s, [&] { return firstRunning; }));
    }

    // Atomic because the handler would run on the generator's thread while the test reads the
    // count on its own.
    std::atomic<int> cancelledDeliveries{0};
    std::shared_ptr<ThumbnailJob> cancelled =
        generator.generate({path, 300, 200, 1.0}, [&](const auto&, auto, const auto&) { ++cancelledDeliveries; });
    // The second call checks that cancelling twice does no harm.
    cancelled->cancel();
    cancelled->cancel();
    {
        std::lock_guard lock(mutex);
        // Set under the mutex so that the waiting handler cannot miss the change between testing
        // the flag and going to sleep.
        release = true;
    }
    changed.notify_all();

    // Requests run in order on the one thread: once this one delivers, the cancelled one
    // has had its turn.
    const Delivery after = generateAndWait(generator, {path, 300, 200, 1.0});
    // An image here also shows that the queue carries on after a cancelled request.
    EXPECT_TRUE(after.image);
    EXPECT_EQ(cancelledDeliveries.load(), 0);
}

}  // namespace
}  // namespace glimmora::thumbnails
