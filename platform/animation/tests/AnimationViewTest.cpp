// The animation player: the bundled animation's natural size, a drawn first frame, the
// shared cache, no frames while hidden, clicks, and the arrow that stands in for an
// animation that cannot be loaded.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "platform/animation/AnimationCache.h"
#include "platform/animation/AnimationView.h"
#include "testsupport/TestApplication.h"

namespace glimmora::animation {
namespace {

// A QWidget cannot be built before a QApplication exists, so this runs as the initializer of a
// namespace-scope constant, ahead of every test body.
const bool application = testsupport::installTestApplication<QApplication>();

using AnimationViewTest = ::testing::Test;

// How many pixels of the widget's picture are not transparent.
int paintedPixels(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out DrawWindowBackground, which is on by default. With it the
    // window's background would be painted too, and every pixel could count as painted whatever
    // the player drew.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int painted = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Even the faintest antialiased edge counts, since an alpha of 1 is enough.
        for (int x = 0; x < image.width(); ++x) painted += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    return painted;
}

TEST_F(AnimationViewTest, TheBundledAnimationHasItsNaturalSizeAndDrawsItsFirstFrame) {
    AnimationView view(QStringLiteral("nextAnimation"));
    ASSERT_TRUE(view.hasAnimation());
    EXPECT_EQ(view.sizeHint(), QSize(40, 40));
    // The view was neither shown nor put in a layout, so it has to take on its natural size by
    // itself.
    EXPECT_EQ(view.size(), QSize(40, 40));
    EXPECT_GT(view.lottieAnimation()->frameCount(), 10u) << "it moves";
    EXPECT_GT(view.lottieAnimation()->frameRate(), 0);
    EXPECT_EQ(view.currentFrame(), 0u);
    // Integer division makes the bound 533, so at least 534 of the 1600 pixels must have some ink.
    EXPECT_GT(paintedPixels(view), 40 * 40 / 3);
    // Construction, the size queries and the one paint above may draw a single frame between them.
    EXPECT_EQ(view.framesDrawn(), 1u);
}

TEST_F(AnimationViewTest, PlayersShareOneParsedAnimation) {
    AnimationView a(QStringLiteral("nextAnimation"));
    AnimationView b(QStringLiteral("nextAnimation"));
    // Handles are compared, not contents: two separate parses of the same document would fail
    // here.
    EXPECT_EQ(a.lottieAnimation(), b.lottieAnimation());
    EXPECT_EQ(AnimationCache::shared().animation(QStringLiteral("nextAnimation")), a.lottieAnimation());
}

TEST_F(AnimationViewTest, FramesAdvanceOnlyWhileOnScreen) {
    QWidget window;
    window.resize(100, 100);
    auto* view = new AnimationView(QStringLiteral("nextAnimation"), &window);
    view->setLooping(true);
    view->play();
    EXPECT_TRUE(view->isPlaying());
    // play() only records the wish to run; ticking also needs the widget to be on screen.
    EXPECT_FALSE(view->isTicking()) << "not shown yet";

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(view->isTicking());
    // Polls until the frame passes 2 instead of sleeping for a fixed time, so a slow machine only
    // makes the test slower.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->currentFrame() > 2; }));

    window.hide();
    EXPECT_FALSE(view->isTicking());
    // Both counters are read after hiding, so what was drawn while visible does not disturb the
    // comparison below.
    const std::size_t frame = view->currentFrame();
    const std::size_t drawn = view->framesDrawn();
    QTest::qWait(200);  // several frame intervals
    EXPECT_EQ(view->currentFrame(), frame);
    EXPECT_EQ(view->framesDrawn(), drawn);
    EXPECT_TRUE(view->isPlaying()) << "still meant to play";

    // play() is not called again, so showing the window has to be enough to resume ticking.
    window.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->isTicking(); })) << "and does again once seen";
    // Unlike hiding, which kept the current frame, stopping rewinds to frame 0.
    view->stop();
    EXPECT_FALSE(view->isTicking());
    EXPECT_EQ(view->currentFrame(), 0u);
}

TEST_F(AnimationViewTest, ALeftClickOnThePlayerIsReported) {
    AnimationView view(QStringLiteral("nextAnimation"));
    view.show();
    QSignalSpy clicks(&view, &AnimationView::clicked);
    QTest::mouseClick(&view, Qt::LeftButton);
    // The right click must add nothing, which leaves the count at 1.
    QTest::mouseClick(&view, Qt::RightButton);
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(AnimationViewTest, AnAnimationThatCannotBeLoadedIsADrawnArrow) {
    AnimationView missing(QStringLiteral("noSuchAnimation"));
    EXPECT_FALSE(missing.hasAnimation());
    EXPECT_EQ(missing.sizeHint(), QSize(AnimationView::kFallbackSize, AnimationView::kFallbackSize));
    EXPECT_GT(paintedPixels(missing), 200);
    missing.setLooping(true);
    missing.play();
    missing.show();
    EXPECT_FALSE(missing.isTicking()) << "nothing to animate";
    QSignalSpy clicks(&missing, &AnimationView::clicked);
    QTest::mouseClick(&missing, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1) << "still a way on";

    // This one is valid JSON and the next is not JSON at all. fromData answers null for both,
    // whether the parser refuses the text or the result has no size or no frames.
    EXPECT_EQ(LottieAnimation::fromData("{\"not\":\"lottie\"}", "broken"), nullptr);
    EXPECT_EQ(LottieAnimation::fromData("not json", "garbage"), nullptr);
}

TEST_F(AnimationViewTest, DimmingDrawsLessInk) {
    AnimationView full(QStringLiteral("nextAnimation"));
    AnimationView dimmed(QStringLiteral("nextAnimation"));
    dimmed.setOpacity(0.5);
    EXPECT_DOUBLE_EQ(dimmed.opacity(), 0.5);
    QImage a(full.size(), QImage::Format_ARGB32_Premultiplied);
    QImage b(full.size(), QImage::Format_ARGB32_Premultiplied);
    a.fill(Qt::transparent);
    b.fill(Qt::transparent);
    full.render(&a);
    dimmed.render(&b);
    // The comparison is strict, so this point must lie on a part of the first frame that has ink:
    // where both pictures are transparent, 0 < 0 would fail.
    const QPoint centre(20, 12);
    EXPECT_LT(qAlpha(b.pixel(centre)), qAlpha(a.pixel(centre)));
}

}  // namespace
}  // namespace glimmora::animation
