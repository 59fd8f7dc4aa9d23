/*
 * Plays both launches of a program inside one process to check how SingleInstance picks the
 * primary and passes activation requests to it, over a local socket and over the session bus. The
 * instance lives on the test's thread and is served by that thread's event loop, so a request that
 * needs an answer goes through runAsSecondLaunch, which asks from a second thread while this one
 * pumps events. Callbacks only count or record, and the tests then wait with processEventsUntil
 * before comparing. Tests that ask straight from the instance's own thread do so to get no answer,
 * or because no instance exists.
 */
#include "platform/instance/SingleInstance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "platform/instance/ActivationResult.h"
#include "testsupport/TestApplication.h"
#include "testsupport/TestSupport.h"

namespace glimmora::instance {
namespace {

// Run for its side effect during static initialization; nothing reads the variable.
[[maybe_unused]] const bool application = testsupport::installTestApplication<QCoreApplication>();

// Runs work on another thread (the role of a second launch) while this thread's event
// loop keeps serving the instance; returns work's result.
bool runAsSecondLaunch(const std::function<bool()>& work) {
    // Atomic because the launch thread sets it while this thread polls it. The plain result is
    // read only after join, which makes the other thread's write visible.
    std::atomic<bool> done{false};
    bool result = false;
    std::thread launch([&] {
        result = work();
        done = true;
    });
    // Limits the event pumping only. After 20 seconds join still waits for work, so work must end
    // through timeouts of its own.
    QDeadlineTimer deadline(std::chrono::seconds(20));
    while (!done && !deadline.hasExpired()) {
        // The 10 ms cap brings the loop back to done and the deadline even while events keep
        // coming.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    launch.join();
    return result;
}

using testsupport::processEventsUntil;

// Every test gets a fresh fixture, so the counters start at zero and the socket path is new.
// Instances made in a test body are destroyed before the fixture, which keeps the captured this
// and the temporary folder valid for as long as they live.
class LocalSocketInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fixes the transport, so these tests behave the same whether or not a session bus is
        // running.
        address.channel = InstanceChannel::localSocket;
        address.socketPath = QString::fromStdString((temp.path() / "instance").string());
    }

