/*
 * Compares a padded button with a plain QPushButton of the same text, so the expected sizes hold
 * for any font or style.
 */
#include "shell/views/PaddingButton.h"

#include <gtest/gtest.h>
#include <QPushButton>

#include "shell/views/tests/ViewsTestSupport.h"

namespace glimmora {
namespace {

using PaddingButtonTest = ::testing::Test;

TEST_F(PaddingButtonTest, StartsWithoutPaddingAndAsWideAsAPlainButton) {
    PaddingButton padded("Check for updates");
    QPushButton plain("Check for updates");
    EXPECT_EQ(padded.padding(), 0);
    EXPECT_EQ(padded.sizeHint(), plain.sizeHint());
}

// The extra width is twice the padding, and a negative padding counts as none. The value 2.5 must
// give 5, so doubling comes before any rounding; rounding first would give 4 or 6.
TEST_F(PaddingButtonTest, GrowsByTwiceItsPaddingInWidthOnly) {
    struct Case {
        qreal padding;
        int extraWidth;
    };
    for (const Case& c : {Case{20, 40}, Case{10, 20}, Case{0, 0}, Case{-5, 0}, Case{2.5, 5}}) {
        PaddingButton padded("Update selected folder");
        QPushButton plain("Update selected folder");
        padded.setPadding(c.padding);
        EXPECT_EQ(padded.sizeHint().width(), plain.sizeHint().width() + c.extraWidth) << c.padding;
        EXPECT_EQ(padded.sizeHint().height(), plain.sizeHint().height()) << c.padding;
        EXPECT_EQ(padded.minimumSizeHint().width(), plain.minimumSizeHint().width() + c.extraWidth) << c.padding;
    }
}

TEST_F(PaddingButtonTest, ALayoutGivesItTheWiderWidth) {
    QWidget holder;
    PaddingButton padded("Go", &holder);
    padded.setPadding(20);
    QPushButton plain("Go", &holder);
    // adjustSize takes its size from the hint, so the padding must show up in the real width too.
    padded.adjustSize();
    plain.adjustSize();
    EXPECT_EQ(padded.width(), plain.width() + 40);
}

}  // namespace
}  // namespace glimmora
