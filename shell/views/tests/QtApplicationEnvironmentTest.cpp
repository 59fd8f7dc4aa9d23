// The QApplication every view test needs.
#include <gtest/gtest.h>
#include <QApplication>

#include "shell/views/tests/ViewsTestSupport.h"

namespace glimmora {
namespace {

TEST(QtApplicationEnvironmentTest, RunsOnTheOffscreenPlatform) {
    EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
    EXPECT_NE(&testsupport::testApplication<QApplication>(), nullptr);
}

}  // namespace
}  // namespace glimmora
