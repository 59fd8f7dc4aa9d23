#pragma once
// A walkthrough over the real model with in-memory defaults, a folder panel the test
// answers, and a launch-at-login switch over a temporary config folder.
#include <QApplication>
#include <QTest>

#include <memory>

#include "platform/autostart/RFStartAtLoginController.h"
#include "platform/panels/FakeFolderPanel.h"
#include "preferences/ftue/FTUEController.h"
#include "preferences/ftue/FTUEView.h"
#include "testsupport/ModelFixture.h"

namespace glimmora::ftue::testing {

class WalkthroughFixture : public testsupport::ModelFixture {
protected:
    void TearDown() override {
        controller.reset();
        ModelFixture::TearDown();
    }

    FTUEController::Options options() {
        FTUEController::Options o;
        o.defaults = store;
        o.folderPanels = [this] { return panel; };
        o.startAtLogin = &login;
        return o;
    }
    FTUEController& makeController() {
        if (!helper) launch();
        controller = std::make_unique<FTUEController>(*helper, options());
        return *controller;
    }
    // On screen and active, so that its keys reach it.
    FTUEController& showController() {
        FTUEController& c = controller ? *controller : makeController();
        c.showWindow();
        c.window().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&c.window()));
        return c;
    }
    // Advances until the current page is of type Page.
    template <class Page>
    Page* goTo() {
        for (int guard = 0; guard < 8; ++guard) {
            if (auto* page = dynamic_cast<Page*>(controller->currentPage())) return page;
            controller->advance();
        }
        return nullptr;
    }
    // Return pressed and let go.
    void pressReturn(bool autoRepeat = false) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &controller->window();
        QTest::simulateEvent(target, true, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), autoRepeat);
        QTest::simulateEvent(target, false, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), autoRepeat);
    }
    // Only the press, or only the release, of Return.
    void keyReturn(bool press) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &controller->window();
        QTest::simulateEvent(target, press, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), false);
    }
    void drain() { mainLoop.drain(); }

    std::shared_ptr<panels::FakeFolderPanel> panel = std::make_shared<panels::FakeFolderPanel>();
    testsupport::TempDir config;
    autostart::RFStartAtLoginController login{store, config.path(), "/usr/bin/glimmora"};
    std::unique_ptr<FTUEController> controller;
};

}  // namespace glimmora::ftue::testing
