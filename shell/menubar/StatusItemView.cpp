/*
 * Drives the icon's animation with two independent chains of delayed calls. One moves the dot
 * through grow, hold, shrink and idle, each phase scheduling the step that ends it; the other
 * renders at a fixed interval while something moves. Each chain has its own counter, and a call
 * that wakes with an outdated number does nothing. The ring's sweep shares the redraw chain, so
 * the dot's steps check for a running sweep before they stop it.
 */
#include "shell/menubar/StatusItemView.h"

#include <utility>

namespace glimmora {

using namespace statusicon;

StatusItemView::StatusItemView(reactive::Scheduler& scheduler, std::function<void()> render)
    : scheduler_(scheduler), render_(std::move(render)), self_(std::make_shared<StatusItemView*>(this)) {}

StatusItemView::~StatusItemView() { *self_ = nullptr; }

void StatusItemView::setupMenu() {
    state_.sweepStart = scheduler_.now();
    startDrawing();
}

void StatusItemView::finishOpenAnim() {
    // Reset before any render below, so the next picture shows the closed ring.
    state_.sweepStart.reset();
    // The grow and the shrink still need their frames.
    if (state_.phase == DotPhase::grow || state_.phase == DotPhase::shrink) {
        if (render_) render_();
        return;
    }
    stopDrawing();
}

// The new transition number makes pending steps stale, so a phase must be entered before its own
// next step is scheduled; otherwise that step would carry the old number and never run.
void StatusItemView::enter(DotPhase phase) {
    state_.phase = phase;
    ++transition_;
}

void StatusItemView::startAnim() {
    startDrawing();
    if (state_.phase == DotPhase::idle) {
        enter(DotPhase::grow);
        state_.growStart = scheduler_.now();
        after(kGrowDuration, DotPhase::grow, kGrowDuration, &StatusItemView::holdAnim);
        return;
    }
    // Already animating: full dot at once, and the hold is timed from now.
    state_.growStart = scheduler_.now() - std::chrono::duration_cast<Clock::duration>(kGrowDuration);
    holdAnim();
}

void StatusItemView::holdAnim() {
    enter(DotPhase::hold);
    // Covers a direct call from idle, where no grow has set the reference time.
    if (!state_.growStart) state_.growStart = scheduler_.now() - std::chrono::duration_cast<Clock::duration>(kGrowDuration);
    // The full dot does not move: no timer during the hold. The sweep may still need it.
    if (state_.sweepStart) {
        if (render_) render_();
    } else {
        stopDrawing();
    }
    after(kHoldDelay, DotPhase::hold, kShrinkStart, &StatusItemView::endAnim);
}

void StatusItemView::endAnim() {
    enter(DotPhase::shrink);
    // The hold may have stopped the redraw chain, and the shrink needs frames again.
    startDrawing();
    after(kGrowDuration, DotPhase::shrink, kCycle, &StatusItemView::stopAnim);
}

void StatusItemView::stopAnim() {
    enter(DotPhase::idle);
    // Cleared before the last render, which therefore shows no dot.
    state_.growStart.reset();
    if (state_.sweepStart) {
        if (render_) render_();
    } else {
        stopDrawing();
    }
}

void StatusItemView::setHighlighted(bool highlighted) {
    if (state_.highlighted == highlighted) return;
    state_.highlighted = highlighted;
    if (render_) render_();
}

// The delay counts from now and sets the timer, while dueSinceGrow counts from the grow's start
// and is what the wake-up is checked against. For the end of the shrink these are 0.9 s and 60 s.
void StatusItemView::after(Seconds delay, DotPhase expected, Seconds dueSinceGrow, void (StatusItemView::*step)()) {
    const std::uint64_t token = transition_;
    scheduler_.scheduleAfter(std::chrono::duration_cast<Clock::duration>(delay),
                             [weak = std::weak_ptr<StatusItemView*>(self_), token, expected, dueSinceGrow, step] {
                                 if (auto self = weak.lock(); self && *self) {
                                     (*self)->runWhenDue(token, expected, dueSinceGrow, step);
                                 }
                             });
}

void StatusItemView::runWhenDue(std::uint64_t token, DotPhase expected, Seconds dueSinceGrow,
                                void (StatusItemView::*step)()) {
    if (token != transition_ || state_.phase != expected || !state_.growStart) return;
    const auto due = *state_.growStart + std::chrono::duration_cast<Clock::duration>(dueSinceGrow);
    const auto now = scheduler_.now();
    // A shrink step that wakes at 59.0 s waits another 0.1 s under the same token. A late one runs
    // at once, and the next phase's delay then counts from that later moment.
    if (now < due) {
        scheduler_.scheduleAfter(due - now, [weak = std::weak_ptr<StatusItemView*>(self_), token, expected,
                                             dueSinceGrow, step] {
            if (auto self = weak.lock(); self && *self) (*self)->runWhenDue(token, expected, dueSinceGrow, step);
        });
        return;
    }
    (this->*step)();
}

void StatusItemView::startDrawing() {
    // A new generation ends the chain already running, so repeated starts never leave two chains
    // rendering side by side. The first render comes one interval later.
    const std::uint64_t generation = ++drawGeneration_;
    drawing_ = true;
    scheduler_.scheduleAfter(kRedrawInterval, [weak = std::weak_ptr<StatusItemView*>(self_), generation] {
        if (auto self = weak.lock(); self && *self) (*self)->tick(generation);
    });
}

void StatusItemView::stopDrawing() {
    // This is the chain's final picture, so callers must change the state before they stop the
    // drawing.
    if (render_) render_();
    ++drawGeneration_;
    drawing_ = false;
}

void StatusItemView::tick(std::uint64_t generation) {
    if (generation != drawGeneration_) return;
    if (render_) render_();
    // If the render stopped or restarted the drawing, this tick still carries the old generation
    // and ends when it wakes.
    scheduler_.scheduleAfter(kRedrawInterval, [weak = std::weak_ptr<StatusItemView*>(self_), generation] {
        if (auto self = weak.lock(); self && *self) (*self)->tick(generation);
    });
}

}  // namespace glimmora
