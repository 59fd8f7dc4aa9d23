/*
 * Exercises the main window's content view together with its header, message and folder drop
 * handling. Content and style are applied to the view and read back from its child widgets, while
 * typed keys and drags arrive as Qt events sent straight to their target. The drop tests work on
 * real folders in a temporary directory, because a path has to exist and be a folder to be taken.
 * A short test at the end covers the divider and the debug button.
 */
#include "shell/views/MainWindowView.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>

#include "shell/views/DebugView.h"
#include "shell/views/DividerView.h"
#include "shell/views/MainTextView.h"
#include "shell/views/SearchHeaderView.h"
#include "shell/views/SingleMessageView.h"
#include "shell/views/tests/ViewsTestSupport.h"
#include "testsupport/TestSupport.h"

namespace glimmora {
namespace {

class MainWindowViewTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::testApplication<QApplication>(); }
    MainWindowView view;
};

// The view is not shown here, so isVisible would be false for everything; isHidden tells whether a
// child was itself hidden.
TEST_F(MainWindowViewTest, StartsExpandedWithTheProgressBarAndMessageShown) {
    EXPECT_EQ(view.style, WindowStyle::expanded);
    EXPECT_FALSE(view.headerView()->isHidden());
    EXPECT_FALSE(view.headerView()->loadingView()->isHidden());
    EXPECT_FALSE(view.messageView()->isHidden());
    EXPECT_EQ(view.headerView()->searchText.value(), "");
}

// The steps run in order on one view, so they also check the way back: the message returns after
// being absent, and the bar reappears and drops to 0 after a finished state.
TEST_F(MainWindowViewTest, ApplyContentShowsAndHidesAsTheContentSays) {
    struct Step {
        MainWindowViewContent content;
        bool barHidden;
        bool messageHidden;
        int barValue;  // out of the bar's maximum
    };
    const std::vector<Step> steps = {
        {{"Indexing...", false, 0.25, SingleMessageViewContent{"No images found"}}, false, false, 250},
        {{"Indexing...", false, 0.5, std::nullopt}, false, true, 500},
        {{"Searching in shots", true, 1.0, std::nullopt}, true, true, 1000},
        {{"Searching in shots", true, 1.0, SingleMessageViewContent{"Sorry, we found no images that match that search"}},
         true, false, 1000},
        {{"Indexing...", false, 0.0, std::nullopt}, false, true, 0},
    };
    for (const Step& step : steps) {
        view.applyContent(step.content);
        SCOPED_TRACE(step.content.placeholder + " " + std::to_string(step.content.progress));
        QProgressBar* bar = view.headerView()->loadingView();
        EXPECT_EQ(bar->isHidden(), step.barHidden);
        // Scaled to thousandths so the test does not depend on the bar's range: progress 0.25 must
        // give 250 whatever the maximum is.
        EXPECT_EQ(bar->value() * 1000 / bar->maximum(), step.barValue);
        EXPECT_EQ(view.headerView()->textField()->placeholderText().toStdString(), step.content.placeholder);
        EXPECT_EQ(view.messageView()->isHidden(), step.messageHidden);
        // Without a message the label is hidden, and its text is left unchecked.
        if (step.content.message) {
            EXPECT_EQ(view.messageView()->messageView()->text().toStdString(), step.content.message->title);
        }
    }
}

// Each change of style is followed by applyStyle, and the header is checked after that call.
TEST_F(MainWindowViewTest, MinimalStyleHidesTheHeaderUntilExpandedAgain) {
    view.style = WindowStyle::minimal;
    view.applyStyle();
    EXPECT_TRUE(view.headerView()->isHidden());
    view.style = WindowStyle::expanded;
    view.applyStyle();
    EXPECT_FALSE(view.headerView()->isHidden());
}

// Appended text differs from typed text in one respect: it is published like an edit but leaves
// the time of the last edit absent.
TEST_F(MainWindowViewTest, AppendTextPutsTheCaretAfterTheTextWithoutCountingAsAnEdit) {
    std::vector<std::string> published;
    // Subscribing delivers the current value at once, hence the leading "" in the expected list.
    // The single "a" after it shows that one append publishes once.
    auto subscription = view.headerView()->searchText.sink([&](const std::string& t) { published.push_back(t); });
    view.headerView()->appendText("a");
    MainTextView* field = view.headerView()->textField();
    EXPECT_EQ(field->text(), "a");
    EXPECT_EQ(field->cursorPosition(), 1);
    EXPECT_FALSE(field->hasSelectedText());
    EXPECT_EQ(published, (std::vector<std::string>{"", "a"}));
    EXPECT_FALSE(view.headerView()->lastTextChangedTime().has_value());
}

// The counterpart of the append test: a real key event to the field must both publish the text and
// set the edit time.
TEST_F(MainWindowViewTest, TypingInTheFieldPublishesTheTextAndStampsTheEdit) {
    MainTextView* field = view.headerView()->textField();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QApplication::sendEvent(field, &press);
    EXPECT_EQ(view.headerView()->searchText.value(), "x");
    EXPECT_TRUE(view.headerView()->lastTextChangedTime().has_value());
}

