#include "platform/vision/LineConfidence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace glimmora::vision {
namespace {

struct Case {
    float engineFigure;
    std::string text;
    bool passesExtractorCut;  // at 0.5
};

class CalibratedLineConfidence : public testing::TestWithParam<Case> {};

TEST_P(CalibratedLineConfidence, PassesTheCutWhereTheLineIsLikelyRight) {
    const Case& c = GetParam();
    const float reported = calibratedLineConfidence(c.engineFigure, c.text);
    EXPECT_EQ(reported >= 0.5f, c.passesExtractorCut) << c.text << " at " << c.engineFigure << " -> " << reported;
    EXPECT_GE(reported, 0.0f);
    EXPECT_LE(reported, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CalibratedLineConfidence,
    testing::Values(
        // Read right, but a bullet or a frame read as a mark pulled the engine's figure down.
        Case{0.31f, "DNS = path. toNamespacedPath(path)", true}, Case{0.23f, "meeting _notes_13.odt 2388 KB", true},
        Case{0.38f, "29: || defined( need wchar_t) || defined(_ need size t) \\", true},
        // Long lines the engine is unsure of throughout stay out.
        Case{0.05f, "Mtico Okafily wanders", false},
        // Short fragments keep the engine's own figure: bits of icons and cut-off letters.
        Case{0.45f, "cpa", false}, Case{0.45f, "wner", false}, Case{0.61f, "xi", true},
        Case{0.97f, "DNS", true},
        // Out-of-range figures are clamped.
        Case{1.5f, "Valgrind User Manual", true}, Case{-0.2f, "Valgrind User Manual", false}));

TEST(CalibratedLineConfidence, RisesWithTheEngineFigure) {
    for (const std::string text : {"ab", "a longer line of text"}) {
        float previous = -1.0f;
        for (int i = 0; i <= 100; ++i) {
            const float reported = calibratedLineConfidence(static_cast<float>(i) / 100.0f, text);
            EXPECT_GE(reported, previous) << text << " at " << i;
            previous = reported;
        }
    }
}

TEST(CalibratedLineConfidence, KeepsAnUnknownFigureUnknown) {
    EXPECT_TRUE(std::isnan(calibratedLineConfidence(std::nanf(""), "Valgrind User Manual")));
}

}  // namespace
}  // namespace glimmora::vision
