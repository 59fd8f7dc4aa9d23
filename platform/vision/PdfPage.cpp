/*
 * Turns the first page of a PDF into tightly packed grey rows, either with Poppler in the calling
 * process or through a separate renderer program. The second way hands the document over as
 * standard input and the pixel limit and resolution as arguments, then reads a 16-byte header and
 * the pixels from a pipe, the layout writeGreyPage produces. The child is killed when the reply is
 * late or too long, and is reaped in either case before the reply is examined.
 */
#include "platform/vision/PdfPage.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <system_error>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include "platform/files/FileDescriptor.h"
#include "platform/vision/GreyPixels.h"

extern char** environ;

namespace glimmora::vision {

namespace {

// Reads what the renderer writes until it closes its end, the deadline passes or more
// than limit bytes arrive.
bool readUntil(int fd, std::string& out, std::size_t limit, std::chrono::steady_clock::time_point deadline) {
    char chunk[1 << 16];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Less than a millisecond left rounds down to zero and counts as passed.
        if (left.count() <= 0) return false;
        pollfd ready{fd, POLLIN, 0};
        // Waiting at most a second at a time keeps the value within int even when the deadline is
        // time_point::max(); a wait that runs out goes back to check the deadline.
        const int polled = ::poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (polled < 0 && errno == EINTR) continue;
        if (polled < 0) return false;
        if (polled == 0) continue;
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got < 0) return false;
        // End of file comes once the last copy of the write end is closed, normally when the
        // renderer exits.
        if (got == 0) return true;
        out.append(chunk, static_cast<std::size_t>(got));
        if (out.size() > limit) return false;
    }
}

constexpr std::uint32_t pageMagic = 0x47504731;  // "GPG1"

}  // namespace

std::optional<GreyPage> renderFirstPdfPage(std::string_view bytes, std::size_t maxPixels, double resolution) {
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return std::nullopt;
    }
    // Poppler takes the length as an int, hence the check above, and does not copy raw data, so
    // bytes must outlive the document.
    const std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
    if (!document || document->is_locked() || document->pages() < 1) {
        return std::nullopt;
    }
    const std::unique_ptr<poppler::page> page(document->create_page(0));
    if (!page) {
        return std::nullopt;
    }
    const poppler::rectf box = page->page_rect(poppler::crop_box);
    // Page boxes are measured in points, 72 to the inch.
    const double widthInches = std::abs(box.width()) / 72.0;
    const double heightInches = std::abs(box.height()) / 72.0;
    // Written as a negation so that NaN is refused too; a zero area would break the division
    // below.
    if (!(widthInches > 0 && heightInches > 0)) {
        return std::nullopt;
    }
    // A poster-sized page is rendered at a lower resolution instead of being refused.
    const double fitting = std::sqrt(static_cast<double>(maxPixels) / (widthInches * heightInches));
    // With 1,000,000 pixels allowed, a 10 by 10 inch page gets at most 100 dpi, even when 300 is
    // asked for.
    const double dpi = std::min(resolution, fitting);
    if (!withinPixelLimit(widthInches * dpi, heightInches * dpi, maxPixels) || dpi < 1.0) {
        return std::nullopt;
    }
    poppler::page_renderer renderer;
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    renderer.set_paper_color(0xffffffff);
    renderer.set_image_format(poppler::image::format_gray8);
    const poppler::image image = renderer.render_page(page.get(), dpi, dpi);
    if (!image.is_valid() || image.format() != poppler::image::format_gray8 ||
        !withinPixelLimit(image.width(), image.height(), maxPixels)) {
        return std::nullopt;
    }
    GreyPage result;
    result.width = image.width();
    result.height = image.height();
    result.resolution = static_cast<int>(std::lround(dpi));
    result.rows.resize(static_cast<std::size_t>(result.width) * result.height);
    // Copied row by row because Poppler's rows may be padded beyond the width, while GreyPage has
    // none between them.
    for (int y = 0; y < result.height; ++y) {
        std::memcpy(result.rows.data() + static_cast<std::size_t>(y) * result.width,
                    image.const_data() + static_cast<std::ptrdiff_t>(y) * image.bytes_per_row(),
                    static_cast<std::size_t>(result.width));
    }
    return result;
}