// Calls the button's action directly, without a click, and checks which widget is handed over as
// the menu's anchor.
TEST_F(MainWindowViewTest, SettingsButtonHandsItselfAsAnchor) {
    QWidget* anchor = nullptr;
    view.headerView()->didTapSettings = [&](QObject*, QWidget* a) { anchor = a; };
    view.headerView()->didTapSettingsButton();
    // The cast lets the addresses be compared without needing QToolButton's full definition here.
    EXPECT_EQ(anchor, reinterpret_cast<QWidget*>(view.headerView()->settingsButton()));
}

// Folder drops.
class FolderDropTest : public MainWindowViewTest {
protected:
    // Lays out two folders and one plain file. The file's content does not matter, as it only has
    // to exist and not be a folder.
    FolderDropTest() {
        std::filesystem::create_directory(dir.path() / "shots");
        std::filesystem::create_directory(dir.path() / "more");
        std::ofstream(dir.path() / "a.png") << "x";
    }
    QUrl local(const std::string& name) const {
        return QUrl::fromLocalFile(QString::fromStdString((dir.path() / name).string()));
    }
    // The caller owns the result and must keep it alive as long as any event made from it, since
    // drag events hold just the raw pointer.
    std::unique_ptr<QMimeData> mime(const QList<QUrl>& urls) const {
        auto data = std::make_unique<QMimeData>();
        data->setUrls(urls);
        return data;
    }
    std::string path(const std::string& name) const { return (dir.path() / name).string(); }

    testsupport::TempDir dir;
};

TEST_F(FolderDropTest, FindsTheFirstLocalFolderOnly) {
    struct Case {
        QList<QUrl> urls;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {{local("shots")}, path("shots")},
        {{local("shots"), local("more")}, path("shots")},
        {{local("a.png"), local("more")}, path("more")},
        {{local("a.png")}, std::nullopt},
        {{QUrl("https://example.com/shots/")}, std::nullopt},
        {{local("missing")}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MainWindowView::draggedFolderPath(mime(c.urls).get()), c.expected);
    }
    // Missing mime data means no folder, not a crash.
    EXPECT_EQ(MainWindowView::draggedFolderPath(nullptr), std::nullopt);
}

// Follows one drag from entering to dropping: the highlight comes on with the enter event and must
// be gone after the drop, and the callback gets the path once.
TEST_F(FolderDropTest, DroppingAFolderLinksItAndHandsItsPathOn) {
    std::vector<std::string> added;
    view.addFolder = [&](const std::string& p) { added.push_back(p); };
    const auto data = mime({local("shots")});
    // Copy is offered as well, so a link action in the result is the view's own choice rather than
    // the only one possible.
    const Qt::DropActions offered = Qt::CopyAction | Qt::LinkAction;

    QDragEnterEvent enter(QPoint(5, 5), offered, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::LinkAction);
    EXPECT_TRUE(view.isDropHighlighted());

    QDropEvent drop(QPointF(5, 5), offered, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::LinkAction);
    EXPECT_FALSE(view.isDropHighlighted());
    EXPECT_EQ(added, (std::vector<std::string>{path("shots")}));
}

// The drop is sent even though the enter was refused, so the drop handler has to turn the data
// down by itself.
TEST_F(FolderDropTest, FilesAndRemoteUrlsAreRefused) {
    int added = 0;
    view.addFolder = [&](const std::string&) { ++added; };
    for (const QUrl& url : {local("a.png"), QUrl("https://example.com/shots/")}) {
        const auto data = mime({url});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::LinkAction, data.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&view, &enter);
        EXPECT_FALSE(enter.isAccepted());
        EXPECT_FALSE(view.isDropHighlighted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::LinkAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &drop);
        EXPECT_FALSE(drop.isAccepted());
    }
    EXPECT_EQ(added, 0);
}

TEST_F(FolderDropTest, LeavingClearsTheHighlight) {
    const auto data = mime({local("shots")});
    QDragEnterEvent enter(QPoint(5, 5), Qt::LinkAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    // Stops the test here if the highlight did not come on, as the last check would then prove
    // nothing.
    ASSERT_TRUE(view.isDropHighlighted());
    QDragLeaveEvent leave;
    QApplication::sendEvent(&view, &leave);
    EXPECT_FALSE(view.isDropHighlighted());
}

}  // namespace
}  // namespace glimmora

namespace glimmora {
namespace {

// Equal minimum and maximum heights fix the divider at one pixel in any layout.
TEST(SmallViewsTest, DividerIsOneLineAndDebugButtonResets) {
    testsupport::testApplication<QApplication>();
    DividerView divider;
    EXPECT_EQ(divider.minimumHeight(), 1);
    EXPECT_EQ(divider.maximumHeight(), 1);

    DebugView debug;
    EXPECT_EQ(debug.resetButton()->text(), "Clear data");
    debug.resetButton()->click();  // no callback: nothing
    // One click before the callback is set and one after must give a single reset.
    int resets = 0;
    debug.reset = [&] { ++resets; };
    debug.resetButton()->click();
    EXPECT_EQ(resets, 1);
}

}  // namespace
}  // namespace glimmora
