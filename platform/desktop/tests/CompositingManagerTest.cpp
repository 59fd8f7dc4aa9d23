/*
 * Checks that the query answers false on the test application's platform; the application is
 * fetched first because the query reads its platform name.
 */
#include "platform/desktop/CompositingManager.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include "testsupport/TestApplication.h"

namespace glimmora::desktop {
namespace {

[[maybe_unused]] const bool application = testsupport::installTestApplication<QGuiApplication>();

TEST(CompositingManagerTest, TheOffscreenPlatformHasNone) {
    testsupport::testApplication<QGuiApplication>();
    EXPECT_FALSE(compositingManagerRunning());
}

}  // namespace
}  // namespace glimmora::desktop
