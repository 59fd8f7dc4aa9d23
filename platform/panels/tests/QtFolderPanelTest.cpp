/*
 * Drives QtFolderPanel with real dialogs, found among the application's top-level widgets because
 * the panel does not expose them. An answer takes two steps: closing a dialog queues it on the
 * main queue, and settle then drains that queue and lets Qt delete the dialog. Tests therefore
 * close first, settle next and look at the answers last.
 */
#include "platform/panels/QtFolderPanel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QUrl>

#include <filesystem>
#include <vector>

#include "platform/dispatch/MainQueue.h"
#include "testsupport/TestApplication.h"
#include "testsupport/TestSupport.h"

namespace glimmora::panels {
namespace {

using namespace std::chrono_literals;

[[maybe_unused]] const bool application = testsupport::installTestApplication<QApplication>();

// Clears away leftover top-level widgets after each test, so a dialog left open by a failed check
// is not counted by the next one.
class QtFolderPanelTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets()) delete w;
    }

    std::vector<QFileDialog*> openDialogs() const {
        std::vector<QFileDialog*> dialogs;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // The visibility check leaves out dialogs that are closed but still waiting for their
            // deferred deletion.
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialogs.push_back(d);
        }
        return dialogs;
    }
    // Lets Qt finish closing and hand the answer to the main queue, then runs it.
    void settle() {
        // Repeated because a pass can leave work for the next one, such as events posted by an
        // answer that drain has just run.
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            // processEvents alone does not carry out deferred deletions here, so they are sent
            // explicitly.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            mainLoop.drain();
        }
    }

    dispatch::ManualMainLoop mainLoop;
    testsupport::TempDir dir;
};

TEST_F(QtFolderPanelTest, OnlyLocalFilesGiveAPath) {
    EXPECT_EQ(QtFolderPanel::localFolderPath(QUrl::fromLocalFile("/home/a/Shots")),
              std::optional<std::string>("/home/a/Shots"));
    // The percent escape is decoded: %20 in the URL becomes a plain space in the path.
    EXPECT_EQ(QtFolderPanel::localFolderPath(QUrl("file:///tmp/with%20space")),
              std::optional<std::string>("/tmp/with space"));
    // The empty string makes an invalid URL; the others are valid but remote, so both ways to be
    // refused are covered.
    for (const char* url : {"https://example.com/folder", "smb://server/share", "", "sftp://host/home"}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(QtFolderPanel::localFolderPath(QUrl(url)));
    }
}

TEST_F(QtFolderPanelTest, TheDialogChoosesFoldersWithoutBlockingAndShowsTheOptions) {
    QtFolderPanel panel;
    std::vector<std::optional<std::string>> answers;
    PanelOptions options;
    options.prompt = "Select";
    options.message = "Select the folder";
    // False has to show up inverted, as the dialog's ReadOnly option being on.
    options.canCreateDirectories = false;
    panel.chooseFolder(options, [&](std::optional<std::string> path) { answers.push_back(path); });

    const auto dialogs = openDialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    QFileDialog* dialog = dialogs[0];
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_TRUE(dialog->testOption(QFileDialog::ReadOnly));
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Select");
    EXPECT_EQ(dialog->windowTitle(), "Select the folder");
    EXPECT_FALSE(dialog->isModal());
    EXPECT_TRUE(answers.empty());

    panel.bringToFront();  // still open: harmless
    dialog->reject();
    EXPECT_TRUE(answers.empty());  // handed on through the main queue
    settle();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0]);
    EXPECT_TRUE(openDialogs().empty());
    panel.bringToFront();  // closed: nothing to bring
}

TEST_F(QtFolderPanelTest, AcceptingGivesTheChosenFoldersLocalPathEvenAfterThePanelIsGone) {
    const auto folder = dir.path() / "chosen folder";
    std::filesystem::create_directories(folder);
    std::vector<std::optional<std::string>> answers;
    {
        // The panel dies at the end of this block while its dialog stays open, so the answer must
        // not depend on the panel.
        QtFolderPanel panel;
        panel.chooseFolder(PanelOptions{"Choose", "", std::nullopt},
                           [&](std::optional<std::string> path) { answers.push_back(path); });
    }
    const auto dialogs = openDialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    dialogs[0]->setDirectory(QString::fromStdString(dir.path().string()));
    dialogs[0]->selectFile(QString::fromStdString(folder.string()));
    // accept is protected in QFileDialog but public in QDialog; the call is virtual, so the file
    // dialog's own version still runs.
    static_cast<QDialog*>(dialogs[0])->accept();
    settle();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], std::optional<std::string>(folder.string()));
}

TEST_F(QtFolderPanelTest, SeveralDialogsMayBeOpenAtOnce) {
    QtFolderPanel panel;
    int answers = 0;
    panel.chooseFolder(PanelOptions{"Choose", "", std::nullopt}, [&](std::optional<std::string>) { ++answers; });
    panel.chooseFolder(PanelOptions{"Choose", "", std::nullopt}, [&](std::optional<std::string>) { ++answers; });
    auto dialogs = openDialogs();
    ASSERT_EQ(dialogs.size(), 2u);
    // Both are closed before settling, so two answers are pending at once and neither may replace
    // the other.
    for (auto* d : dialogs) d->reject();
    settle();
    EXPECT_EQ(answers, 2);
}

}  // namespace
}  // namespace glimmora::panels
