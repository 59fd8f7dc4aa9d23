// The dot's state machine on a virtual clock: its quiet minute, restarts in every phase,
// stops, and no redraw timer or step left behind at rest.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/reactive/VirtualTimeScheduler.h"
#include "shell/menubar/StatusItemView.h"
#include "testsupport/TestApplication.h"

namespace glimmora {
namespace {

[[maybe_unused]] const bool application = testsupport::installTestApplication<QApplication>();

using namespace std::chrono_literals;
using Clock = statusicon::Clock;

Clock::duration seconds(double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

// Fires every delayed block a fraction early, as a coarse timer may.
class EarlyScheduler : public reactive::Scheduler {
public:
    explicit EarlyScheduler(reactive::VirtualTimeScheduler& inner) : inner_(inner) {}
    void schedule(reactive::Block block) override { inner_.schedule(std::move(block)); }
    void scheduleAfter(Clock::duration delay, reactive::Block block) override {
        inner_.scheduleAfter(delay - delay / 20, std::move(block));
    }
    Clock::time_point now() const override { return inner_.now(); }

private:
    reactive::VirtualTimeScheduler& inner_;
};

class StatusItemViewTest : public ::testing::Test {
protected:
    reactive::VirtualTimeScheduler scheduler{Clock::time_point{} + 100s};
    int renders = 0;
    StatusItemView view{scheduler, [this] { ++renders; }};

    void advance(double s) { scheduler.advance(seconds(s)); }
    // At rest: nothing moves and nothing is rendered; once the steps of interrupted
    // phases have woken (and found nothing to do), nothing stays scheduled.
    void expectAtRest() {
        EXPECT_EQ(view.animState(), DotPhase::idle);
        EXPECT_FALSE(view.isFilledState());
        EXPECT_FALSE(view.redrawTimerRunning());
        advance(0.1);
        const int before = renders;
        advance(61);
        EXPECT_EQ(renders, before);
        EXPECT_EQ(view.animState(), DotPhase::idle);
        EXPECT_EQ(scheduler.pendingCount(), 0u);
    }
};

TEST_F(StatusItemViewTest, QuietMinuteGrowsHoldsShrinksAndRests) {
    view.startAnim();
    EXPECT_TRUE(view.isFilledState());
    EXPECT_EQ(view.animState(), DotPhase::grow);
    EXPECT_TRUE(view.redrawTimerRunning());
    advance(0.45);
    EXPECT_NEAR(view.frame().dotRadius, 2, 1e-6);
    advance(0.46);
    EXPECT_EQ(view.animState(), DotPhase::hold);
    EXPECT_FALSE(view.redrawTimerRunning());  // the full dot does not move
    const int atHold = renders;
    advance(30);
    EXPECT_LE(renders, atHold + 1);  // at most a tick that was already due
    EXPECT_EQ(view.frame().dotRadius, 4);
    advance(59.15 - 30.91);
    EXPECT_EQ(view.animState(), DotPhase::shrink);
    EXPECT_TRUE(view.redrawTimerRunning());
    EXPECT_TRUE(view.isFilledState());
    advance(0.9);
    expectAtRest();
}

TEST_F(StatusItemViewTest, RestartInAnyPhaseHoldsAFullDotFromTheRestart) {
    for (double restartAt : {0.3, 5.0, 59.5}) {
        SCOPED_TRACE(restartAt);
        view.startAnim();
        advance(restartAt);
        view.startAnim();
        EXPECT_EQ(view.animState(), DotPhase::hold);
        EXPECT_EQ(view.frame().dotRadius, 4);
        EXPECT_FALSE(view.redrawTimerRunning());
        advance(58.19);
        EXPECT_EQ(view.animState(), DotPhase::hold);  // the first run's steps did nothing
        advance(0.02);
        EXPECT_EQ(view.animState(), DotPhase::shrink);
        advance(0.9);
        expectAtRest();
    }
}

TEST_F(StatusItemViewTest, StopInAnyPhaseReturnsToTheRingAndLeavesNothingRunning) {
    for (double stopAt : {0.3, 20.0, 59.4}) {
        SCOPED_TRACE(stopAt);
        view.startAnim();
        advance(stopAt);
        view.stopAnim();
        EXPECT_EQ(view.frame().dotRadius, 0);
        expectAtRest();
    }
}

TEST_F(StatusItemViewTest, OpeningSweepEndsWithoutStoppingAMovingDot) {
    view.setupMenu();
    EXPECT_TRUE(view.redrawTimerRunning());
    advance(0.5);
    view.startAnim();  // a screenshot arrives during the sweep
    advance(0.1);
    view.finishOpenAnim();
    EXPECT_EQ(view.frame().ringDegrees, 360);
    EXPECT_TRUE(view.redrawTimerRunning());  // the dot is still growing
    const int before = renders;
    advance(0.3);
    EXPECT_GE(renders, before + 5);
    advance(0.6);
    EXPECT_EQ(view.animState(), DotPhase::hold);
    EXPECT_FALSE(view.redrawTimerRunning());
}

TEST_F(StatusItemViewTest, SweepAloneStopsTheTimerWhenItEnds) {
    view.setupMenu();
    advance(0.9);
    view.finishOpenAnim();
    expectAtRest();
}

TEST(StatusItemViewEarlyTimerTest, StepsThatWakeEarlyStillEndTheMinute) {
    reactive::VirtualTimeScheduler virtualTime{Clock::time_point{} + 100s};
    EarlyScheduler early(virtualTime);
    StatusItemView view(early, [] {});
    view.startAnim();
    virtualTime.advance(seconds(59.0));
    EXPECT_EQ(view.animState(), DotPhase::hold);
    virtualTime.advance(seconds(1.05));
    EXPECT_EQ(view.animState(), DotPhase::idle);
    EXPECT_FALSE(view.redrawTimerRunning());
}

TEST(StatusItemViewLifetimeTest, StepsDueAfterTheViewIsGoneDoNothing) {
    reactive::VirtualTimeScheduler scheduler;
    int renders = 0;
    {
        StatusItemView view(scheduler, [&] { ++renders; });
        view.startAnim();
    }
    const int before = renders;
    scheduler.advance(120s);
    EXPECT_EQ(renders, before);
}

}  // namespace
}  // namespace glimmora