    testsupport::TempDir temp;
    InstanceAddress address;
    int firstActivations = 0;
    int secondActivations = 0;
};

TEST_F(LocalSocketInstanceTest, SecondLaunchActivatesTheFirst) {
    SingleInstance first([this] { ++firstActivations; }, address);
    ASSERT_TRUE(first.isPrimary());
    EXPECT_FALSE(first.isOnSessionBus());

    // Uses the very same address as first; losing the contest shows in isPrimary, not as an
    // exception.
    SingleInstance second([this] { ++secondActivations; }, address);
    EXPECT_FALSE(second.isPrimary());

    // The answer and the callback are checked separately: the count is waited for, since the
    // callback need not have run when the request returns.
    EXPECT_TRUE(runAsSecondLaunch([this] { return SingleInstance::activateRunningInstance(address); }));
    ASSERT_TRUE(processEventsUntil([this] { return firstActivations == 1; }));
    EXPECT_EQ(secondActivations, 0);

    // A second request must raise the count from 1 to 2, so the instance has to keep listening
    // after it served one.
    EXPECT_TRUE(runAsSecondLaunch([this] { return SingleInstance::activateRunningInstance(address); }));
    ASSERT_TRUE(processEventsUntil([this] { return firstActivations == 2; }));
}

TEST_F(LocalSocketInstanceTest, NothingToActivateWithoutAnInstance) {
    // Can be asked directly from this thread, because there is no instance whose event loop would
    // have to run.
    EXPECT_FALSE(SingleInstance::activateRunningInstance(address));
    {
        // The block's end destroys first, and with it the claim on the address.
        SingleInstance first([this] { ++firstActivations; }, address);
        ASSERT_TRUE(first.isPrimary());
    }
    EXPECT_FALSE(SingleInstance::activateRunningInstance(address));

    // The same path can be claimed again, so nothing first left behind may stand in the way.
    SingleInstance next([this] { ++secondActivations; }, address);
    EXPECT_TRUE(next.isPrimary());
    EXPECT_EQ(firstActivations, 0);
}

TEST_F(LocalSocketInstanceTest, ReplacesASocketFileNoServerAnswersOn) {
    // What a crashed instance leaves behind: a bound socket file with no listener.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // Zeroed in full because the memcpy below copies the path without its terminating NUL.
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(address.socketPath);
    // Strictly less, to leave room for that NUL: with Linux's 108-byte sun_path the path may have
    // at most 107 bytes.
    ASSERT_LT(static_cast<std::size_t>(path.size()), sizeof(addr.sun_path));
    std::memcpy(addr.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    // bind creates the socket file, but without a listen call connections to it are refused.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ::close(fd);
    // Closing a Unix socket does not unlink its file, so the name is still taken when the instance
    // starts.
    ASSERT_TRUE(QFile::exists(address.socketPath));
    EXPECT_FALSE(SingleInstance::activateRunningInstance(address));

    SingleInstance first([this] { ++firstActivations; }, address);
    ASSERT_TRUE(first.isPrimary());
    EXPECT_TRUE(runAsSecondLaunch([this] { return SingleInstance::activateRunningInstance(address); }));
    EXPECT_TRUE(processEventsUntil([this] { return firstActivations == 1; }));
}

TEST_F(LocalSocketInstanceTest, IgnoresRequestsItDoesNotKnow) {
    SingleInstance first([this] { ++firstActivations; }, address);
    ASSERT_TRUE(first.isPrimary());

    // True stands for every unwanted outcome, a failed connection included, so false can only come
    // from a connection that was made and got no bytes back.
    const bool answered = runAsSecondLaunch([this] {
        QLocalSocket socket;
        socket.connectToServer(address.socketPath);
        if (!socket.waitForConnected(1000)) {
            return true;
        }
        socket.write("open everything\n");
        // This thread runs no event loop, so the blocking wait is what pushes the buffered bytes
        // out.
        socket.waitForBytesWritten(1000);
        // The server hangs up without answering.
        while (socket.waitForReadyRead(5000)) {
            if (!socket.readAll().isEmpty()) {
                return true;
            }
        }
        // Reached once waitForReadyRead fails, on a hang-up or after five seconds without data.
        return false;
    });
    EXPECT_FALSE(answered);

    // A proper request after it is served: the bad one did not count.
    EXPECT_TRUE(runAsSecondLaunch([this] { return SingleInstance::activateRunningInstance(address); }));
    // Waits for at least one, so that a surplus activation fails the exact comparison below rather
    // than this wait.
    ASSERT_TRUE(processEventsUntil([this] { return firstActivations >= 1; }));
    EXPECT_EQ(firstActivations, 1);
}

TEST_F(LocalSocketInstanceTest, TheLaunchsStartupIdAndTokenGoThroughTheSocketToo) {
    // Keeps one map per activation, in order of arrival; each request returns before the next is
    // sent, so the indexes below match the requests.
    std::vector<QVariantMap> received;
    SingleInstance first([&](const QVariantMap& data) { received.push_back(data); }, address);
    ASSERT_TRUE(first.isPrimary());
    QVariantMap launch;
    launch.insert(QStringLiteral("desktop-startup-id"), QStringLiteral("launcher-42_TIME1234"));
    // A non-ASCII letter and an equals sign inside the value must both arrive unchanged.
    launch.insert(QStringLiteral("activation-token"), QString::fromUtf8("t\u00f6ken=7"));
    EXPECT_TRUE(runAsSecondLaunch(
        [&] { return SingleInstance::askRunningInstance(launch, address) == ActivationResult::activated; }));
    // A text that would break the request's line is left out, the rest goes.
    QVariantMap broken = launch;
    // The request still has to succeed: the instance is activated with the startup id alone, as
    // received[1] shows.
    broken.insert(QStringLiteral("activation-token"), QStringLiteral("two\nlines"));
    EXPECT_TRUE(runAsSecondLaunch(
        [&] { return SingleInstance::askRunningInstance(broken, address) == ActivationResult::activated; }));
    EXPECT_TRUE(runAsSecondLaunch([&] { return SingleInstance::activateRunningInstance(address); }))
        << "a request without data still works";
    ASSERT_TRUE(processEventsUntil([&] { return received.size() == 3; }));
    EXPECT_EQ(received[0], launch);
    QVariantMap startupIdOnly;
    startupIdOnly.insert(QStringLiteral("desktop-startup-id"), QStringLiteral("launcher-42_TIME1234"));
    EXPECT_EQ(received[1], startupIdOnly);
    EXPECT_TRUE(received[2].isEmpty());
}

// Holds two views of one bus name: address for the instance and secondLaunch for whoever asks it,
// which differ only in the bus connection they name.
class SessionBusInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the bodies can rely on a
        // connected bus.
        if (!QDBusConnection::sessionBus().isConnected()) {
            GTEST_SKIP() << "no session bus (run under dbus-run-session)";
        }
        // The process id keeps parallel runs from competing for one name. The letter before it is
        // needed because D-Bus allows no element of a bus name to start with a digit.
        address.busName = QStringLiteral("com.korvane.GlimmoraTest.p%1").arg(::getpid());
        address.socketPath = QString::fromStdString((temp.path() / "instance").string());
        secondLaunch = address;
        // With a connection of its own the asking side is a separate peer on the bus, as a real
        // second process would be.
        secondLaunch.busConnectionName = QStringLiteral("second-launch");
    }

