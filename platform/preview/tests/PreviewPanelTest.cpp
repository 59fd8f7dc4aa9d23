/*
 * Checks the decoding functions against images, PDFs, damaged files and a FIFO, and the preview
 * window's opening, closing, zooming and decoding ahead. Fixtures come from the source tree or are
 * written into a temporary directory for the test. The decoder tests call the functions directly
 * and look at the kind and size returned. The panel tests run on the main thread and pump events
 * until a condition holds, because a decode finishes on a worker and its result reaches the panel
 * only through a queued call. What a test checks before pumping is therefore the state open() or
 * close() left behind.
 */
#include "platform/preview/PreviewPanel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QWindow>

#include <functional>
#include <memory>

#include "platform/preview/PreviewDecoder.h"
#include "testsupport/Fifo.h"
#include "testsupport/GifWriter.h"
#include "testsupport/StandardError.h"
#include "testsupport/TestApplication.h"
#include "testsupport/TestSupport.h"

namespace glimmora::preview {
namespace {

// Runs during static initialisation, since the widgets below need a QApplication before the first
// one is built. The variable exists only for that side effect, hence maybe_unused.
[[maybe_unused]] const bool application = testsupport::installTestApplication<QApplication>();

QString dataFile(const char* name) { return QStringLiteral(GLIMMORA_SOURCE_DIR "/platform/preview/tests/data/") + name; }
QString ocrFile(const char* name) {
    return QString::fromStdString((testsupport::testDataDir() / "ocr" / name).string());
}

// Paints the top left quarter dark blue and leaves the rest white, so a test can tell from two
// pixels that a decoded picture is scaled as a whole, not cropped. Returns a value, so it has to
// use EXPECT_TRUE: the ASSERT macros work only in functions returning void.
QString writeImage(const testsupport::TempDir& dir, const char* name, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(QRect(QPoint(0, 0), size / 2), Qt::darkBlue);
    // The painter must let go of the image before it is saved.
    painter.end();
    const QString path = QString::fromStdString((dir.path() / name).string());
    EXPECT_TRUE(image.save(path));
    return path;
}

// The tighter side decides the scale: 3840 x 2160 in 1000 x 1000 gives 1000 x 562.5, rounded to
// 563. For 10000 x 1 the height would come to 0.01 and is held at 1. A source with an empty side
// gives the invalid QSize(), not a 1 x 1 one.
TEST(PreviewDecoder, FitsTheBoxKeepingTheShapeAndNeverEnlarges) {
    struct Case {
        QSize source, box;
        bool enlarge;
        QSize expected;
    } cases[] = {
        {{3840, 2160}, {1000, 1000}, false, {1000, 563}},
        {{1000, 2000}, {500, 500}, false, {250, 500}},
        {{100, 50}, {1000, 1000}, false, {100, 50}},
        {{100, 50}, {1000, 1000}, true, {1000, 500}},
        {{10000, 1}, {100, 100}, false, {100, 1}},
        {{0, 10}, {100, 100}, false, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(fittedSize(c.source, c.box, c.enlarge), c.expected) << c.source.width();
}

TEST(PreviewDecoder, ALargePictureIsDecodedToTheShownSize) {
    testsupport::TempDir dir;
    const QString path = writeImage(dir, "big.png", QSize(3840, 2160));
    EXPECT_EQ(previewSourceSize(path), QSize(3840, 2160));
    // The width limits here: 1152 / 3840 is 0.3, and 2160 * 0.3 is 648. The blue quarter then ends
    // at 576 x 324, so (10, 10) lies inside it and (1100, 600) well outside.
    const PreviewContent content = decodePreview(path, QSize(1152, 1152));
    ASSERT_EQ(content.kind, PreviewContent::Kind::still);
    EXPECT_EQ(content.image.size(), QSize(1152, 648));
    EXPECT_EQ(content.sourceSize, QSize(3840, 2160));
    EXPECT_EQ(content.image.pixelColor(10, 10), QColor(Qt::darkBlue));
    EXPECT_EQ(content.image.pixelColor(1100, 600), QColor(Qt::white));
}

TEST(PreviewDecoder, AnAnimatedGifIsPlayedAndAPdfShowsItsFirstPage) {
    const PreviewContent gif = decodePreview(dataFile("two-frames.gif"), QSize(400, 400));
    EXPECT_EQ(gif.kind, PreviewContent::Kind::animated);
    // The box is ten times wider, yet the first frame keeps its own size: pictures are not
    // enlarged.
    EXPECT_EQ(gif.image.size(), QSize(40, 30));

    const PreviewContent still = decodePreview(ocrFile("words.gif"), QSize(400, 400));
    EXPECT_EQ(still.kind, PreviewContent::Kind::still) << "one frame is a still picture";

    EXPECT_TRUE(isPdf(ocrFile("words.pdf")));
    const QSize page = previewSourceSize(ocrFile("words.pdf"));
    ASSERT_FALSE(page.isEmpty());
    const PreviewContent pdf = decodePreview(ocrFile("words.pdf"), QSize(800, 800));
    ASSERT_EQ(pdf.kind, PreviewContent::Kind::still);
    // A page is drawn at whatever size is asked for, so unlike a picture it is enlarged to fill
    // the box. The margin of 2 pixels allows for rounding between points and pixels.
    const QSize fit = fittedSize(page, QSize(800, 800), true);
    EXPECT_NEAR(pdf.image.width(), fit.width(), 2);
    EXPECT_NEAR(pdf.image.height(), fit.height(), 2);
}

TEST(PreviewDecoder, FilesThatAreNoPicturesShowNothingAndDoNotCrash) {
    testsupport::TempDir dir;
    // The file is closed, and its buffered bytes written out, when the lambda returns, before any
    // decode reads it.
    const auto write = [&](const char* name, const QByteArray& bytes) {
        const QString path = QString::fromStdString((dir.path() / name).string());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    };
    QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000010000000100008020000");
    // bad.pdf opens with a PDF's first bytes, so recognising the type is not enough: loading the
    // document has to fail cleanly too.
    for (const QString& path : {write("empty.png", {}), write("text.png", "not a picture"),
                                write("cut.png", png), write("bad.pdf", "%PDF-1.4 garbage"),
                                dir.path().string().empty() ? QString() : QStringLiteral("/nonexistent/x.png")}) {
        EXPECT_EQ(decodePreview(path, QSize(100, 100)).kind, PreviewContent::Kind::failed) << path.toStdString();
    }
}

// Opening a FIFO for reading normally blocks until a writer appears, which would hang the caller;
// planFor() calls isPdf() and previewSourceSize() on the main thread. The link checks that the
// target's type counts, not that of the path itself.
TEST(PreviewDecoder, AFifoOrALinkToOneShowsNothingWithoutWaitingForAWriter) {
    testsupport::TempDir dir;
    const auto fifo = dir.path() / "fifo.png";
    ASSERT_TRUE(testsupport::makeFifo(fifo));
    std::filesystem::create_symlink(fifo, dir.path() / "link.pdf");
    for (const char* name : {"fifo.png", "link.pdf"}) {
        SCOPED_TRACE(name);
        const QString path = QString::fromStdString((dir.path() / name).string());
        PreviewContent content;
        QSize size;
        // Starts as true so that the false expected below can only have come from isPdf().
        bool pdf = true;
        EXPECT_TRUE(testsupport::returnsWithoutAWriter(fifo, [&] {
            pdf = isPdf(path);
            size = previewSourceSize(path);
            content = decodePreview(path, QSize(100, 100));
        }));
        EXPECT_FALSE(pdf);
        EXPECT_FALSE(size.isValid());
        EXPECT_EQ(content.kind, PreviewContent::Kind::failed);
    }
}

// The first frame is an ordinary 10 x 10 one; only the second claims 65535 x 65535, about 17 GB at
// four bytes a pixel. Looking at the first frame alone would let the file through, so even the
// size query has to refuse it.
TEST(PreviewDecoder, AGifWhoseFramesDeclareHugeSizesShowsNothing) {
    testsupport::TempDir dir;
    const std::string bytes = testsupport::GifWriter(10, 10, {0, 0xffffff})
                                  .frame({0, 0, 10, 10, std::vector<std::uint8_t>(100, 1)})
                                  .frame({0, 0, 65535, 65535, {}})
                                  .finish();
    const QString path = QString::fromStdString((dir.path() / "bomb.gif").string());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    file.close();
    EXPECT_FALSE(previewSourceSize(path).isValid());
    EXPECT_EQ(decodePreview(path, QSize(100, 100)).kind, PreviewContent::Kind::failed);
}

TEST(PreviewDecoder, ADamagedPngShowsNothingAndPrintsNothing) {
    testsupport::TempDir dir;
    const QString whole = writeImage(dir, "whole.png", QSize(400, 300));
    QFile source(whole);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray png = source.readAll();
    QByteArray badChecksum = png;
    // A PNG has 8 signature bytes, then the IHDR chunk: 4 of length, 4 of type, 13 of data. Its
    // checksum fills bytes 29 to 32, so this spoils the checksum and leaves the declared size
    // intact.
    badChecksum[30] = static_cast<char>(badChecksum[30] ^ 0x55);
    int index = 0;
    for (const QByteArray& bytes : {png.left(png.size() * 2 / 3), badChecksum, png.left(60)}) {
        const QString path = QString::fromStdString((dir.path() / ("damaged" + std::to_string(index++) + ".png")).string());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        PreviewContent content;
        const std::string printed = testsupport::standardErrorDuring([&] {
            previewSourceSize(path);
            content = decodePreview(path, QSize(200, 200));
        });
        EXPECT_EQ(printed, "") << path.toStdString();
        EXPECT_EQ(content.kind, PreviewContent::Kind::failed);
    }
    // The undamaged file still decodes, so the failures above come from the damage and not from
    // the way the picture was written.
    EXPECT_EQ(previewSourceSize(whole), QSize(400, 300));
    EXPECT_EQ(decodePreview(whole, QSize(200, 200)).image.size(), QSize(200, 150));
}

// Four fifths of 1440 x 900 is 1152 x 720; less padding and title, 1132 x 680 remains for the
// picture. The big one is limited by width and becomes 1132 x 637, a frame of 1152 x 677. The 10 x
// 10 one would need only 30 x 50 and is raised to the 240 x 160 minimum.
TEST(PreviewPanel, TheFrameCentresOnTheScreenAndFitsFourFifthsOfIt) {
    const QRect available(0, 0, 1440, 900);
    const QRect big = PreviewPanel::frameFor(QSize(3840, 2160), available);
    EXPECT_EQ(big.center(), available.center());
    EXPECT_LE(big.width(), 1152);
    EXPECT_LE(big.height(), 720);
    const QRect small = PreviewPanel::frameFor(QSize(300, 200), available);
    EXPECT_EQ(small.size(), QSize(300 + 2 * PreviewPanel::kPadding, 200 + PreviewPanel::kTitleHeight + PreviewPanel::kPadding));
    const QRect tiny = PreviewPanel::frameFor(QSize(10, 10), available);
    EXPECT_GE(tiny.width(), 240) << "a small picture still gets a panel one can see";
}

TEST(PreviewPanel, OpensAboveItsWindowWithThePlaceholderThenTheDecodedPicture) {
    // Declared before the panel and so destroyed after it: the panel's destructor waits for the
    // worker, which may still be reading a file in here.
    testsupport::TempDir dir;
    const QString path = writeImage(dir, "shot.png", QSize(300, 200));
    QWidget above;
    above.resize(300, 200);
    above.show();
    PreviewPanel panel;
    panel.setAnimationsEnabled(false);
    int firstFrames = 0, decodedFrames = 0, closes = 0;
    panel.firstFramePainted = [&] { ++firstFrames; };
    panel.decodedFramePainted = [&] { ++decodedFrames; };
    panel.didClose = [&](bool) { ++closes; };

    QImage placeholder(80, 60, QImage::Format_RGB32);
    placeholder.fill(Qt::red);
    panel.open(path, QRect(10, 10, 80, 60), placeholder, &above);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(panel.isOpen());
    EXPECT_EQ(panel.geometry(), panel.targetFrame());
    EXPECT_EQ(panel.windowHandle()->transientParent(), above.windowHandle());
    // No events have run since open(), so even a finished decode is still waiting in the queue.
    EXPECT_EQ(panel.shownImage().pixelColor(0, 0), QColor(Qt::red)) << "the placeholder until the decode lands";

    ASSERT_TRUE(testsupport::processEventsUntil([&] { return decodedFrames == 1; }));
    EXPECT_EQ(firstFrames, 1);
    EXPECT_TRUE(panel.showsDecodedContent());
    EXPECT_EQ(panel.shownImage().size(), QSize(300, 200)) << "small enough to be shown at its own size";

    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    // sendEvent() delivers synchronously, and without animations close() goes straight to
    // finishClosing(), so the panel is hidden and didClose told by the time it returns.
    QApplication::sendEvent(&panel, &space);
    EXPECT_FALSE(panel.isOpen());
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(closes, 1);

    panel.open(path, QRect(), QImage(), &above);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&panel, &escape);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(closes, 2);
}

TEST(PreviewPanel, ZoomsFromTheSourceRectangleAndBackIntoIt) {
    testsupport::TempDir dir;
    const QString path = writeImage(dir, "shot.png", QSize(1600, 1000));
    PreviewPanel panel;
    const QRect source(100, 100, 90, 60);
    panel.open(path, source, QImage(), nullptr);
    EXPECT_TRUE(panel.geometry().width() < panel.targetFrame().width()) << "starts at the cell";
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return panel.geometry() == panel.targetFrame(); }));
    panel.close();
    // close() clears open_ first; hiding waits for the zoom's finished signal.
    EXPECT_FALSE(panel.isOpen()) << "closing from the moment it is asked";
    EXPECT_TRUE(panel.isVisible()) << "while zooming back";
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !panel.isVisible(); }));
}

