#pragma once
// Whether the Return key (or the keypad's Enter) has been let go since it last moved a
// walkthrough page on. A key held down repeats; X servers that report repeats without
// their releases (detectable auto-repeat) give presses that Qt does not mark as repeats,
// so a held Return would run through every page and its defaults. The latch closes on a
// press that is used and opens again on the key's real release, or when the keyboard
// went to another application or window meanwhile (the release may have gone there).
// One per process, main thread only.
#include <QObject>

namespace glimmora::ftue {

class ReturnKeyLatch final : public QObject {
    Q_OBJECT
public:
    static ReturnKeyLatch& shared();

    // True when a press may be used now; it then closes the latch.
    bool take();
    bool isOpen() const { return open_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ReturnKeyLatch();
    bool open_ = true;
};

}  // namespace glimmora::ftue
