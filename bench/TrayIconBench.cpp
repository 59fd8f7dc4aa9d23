// CPU of the tray icon: at rest, and over the minute a new screenshot animates it.
//
// Usage: DISPLAY=:N tray_icon_bench [rest seconds, default 10]
// With a system tray on the display the icon docks and repaints there (the real cost);
// without one it still runs its timers and paints off screen. Prints the process's CPU
// time (user + system) per phase and how often the icon was painted.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include "platform/dispatch/MainQueue.h"
#include "platform/qt/QtMainQueueExecutor.h"
#include "platform/reactive/Scheduler.h"
#include "platform/tray/X11TrayIcon.h"
#include "shell/menubar/StatusIconDrawing.h"
#include "shell/menubar/StatusItemView.h"

namespace {

// User plus system time of the whole process, all threads included, so work done off the main
// thread counts too. A timeval of 1 s and 250000 us becomes 1.25.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the event loop for the given time.
void runFor(std::chrono::milliseconds duration) {
    QEventLoop loop;
    // The timer only fires once exec() below is processing events, so quit cannot come too early.
    // A precise timer avoids the tolerance of Qt's default coarse one, which would blur the phase
    // lengths.
    QTimer::singleShot(duration, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace glimmora;
    // Text that is not a number reads as 0 and is raised to 1, so the rest phase never has zero
    // length.
    const int restSeconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QApplication app(argc, argv);
    qt::QtMainQueueExecutor executor;
    // Installed before the view exists, since the view is given the main queue's scheduler, and
    // removed only after the view is gone.
    dispatch::MainQueue::setExecutor(&executor);

    int paints = 0;
    std::unique_ptr<tray::X11TrayIcon> icon;
    // The platform name is tested first, so the tray manager is asked for only when Qt runs on
    // xcb.
    const bool docked = QGuiApplication::platformName() == QLatin1String("xcb") && tray::X11TrayIcon::trayManagerRuns();
    std::unique_ptr<StatusItemView> view;
    QImage offscreen(20, 22, QImage::Format_ARGB32_Premultiplied);
    std::function<void()> render;
    if (docked) {
        icon = std::make_unique<tray::X11TrayIcon>();
        render = [&] { icon->update(); };
    } else {
        // The view is captured by reference and read when the lambda runs, as it is created only
        // after this lambda.
        render = [&] {
            offscreen.fill(Qt::transparent);
            QPainter painter(&offscreen);
            drawStatusIcon(painter, QRectF(0, 0, 20, 22), view->frame(), tray::TrayPalette{});
            ++paints;
        };
    }
    view = std::make_unique<StatusItemView>(reactive::MainQueueScheduler::shared(), render);
    if (icon) {
        // When docked, paints are counted here and not in render, so the figure is the number of
        // real repaints, not of update() requests.
        icon->setPainter([&](QPainter& painter, const QRectF& rect, const tray::TrayPalette& palette) {
            drawStatusIcon(painter, rect, view->frame(), palette);
            ++paints;
        });
    }

    // Launch: the opening sweep, then rest.
    view->setupMenu();
    QTimer::singleShot(900, Qt::PreciseTimer, [&] { view->finishOpenAnim(); });
    // Runs well past the 900 ms timer, so the opening sweep is over before the rest phase is
    // measured.
    runFor(std::chrono::milliseconds(2000));

    struct Phase {
        const char* name;
        double cpu;
        int paints;
        double seconds;
    };
    // Takes the difference of CPU time and paint count around one run of the event loop. The start
    // action runs after the first readings, so its own cost belongs to the phase.
    auto measure = [&](const char* name, std::chrono::milliseconds duration, const std::function<void()>& start) {
        const int paintsBefore = paints;
        const double before = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        if (start) start();
        runFor(duration);
        return Phase{name, cpuSeconds() - before, paints - paintsBefore, wall.elapsed() / 1000.0};
    };

    const Phase rest = measure("at rest", std::chrono::milliseconds(restSeconds * 1000), {});
    // One startAnim() drives this and the next two phases, which must follow without a gap: their
    // windows cover 0 to 1 s, 1 to 59 s and 59 to 61 s of the same animation.
    const Phase grow = measure("grow (0.9 s)", std::chrono::milliseconds(1000), [&] { view->startAnim(); });
    const Phase hold = measure("hold (58.2 s)", std::chrono::milliseconds(58000), {});
    const Phase shrink = measure("shrink and after (0.9 s + 1.1 s)", std::chrono::milliseconds(2000), {});
    const double cycleCpu = grow.cpu + hold.cpu + shrink.cpu;
    const int cyclePaints = grow.paints + hold.paints + shrink.paints;

    std::printf("tray icon: %s\n", docked ? "docked in the system tray" : "no tray, painted off screen");
    for (const Phase& p : {rest, grow, hold, shrink}) {
        // The share uses measured wall time, not the requested duration: 5 ms of CPU over 10 s
        // prints as 0.050 %.
        std::printf("  %-34s %6.1f s wall  %8.2f ms CPU  %5d paints  (%.3f %% of a core)\n", p.name, p.seconds,
                    p.cpu * 1000, p.paints, 100.0 * p.cpu / p.seconds);
    }
    std::printf("  %-34s %6.1f s wall  %8.2f ms CPU  %5d paints\n", "whole 61 s cycle",
                grow.seconds + hold.seconds + shrink.seconds, cycleCpu * 1000, cyclePaints);
    std::printf("  state after the cycle: %s, redraw timer %s\n",
                view->animState() == DotPhase::idle ? "idle" : "still animating",
                view->redrawTimerRunning() ? "running" : "stopped");
    // The view goes first because its render callback uses the icon when docked.
    view.reset();
    icon.reset();
    dispatch::MainQueue::setExecutor(nullptr);
    return 0;
}