TEST(PreviewPanel, APictureDecodedAheadIsInTheFirstFrame) {
    testsupport::TempDir dir;
    const QString path = writeImage(dir, "ahead.png", QSize(1600, 900));
    const QString other = writeImage(dir, "other.png", QSize(1200, 900));
    QWidget above;
    above.show();
    PreviewPanel panel;
    panel.setAnimationsEnabled(false);
    const QRect cell(20, 20, 160, 90);
    panel.prefetch(path, cell, &above);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return panel.hasPrefetched(path); }));
    // A repeat with the same path and box returns early. Otherwise it would start a new entry
    // without content, and hasPrefetched() would be false right after.
    panel.prefetch(path, cell, &above);
    EXPECT_TRUE(panel.hasPrefetched(path)) << "the same picture is not decoded twice";
    // The decoded picture is taken only if path and box both match. The box follows from the
    // screen under the cell and the pixel ratio of the window above, so both calls pass the same
    // ones.
    panel.open(path, cell, QImage(), &above);
    EXPECT_TRUE(panel.showsDecodedContent()) << "no wait for a decode";
    panel.close();

    // Opened while its decode still runs: shown when it lands.
    panel.prefetch(other, cell, &above);
    // Finds the matching entry without content and starts no second decode; the prefetch's own
    // callback hands the picture to the open panel.
    panel.open(other, cell, QImage(), &above);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return panel.showsDecodedContent(); }));
    EXPECT_EQ(panel.path(), other);
    panel.dropPrefetch();
    EXPECT_FALSE(panel.hasPrefetched(other));
    panel.dismiss();
}

// The first open() takes token 1. The second closes the visible panel, making it 2, then takes 3,
// so the first picture arrives with a stale token and is dropped. With one decoding thread it
// arrives first; were it accepted, the wait would end on a still picture and isAnimated() would
// fail.
TEST(PreviewPanel, AnOldDecodeNeverReplacesANewerPreview) {
    testsupport::TempDir dir;
    const QString first = writeImage(dir, "first.png", QSize(2000, 1000));
    const QString second = dataFile("two-frames.gif");
    PreviewPanel panel;
    panel.setAnimationsEnabled(false);
    panel.open(first, QRect(), QImage(), nullptr);
    panel.open(second, QRect(), QImage(), nullptr);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return panel.showsDecodedContent(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.path(), second);
    EXPECT_TRUE(panel.isAnimated());
    EXPECT_EQ(panel.shownImage().size(), QSize(40, 30));
    panel.dismiss();
    EXPECT_FALSE(panel.isVisible());
}

}  // namespace
}  // namespace glimmora::preview