std::optional<GreyPage> renderFirstPdfPageApart(std::string_view bytes, std::size_t maxPixels, double resolution,
                                                std::chrono::steady_clock::time_point deadline,
                                                const std::filesystem::path& renderer) {
    // The document goes to the renderer as its standard input, an anonymous memory file:
    // it renders exactly the bytes read here, and nothing of it outlives the two processes.
    files::FileDescriptor document(::memfd_create("glimmora-pdf", MFD_CLOEXEC));
    // The child shares this descriptor's file offset, which stands at the end after writing;
    // without the seek it would read an empty document.
    if (document.get() < 0 || !files::writeAll(document.get(), bytes) ||
        ::lseek(document.get(), 0, SEEK_SET) != 0) {
        return std::nullopt;
    }
    int pipeEnds[2];
    // Close-on-exec keeps the pipe out of other programs started meanwhile, whose copy of the
    // write end would hold back end of file. The dup2 actions below give the child copies without
    // that flag.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    files::FileDescriptor output(pipeEnds[0]);
    files::FileDescriptor input(pipeEnds[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, document.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, input.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string program = renderer.string();
    const std::string pixels = std::to_string(maxPixels);
    const std::string dpi = std::to_string(resolution);
    char* const arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>(pixels.c_str()),
                               const_cast<char*>(dpi.c_str()), nullptr};
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    // Our own write end must go before reading, or the read would never see end of file.
    input.reset();
    document.reset();
    if (spawned != 0) {
        return std::nullopt;
    }

    std::string reply;
    // The extra 64 bytes leave room for the header on top of a page of maxPixels pixels.
    const bool complete = readUntil(output.get(), reply, maxPixels + 64, deadline);
    // Killed first, so that the wait below does not hang on a renderer that is still busy.
    if (!complete) {
        ::kill(child, SIGKILL);
    }
    int status = 0;
    // Waiting also removes the zombie; a signal may interrupt it, so it is tried again.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!complete || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || reply.size() < 16) {
        return std::nullopt;
    }
    std::uint32_t header[4];
    // Copied out because the string's bytes need not be aligned for 32-bit access. Both ends run
    // on one machine, so byte order needs no conversion.
    std::memcpy(header, reply.data(), sizeof header);
    GreyPage page;
    page.width = static_cast<int>(header[1]);
    page.height = static_cast<int>(header[2]);
    page.resolution = static_cast<int>(header[3]);
    // The size must match exactly: a 3 by 2 page is 16 + 6 = 22 bytes. A width too large for int
    // turns negative in the cast and fails the limit check.
    if (header[0] != pageMagic || !withinPixelLimit(page.width, page.height, maxPixels) ||
        reply.size() - 16 != static_cast<std::size_t>(page.width) * page.height) {
        return std::nullopt;
    }
    page.rows.assign(reply.begin() + 16, reply.end());
    return page;
}

bool writeGreyPage(int fd, const GreyPage& page) {
    const std::uint32_t header[4] = {pageMagic, static_cast<std::uint32_t>(page.width),
                                     static_cast<std::uint32_t>(page.height),
                                     static_cast<std::uint32_t>(page.resolution)};
    // The pixels follow only if the header was written; a false result may leave part of a page
    // behind in fd.
    return files::writeAll(fd, std::string_view(reinterpret_cast<const char*>(header), sizeof header)) &&
           files::writeAll(fd, std::string_view(reinterpret_cast<const char*>(page.rows.data()), page.rows.size()));
}

// Prefers the program lying beside the running executable, and otherwise returns the path fixed at
// build time without checking that it exists.
std::filesystem::path defaultPdfRenderer() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path beside = self.parent_path() / "glimmora-pdf-page";
        if (std::filesystem::is_regular_file(beside, error)) return beside;
    }
    return GLIMMORA_PDF_PAGE_BUILT;
}

}  // namespace glimmora::vision
