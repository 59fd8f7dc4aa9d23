/*
 * Starts a real helper program through the launcher and compares what it received with what was
 * asked for. The helper gets the path of a FIFO as its first argument and writes NUL-terminated
 * records there: two about its own standard input and session, then one for each remaining
 * argument. A test launches first and then calls readRecords(), which waits until the helper has
 * closed the FIFO. Other tests check that finished processes are reaped and that a failed start is
 * reported as false.
 */
#include "platform/sharing/ServiceLauncher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "platform/sharing/ApplicationsForFile.h"
#include "platform/sharing/TextSharingService.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TestSupport.h"

namespace glimmora::sharing {
namespace {

using testsupport::ScopedEnvironment;

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// The records the stand-in application writes into a FIFO: opening and reading it is the
// fence that waits for the launched program. The poll timeout only guards against a hang.
Args readRecords(const fs::path& fifo) {
    // Opened without blocking because a plain open for reading would wait for a writer, and hang
    // for good if the launched program never got as far as opening the FIFO.
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return {};
    std::string data;
    // A read of a FIFO returns 0 both before a writer has opened it and after the last one has
    // closed it. An empty read therefore counts as the end only once data has arrived or poll
    // reports a hang-up.
    bool writerSeen = false;
    while (true) {
        pollfd p{fd, POLLIN, 0};
        // The limit of 60 seconds applies to each wait, not to the whole read. A timeout and a
        // poll error both end the loop with the data read so far.
        if (::poll(&p, 1, 60'000) <= 0) break;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            data.append(buffer, static_cast<std::size_t>(n));
            writerSeen = true;
        } else if (n == 0 && (writerSeen || (p.revents & POLLHUP) != 0)) {
            break;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            // EAGAIN and EINTR do not come here: they lead to another poll. Other errors give up
            // and keep what was read.
            break;
        }
    }
    ::close(fd);
    Args records;
    std::string current;
    for (const char c : data) {
        if (c == '\0') {
            // Each NUL closes a record, even an empty one, so "a\0\0" gives "a" and "". That is
            // how an empty argument stays visible; bytes after the last NUL are dropped.
            records.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return records;
}

// The processes this one has started and not yet reaped (a zombie stays listed until it is),
// or nothing when the kernel does not offer the list.
std::optional<std::vector<std::string>> unreapedChildren() {
    std::vector<std::string> children;
    std::error_code ec;
    // The kernel lists children under the thread that started them, so the lists of all threads
    // are joined.
    for (const auto& task : fs::directory_iterator("/proc/self/task", ec)) {
        std::ifstream in(task.path() / "children");
        if (!in) return std::nullopt;
        std::string pid;
        while (in >> pid) children.push_back(pid);
    }
    // When the directory cannot be opened the loop runs zero times, which would look like having
    // no children; the error code tells the two apart.
    if (ec) return std::nullopt;
    return children;
}

class ServiceLauncherTest : public ::testing::Test {
protected:
    ServiceLauncherTest() : fifo_(dir_.path() / "records") {
        // The FIFO has to exist before a program is launched with its path. ASSERT macros return
        // from the function and cannot be used in a constructor, hence ADD_FAILURE.
        if (::mkfifo(fifo_.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo failed";
    }
    testsupport::TempDir dir_;
    fs::path fifo_;
};

TEST_F(ServiceLauncherTest, AFileNameWithShellCharactersReachesTheApplicationAsOneArgument) {
    testsupport::TempDir xdg;
    ScopedEnvironment dataHome("XDG_DATA_HOME", (xdg.path() / "share").c_str());
    ScopedEnvironment dataDirs("XDG_DATA_DIRS", (xdg.path() / "none").c_str());
    ScopedEnvironment configHome("XDG_CONFIG_HOME", (xdg.path() / "config").c_str());
    ScopedEnvironment configDirs("XDG_CONFIG_DIRS", (xdg.path() / "none").c_str());
    ScopedEnvironment desktop("XDG_CURRENT_DESKTOP", nullptr);
    fs::create_directories(xdg.path() / "share/applications");
    // The program and the FIFO path are quoted in the Exec line, so a space in either would not
    // split it into two arguments. %f stands for the file.
    std::ofstream(xdg.path() / "share/applications/recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder\nMimeType=image/png;\n"
        << "Exec=\"" << GLIMMORA_ARGV_RECORDER << "\" \"" << fifo_.string() << "\" %f\n";

    // The file is not created; only its name travels through the entry to the helper. A shell
    // would split it at the spaces and the semicolon and expand $HOME and the backquotes.
    const fs::path file = dir_.path() / "a b; rm -rf $HOME `x` \"q\".png";
    const SharingServices services = applicationsForFile(file, XdgLocations::fromEnvironment());
    ASSERT_EQ(services.size(), 1u);
    ASSERT_TRUE(services.front().perform(file));
    EXPECT_EQ(readRecords(fifo_), (Args{"stdin:null", "session:own", file.string()}));
}

TEST_F(ServiceLauncherTest, LaunchesAnArgumentVectorAsGiven) {
    // With a shell in between, the empty argument would vanish, $(echo no) would be replaced by
    // its output and the lone quote would be a syntax error.
    const Args arguments{GLIMMORA_ARGV_RECORDER, fifo_.string(), "", "two words", "$(echo no)", "'", "--"};
    ASSERT_TRUE(ServiceLauncher::launch(arguments));
    EXPECT_EQ(readRecords(fifo_), (Args{"stdin:null", "session:own", "", "two words", "$(echo no)", "'", "--"}));
}

TEST_F(ServiceLauncherTest, AServiceGetsTheFileAsAnAbsolutePath) {
    SharingService service;
    service.id = "recorder";
    service.arguments = [fifo = fifo_.string()](const fs::path& file) {
        return Args{GLIMMORA_ARGV_RECORDER, fifo, file.string()};
    };
    // A relative name that begins with a dash could be taken for an option. Joined to the current
    // directory it starts with a slash instead.
    ASSERT_TRUE(service.perform("-x.png"));
    EXPECT_EQ(readRecords(fifo_), (Args{"stdin:null", "session:own", (fs::current_path() / "-x.png").string()}));
}

TEST_F(ServiceLauncherTest, ATextServiceGetsTheTextAsOneArgument) {
    TextSharingService service;
    service.arguments = [fifo = fifo_.string()](std::string_view text) {
        return Args{GLIMMORA_ARGV_RECORDER, fifo, std::string(text)};
    };
    const std::string text = "Try it - 50% off: https://example.org/r?a=1&b=$2 `id`";
    ASSERT_TRUE(service.perform(text));
    EXPECT_EQ(readRecords(fifo_), (Args{"stdin:null", "session:own", text}));
}

TEST_F(ServiceLauncherTest, AFinishedServiceIsReaped) {
    ASSERT_TRUE(ServiceLauncher::launch(Args{GLIMMORA_ARGV_RECORDER, fifo_.string(), "x"}));
    // Three records are the two about the process and "x". The end of the FIFO shows that the
    // helper has closed it, not that it has been reaped.
    EXPECT_EQ(readRecords(fifo_).size(), 3u);
    if (!unreapedChildren()) GTEST_SKIP() << "no /proc/self/task/*/children";
    // The reaper runs on its own thread, which the test cannot join; wait for the outcome,
    // bounded only so that a failure does not hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!unreapedChildren()->empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Compared as a list rather than as a flag, so a timeout prints the process ids that are left.
    EXPECT_EQ(unreapedChildren(), std::vector<std::string>{});
}

TEST_F(ServiceLauncherTest, ReportsWhatCannotStart) {
    // No arguments at all and an empty program name are refused just like a program that does not
    // exist, whether given by path or looked up on PATH.
    EXPECT_FALSE(ServiceLauncher::launch(Args{}));
    EXPECT_FALSE(ServiceLauncher::launch(Args{""}));
    EXPECT_FALSE(ServiceLauncher::launch(Args{(dir_.path() / "no-such-program").string()}));
    EXPECT_FALSE(ServiceLauncher::launch(Args{"glimmora-no-such-program-on-path"}));
    // A default-made service has no arguments function set; this must come back as false rather
    // than as an exception from calling an empty function.
    EXPECT_FALSE(ServiceLauncher::launch(SharingService{}, "/a.png"));
    SharingService missing;
    missing.arguments = [](const fs::path& file) { return Args{"glimmora-no-such-program-on-path", file.string()}; };
    EXPECT_FALSE(missing.perform("/a.png"));
    EXPECT_FALSE(TextSharingService{}.perform("text"));
}

}  // namespace
}  // namespace glimmora::sharing
