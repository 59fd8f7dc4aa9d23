/*
 * Tests the clipboard formats directly on the QMimeData and once through the real clipboard, then
 * the reveal request against a fake file manager on the session bus. The fake lives in the same
 * process and thread as the caller but has its own bus connection, so requests and answers move
 * only while a test runs the event loop. The helpers eventually() and runEventsFor() do that, the
 * first to wait for something and the second to show that nothing happens.
 */
#include "platform/desktop/FileActions.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>

#include <optional>
#include <vector>

#include "testsupport/TestApplication.h"

namespace glimmora::desktop {
namespace {

// Exists for the call in its initialiser, which runs before the tests; nothing reads the value.
[[maybe_unused]] const bool application = testsupport::installTestApplication<QGuiApplication>();

TEST(FileActionsTest, TheClipboardGetsTheFileAsFileManagersCopyIt) {
    const auto data = fileMimeData("/home/ann/Shots/Screen Shot 1.png");
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_EQ(data->urls().front().toLocalFile(), QStringLiteral("/home/ann/Shots/Screen Shot 1.png"));
    EXPECT_EQ(data->data(QStringLiteral("x-special/gnome-copied-files")),
              QByteArray("copy\nfile:///home/ann/Shots/Screen%20Shot%201.png"));
    // Lines of a text/uri-list end in CRLF, so trimmed() leaves just the URL to compare.
    EXPECT_EQ(data->data(QStringLiteral("text/uri-list")).trimmed(),
              QByteArray("file:///home/ann/Shots/Screen%20Shot%201.png"));
    EXPECT_EQ(data->text(), QStringLiteral("/home/ann/Shots/Screen Shot 1.png")) << "pasted as a path";
}

// '#' and '%' have a meaning in URLs, so a path pasted into one unencoded would be cut or misread.
// The second case also shows the normalising: "/./" and "//" both shrink to "/".
TEST(FileActionsTest, ThePlainTextIsThePathAsItStands) {
    struct Case {
        const char* file;
        const char* text;
    };
    const Case cases[] = {
        {"/home/ann/Bilder/Ärger über 100%.png", "/home/ann/Bilder/Ärger über 100%.png"},
        {"/home/ann/./Shots//a#b.png", "/home/ann/Shots/a#b.png"},
    };
    for (const Case& c : cases) {
        const auto data = fileMimeData(std::filesystem::u8path(c.file));
        EXPECT_EQ(data->text(), QString::fromUtf8(c.text)) << c.file;
        ASSERT_EQ(data->urls().size(), 1) << c.file;
        EXPECT_EQ(data->urls().front().toLocalFile(), QString::fromUtf8(c.text)) << c.file;
    }
}

TEST(FileActionsTest, ARelativePathIsMadeAbsolute) {
    const auto data = fileMimeData("shot.png");
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_TRUE(QDir::isAbsolutePath(data->urls().front().toLocalFile()));
}

TEST(FileActionsTest, CopyReplacesTheClipboard) {
    // The clipboard belongs to the application, so that must exist before copyFile() is called.
    testsupport::testApplication<QGuiApplication>();
    copyFile("/tmp/a.png");
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_EQ(data->urls().front().toLocalFile(), QStringLiteral("/tmp/a.png"));
}

// A file manager on a connection of its own, so that it answers only through the bus and
// only while the event loop runs.
class FakeFileManager final : public QDBusVirtualObject {
public:
    // With later, the request is stored and stays unanswered until answerNow().
    enum class Answer { reply, error, later };

