// From the space bar to the preview of a 3840 x 2160 PNG screenshot: the time to the
// preview's first frame (the zoom starting out of the cell, drawn with the cell's
// thumbnail) and to the first frame of the picture decoded at the size shown, plus the
// decode alone; and the same once the pointer has rested on the cell, when the picture was
// decoded ahead. Runs on whatever Qt platform is set (xcb under Xvfb for real mapping).
//
//   quicklook_bench [--runs N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include "platform/preview/PreviewDecoder.h"
#include "platform/preview/PreviewPanel.h"
#include "testsupport/TestSupport.h"

using namespace glimmora;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// Something like a screenshot: panels, lines of "text", a gradient backdrop.
void writeScreenshot(const QString& path) {
    // QImage leaves its pixels uninitialised, so the gradient fill has to cover the whole
    // rectangle before anything else is drawn.
    QImage image(3840, 2160, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 3840, 2160);
    gradient.setColorAt(0, QColor(70, 110, 180));
    gradient.setColorAt(1, QColor(220, 230, 245));
    painter.fillRect(image.rect(), gradient);
    QFont font = painter.font();
    font.setPixelSize(28);
    painter.setFont(font);
    for (int panel = 0; panel < 6; ++panel) {
        // Lays the panels out as three columns by two rows. Panel 4 is column 1, row 1, so it
        // starts at x = 80 + 1240 = 1320 and y = 100 + 1020 = 1120. The last column ends at 3720
        // and the last row at 2080, both inside the picture.
        const QRect r(80 + (panel % 3) * 1240, 100 + (panel / 3) * 1020, 1160, 960);
        painter.fillRect(r, QColor(250, 250, 252));
        painter.setPen(QColor(30, 30, 40));
        for (int line = 0; line < 26; ++line) {
            painter.drawText(r.x() + 40, r.y() + 60 + line * 34,
                             QStringLiteral("Line %1 of panel %2: quarterly invoice total and meeting notes").arg(line).arg(panel));
        }
    }
    painter.end();
    image.save(path, "png");
}

// Holds one timing series in milliseconds. A run that times out adds nothing, so a series can be
// shorter than the run count, and an empty one reports 0.
struct Stats {
    std::vector<double> values;
    // Sorts the values in place, so the order of the runs is lost. With an even count it takes the
    // upper of the two middle values: for 20 runs, values[10], the eleventh smallest.
    double median() {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0 : values[values.size() / 2];
    }
    double worst() { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

}  // namespace

// Measures in three passes: the decode alone, opening with nothing prefetched, and opening after a
// finished prefetch. Each pass fills its own series, and all are printed at the end.
int main(int argc, char** argv) {
    int runs = 20;
    for (int i = 1; i < argc; ++i) {
        // atoi turns text that is not a number into 0, which the lower bound raises to one run.
        if (std::string(argv[i]) == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    }
    // Must exist before the screenshot is drawn, since painting text needs the application's
    // fonts, and before any widget is created.
    QApplication app(argc, argv);
    testsupport::TempDir dir;
    const QString path = QString::fromStdString((dir.path() / "screenshot-4k.png").string());
    writeScreenshot(path);

    QWidget above;
    above.resize(580, 360);
    above.move(430, 270);
    above.show();
    // Made once, ahead of all timing, so loading and scaling the full picture is in none of the
    // figures.
    QImage thumbnail = QImage(path).scaled(300, 169, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    preview::PreviewPanel panel;
    const QRect available = panel.screen() ? panel.screen()->availableGeometry() : QRect(0, 0, 1440, 900);
    const QRect frame = preview::PreviewPanel::frameFor(preview::previewSourceSize(path), available);
    // The picture area is the frame less padding on both sides, the title above and padding below,
    // converted to device pixels. At a ratio of 2 both dimensions double.
    const QSize box = QSize(frame.width() - 2 * preview::PreviewPanel::kPadding,
                            frame.height() - preview::PreviewPanel::kTitleHeight - preview::PreviewPanel::kPadding) *
                      panel.devicePixelRatioF();

    Stats decode, first, decoded;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        const preview::PreviewContent content = preview::decodePreview(path, box);
        decode.values.push_back(msSince(start));
        if (content.kind != preview::PreviewContent::Kind::still) {
            std::fprintf(stderr, "decode failed\n");
            return 1;
        }
    }
    for (int run = 0; run < runs; ++run) {
        // Declared before the callbacks because they capture it by reference; it gets its value
        // just before the panel opens.
        Clock::time_point start;
        bool gotFirst = false, gotDecoded = false;
        panel.firstFramePainted = [&] {
            first.values.push_back(msSince(start));
            gotFirst = true;
        };
        panel.decodedFramePainted = [&] {
            decoded.values.push_back(msSince(start));
            gotDecoded = true;
        };
        start = Clock::now();
        panel.open(path, QRect(650, 320, 180, 101), thumbnail, &above);
        // Painting needs the event loop, so events are pumped until both callbacks have fired or
        // five seconds have passed.
        QElapsedTimer guard;
        guard.start();
        while ((!gotFirst || !gotDecoded) && guard.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        panel.dismiss();
        // Gives the dismissed panel 100 ms of event processing, so leftover work does not fall
        // into the next run's timing.
        guard.restart();
        while (guard.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // The pointer rested on the cell first (the controller decodes ahead after 150 ms).
    Stats restedDecoded;
    for (int run = 0; run < runs; ++run) {
        const QRect cell(650, 320, 180, 101);
        // Drops the result of the previous run, so that each run waits for a prefetch of its own.
        panel.dropPrefetch();
        panel.prefetch(path, cell, &above);
        QElapsedTimer guard;
        // This wait ends before the clock starts, which keeps the prefetch out of the figure.
        // After five seconds the panel is opened anyway.
        guard.start();
        while (!panel.hasPrefetched(path) && guard.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        Clock::time_point start;
        bool gotDecoded = false;
        // Cleared because the callback from the earlier loop refers to locals that no longer
        // exist.
        panel.firstFramePainted = {};
        panel.decodedFramePainted = [&] {
            restedDecoded.values.push_back(msSince(start));
            gotDecoded = true;
        };
        start = Clock::now();
        panel.open(path, cell, thumbnail, &above);
        guard.restart();
        while (!gotDecoded && guard.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        panel.dismiss();
        guard.restart();
        while (guard.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    std::printf("platform %s, picture 3840x2160 PNG shown in %dx%d device pixels, %d runs\n",
                qPrintable(QGuiApplication::platformName()), box.width(), box.height(), runs);
    std::printf("decode to the shown size (worker thread):  median %7.1f ms  worst %7.1f ms\n", decode.median(),
                decode.worst());
    std::printf("space -> first frame (zoom, thumbnail):    median %7.1f ms  worst %7.1f ms\n", first.median(),
                first.worst());
    std::printf("space -> first frame of decoded picture:   median %7.1f ms  worst %7.1f ms\n", decoded.median(),
                decoded.worst());
    std::printf("pointer rested first, space -> decoded:   median %7.1f ms  worst %7.1f ms\n", restedDecoded.median(),
                restedDecoded.worst());
    return 0;
}