    testsupport::TempDir temp;
    InstanceAddress address;
    InstanceAddress secondLaunch;
    int activations = 0;
};

TEST_F(SessionBusInstanceTest, SecondLaunchActivatesTheFirstOverTheBus) {
    SingleInstance first([this] { ++activations; }, address);
    ASSERT_TRUE(first.isPrimary());
    EXPECT_TRUE(first.isOnSessionBus());

    SingleInstance second([] { ADD_FAILURE() << "the second instance was activated"; }, secondLaunch);
    EXPECT_FALSE(second.isPrimary());

    EXPECT_TRUE(runAsSecondLaunch([this] { return SingleInstance::activateRunningInstance(secondLaunch); }));
    EXPECT_TRUE(processEventsUntil([this] { return activations == 1; }));
}

TEST_F(SessionBusInstanceTest, TheLaunchsStartupIdAndTokenReachTheInstance) {
    QVariantMap received;
    // Data and count are set in the same callback, so once activations is 1 the map is complete.
    SingleInstance first([&](const QVariantMap& data) { received = data; ++activations; }, address);
    ASSERT_TRUE(first.isOnSessionBus());
    QVariantMap launch;
    launch.insert(QStringLiteral("desktop-startup-id"), QStringLiteral("launcher-42_TIME1234"));
    launch.insert(QStringLiteral("activation-token"), QStringLiteral("token-7"));
    EXPECT_TRUE(runAsSecondLaunch(
        [&] { return SingleInstance::askRunningInstance(launch, secondLaunch) == ActivationResult::activated; }));
    ASSERT_TRUE(processEventsUntil([this] { return activations == 1; }));
    EXPECT_EQ(received, launch);
}

TEST_F(SessionBusInstanceTest, TheLaunchEnvironmentIsReadAsPlatformData) {
    qputenv("DESKTOP_STARTUP_ID", "launcher-1_TIME99");
    qputenv("XDG_ACTIVATION_TOKEN", "tok");
    const QVariantMap data = SingleInstance::launchPlatformData();
    // Cleared before the checks, so that the last one reads an environment without them and later
    // tests inherit nothing.
    qunsetenv("DESKTOP_STARTUP_ID");
    qunsetenv("XDG_ACTIVATION_TOKEN");
    EXPECT_EQ(data.value(QStringLiteral("desktop-startup-id")).toString(), QStringLiteral("launcher-1_TIME99"));
    EXPECT_EQ(data.value(QStringLiteral("activation-token")).toString(), QStringLiteral("tok"));
    EXPECT_TRUE(SingleInstance::launchPlatformData().isEmpty());
}