    explicit FakeFileManager(Answer answer)
        : answer_(answer), bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-fm"))) {
        // False when there is no bus or the service name cannot be had, for example because
        // another program owns it; the test checks this before relying on the fake.
        registered_ = bus_.isConnected() && bus_.registerService(QStringLiteral("org.freedesktop.FileManager1")) &&
                      bus_.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), this);
    }
    // Gives the service name and the connection name back, so that the next case can build a new
    // fake under the same names.
    ~FakeFileManager() override {
        bus_.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
        bus_.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-fm"));
    }
    bool registered() const { return registered_; }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Returning false leaves any other method to Qt as not handled.
        if (message.member() != QLatin1String("ShowItems")) return false;
        shown.push_back(message.arguments().value(0).toStringList());
        if (answer_ == Answer::reply) connection.send(message.createReply());
        if (answer_ == Answer::error) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"), "broken"));
        }
        // The whole message is kept because a reply must be created from the call it answers.
        if (answer_ == Answer::later) pending = message;
        return true;
    }
    // Only valid once a ShowItems call has arrived under Answer::later; before that, pending is
    // empty and must not be dereferenced.
    void answerNow() { bus_.send(pending->createReply()); }

    // One entry for each ShowItems call, holding the URLs it was given.
    std::vector<QStringList> shown;
    std::optional<QDBusMessage> pending;

private:
    Answer answer_;
    QDBusConnection bus_;
    bool registered_ = false;
};

// Handles events in slices of up to 20 ms until the condition holds or the time is up. The
// condition is tested once more at the end, so a change made by the last slice still counts.
bool eventually(const std::function<bool()>& condition, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// Lets the event loop run for a while, for things that must not happen.
void runEventsFor(int ms) { eventually([] { return false; }, ms); }

TEST(RevealTest, TheFileManagerIsAskedWithoutWaitingAndTheFolderOpensOnlyOnAnErrorReply) {
    // Without a bus, revealFile() opens the folder directly and there would be no request to
    // observe.
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
    struct Case {
        const char* name;
        FakeFileManager::Answer answer;
        bool folderOpens;
    };
    const Case cases[] = {
        {"the file manager shows it", FakeFileManager::Answer::reply, false},
        {"the file manager fails", FakeFileManager::Answer::error, true},
        {"the file manager starts slowly", FakeFileManager::Answer::later, false},
    };
    {
        // No file manager on the bus: the bus itself answers with an error. (One test owns
        // the file manager's name, so tests running side by side cannot answer for it.)
        std::vector<std::filesystem::path> opened;
        // The callback refers to the local vector, so the wait below must see it run before the
        // block ends.
        revealFile("/srv/shots/c.png", [&](const std::filesystem::path& folder) { opened.push_back(folder); });
        ASSERT_TRUE(eventually([&] { return !opened.empty(); })) << "no file manager";
        EXPECT_EQ(opened, (std::vector<std::filesystem::path>{"/srv/shots"}));
    }
    for (const Case& c : cases) {
        FakeFileManager manager(c.answer);
        ASSERT_TRUE(manager.registered()) << c.name;
        std::vector<std::filesystem::path> opened;
        revealFile("/home/ann/Shots/a b.png", [&](const std::filesystem::path& folder) { opened.push_back(folder); });
        // The request can reach the fake only through the event loop, which has not run since
        // revealFile() was called.
        EXPECT_TRUE(manager.shown.empty()) << c.name << ": the call returned before the file manager was reached";
        ASSERT_TRUE(eventually([&] { return !manager.shown.empty(); })) << c.name;
        EXPECT_EQ(manager.shown.front(), QStringList{"file:///home/ann/Shots/a%20b.png"}) << c.name;
        if (c.answer == FakeFileManager::Answer::later) {
            // 200 ms is far below the call's limit of 25000 ms, so the request is still open here.
            // After answerNow() the case goes on to the else branch below, which checks that the
            // late success opens nothing either.
            runEventsFor(200);
            EXPECT_TRUE(opened.empty()) << c.name << ": no answer yet is no failure";
            manager.answerNow();
        }
        if (c.folderOpens) {
            ASSERT_TRUE(eventually([&] { return !opened.empty(); })) << c.name;
            // Comparing the whole vector also shows that the folder had been opened just once by
            // then.
            EXPECT_EQ(opened, (std::vector<std::filesystem::path>{"/home/ann/Shots"})) << c.name;
        } else {
            runEventsFor(200);
            EXPECT_TRUE(opened.empty()) << c.name;
        }
    }
}

}  // namespace
}  // namespace glimmora::desktop
