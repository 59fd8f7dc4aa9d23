#pragma once
// The tray icon's state and its animation: the opening sweep of the ring and the dot that
// grows, holds and shrinks over a minute. It redraws the icon at 20 Hz only while something
// moves; during the hold and at rest nothing is scheduled but the one step that ends the
// phase. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/reactive/Scheduler.h"
#include "shell/menubar/StatusIconDrawing.h"

namespace glimmora {

class StatusItemView {
public:
    // scheduler gives the monotonic time and runs the delayed steps and the redraw ticks;
    // render paints the icon once (the tray's update). Both outlive the view.
    StatusItemView(reactive::Scheduler& scheduler, std::function<void()> render);
    ~StatusItemView();
    StatusItemView(const StatusItemView&) = delete;
    StatusItemView& operator=(const StatusItemView&) = delete;

    // Starts the ring's sweep and the redraw timer.
    void setupMenu();
    // The sweep is over: the ring is complete. The timer stops unless the dot is moving.
    void finishOpenAnim();

    // A new screenshot: the dot grows, or, when it is already there, jumps to full size and
    // its hold starts again.
    void startAnim();
    void holdAnim();
    void endAnim();
    // Back to the plain ring at once, from any phase.
    void stopAnim();

    bool isFilledState() const { return state_.growStart.has_value(); }
    DotPhase animState() const { return state_.phase; }
    void setHighlighted(bool highlighted);
    bool highlighted() const { return state_.highlighted; }
    bool redrawTimerRunning() const { return drawing_; }

    const StatusIconState& state() const { return state_; }
    // The picture for this moment.
    StatusIconFrame frame() const { return statusIconFrame(state_, scheduler_.now()); }

    // The redraw timer: every 50 ms a render until stopped. Starting restarts it.
    void startDrawing();
    // Renders once more, then stops the timer.
    void stopDrawing();

private:
    // Runs step after delay when, by then, no other transition has happened; a step that
    // wakes before its due time (a timer firing early) waits for the rest.
    void after(statusicon::Seconds delay, DotPhase expected, statusicon::Seconds dueSinceGrow, void (StatusItemView::*step)());
    void runWhenDue(std::uint64_t token, DotPhase expected, statusicon::Seconds dueSinceGrow, void (StatusItemView::*step)());
    void enter(DotPhase phase);
    void tick(std::uint64_t generation);

    reactive::Scheduler& scheduler_;
    std::function<void()> render_;
    StatusIconState state_;
    // Changes with every phase change: a delayed step of an earlier phase finds it moved on.
    std::uint64_t transition_ = 0;
    // Changes with every start and stop of the redraw timer: a tick of a stopped timer ends.
    std::uint64_t drawGeneration_ = 0;
    bool drawing_ = false;
    // Delayed steps and ticks hold this weakly, so they do nothing once the view is gone.
    std::shared_ptr<StatusItemView*> self_;
};

}  // namespace glimmora