TEST_F(SessionBusInstanceTest, AnInstanceThatDoesNotAnswerIsToldApartFromNone) {
    EXPECT_EQ(SingleInstance::askRunningInstance({}, secondLaunch), ActivationResult::noInstance);
    SingleInstance first([this] { ++activations; }, address);
    ASSERT_TRUE(first.isOnSessionBus());
    // Asked from the instance's own thread, which cannot serve the call while it waits: the
    // instance holds the name and does not answer in time.
    InstanceAddress impatient = secondLaunch;
    // The call is bound to run out, so a short limit keeps the test quick.
    impatient.answerTimeoutMs = 300;
    EXPECT_EQ(SingleInstance::askRunningInstance({}, impatient), ActivationResult::noAnswer);
    SingleInstance second([this] { ++activations; }, secondLaunch);
    EXPECT_FALSE(second.isPrimary()) << "and the name stays with it";
    // Lets the call that went unanswered be delivered while the objects it reaches still exist.
    // The result is ignored because either outcome is acceptable here.
    processEventsUntil([this] { return activations == 1; });
}

TEST_F(LocalSocketInstanceTest, AServerThatDoesNotAnswerIsToldApartFromNone) {
    // Same address before and after first exists, so only the instance's presence can turn
    // noInstance into noAnswer.
    EXPECT_EQ(SingleInstance::askRunningInstance({}, address), ActivationResult::noInstance);
    SingleInstance first([this] { ++firstActivations; }, address);
    ASSERT_TRUE(first.isPrimary());
    // This thread serves the socket, and it is busy asking.
    EXPECT_EQ(SingleInstance::askRunningInstance({}, address), ActivationResult::noAnswer);
}

TEST_F(SessionBusInstanceTest, NothingToActivateOnceTheInstanceHasGone) {
    EXPECT_FALSE(SingleInstance::activateRunningInstance(secondLaunch));
    {
        SingleInstance first([this] { ++activations; }, address);
        ASSERT_TRUE(first.isOnSessionBus());
    }
    EXPECT_FALSE(runAsSecondLaunch([this] { return SingleInstance::activateRunningInstance(secondLaunch); }));
    // Claims the name through the other connection, which works only if first gave it up.
    SingleInstance again([this] { ++activations; }, secondLaunch);
    EXPECT_TRUE(again.isOnSessionBus());
    EXPECT_EQ(activations, 0);
}

TEST_F(SessionBusInstanceTest, ApplicationInterfaceMethods) {
    SingleInstance first([this] { ++activations; }, address);
    ASSERT_TRUE(first.isOnSessionBus());

    struct Case {
        const char* method;
        QVariantList arguments;
        int activations;
    };
    // The argument types decide the D-Bus signature: a QVariantMap travels as a{sv}, a QStringList
    // as as, a QVariantList as av. An unknown action must be replied to yet activate nothing,
    // hence its 0.
    const Case cases[] = {
        {"Activate", {QVariantMap{}}, 1},
        {"Open", {QStringList{QStringLiteral("file:///tmp/a.png")}, QVariantMap{}}, 1},
        {"ActivateAction", {QStringLiteral("unknown"), QVariantList{}, QVariantMap{}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        // Reset for each case, so the expected counts are per call and not running totals.
        activations = 0;
        const bool replied = runAsSecondLaunch([this, &c] {
            QDBusMessage call = QDBusMessage::createMethodCall(
                address.busName, address.objectPath, QStringLiteral("org.freedesktop.Application"),
                QString::fromLatin1(c.method));
            call.setArguments(c.arguments);
            // Later cases get the same connection back, since Qt looks open connections up by
            // name.
            QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "method-caller");
            // An error reply or a timeout has a different message type, so only a proper reply
            // counts.
            return bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
        });
        EXPECT_TRUE(replied);
        EXPECT_TRUE(processEventsUntil([this, &c] { return activations == c.activations; }));
    }
}

}  // namespace
}  // namespace glimmora::instance
