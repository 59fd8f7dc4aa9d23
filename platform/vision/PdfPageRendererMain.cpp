// Renders the first page of the PDF on standard input as grey rows on standard output, for
// a parent that stops it when it takes too long (see renderFirstPdfPageApart).
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include <poppler/cpp/poppler-global.h>

#include "platform/vision/PdfPage.h"

namespace {
void ignorePopplerMessage(const std::string&, void*) {}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    // Whatever happens to the parent, this ends: with it, or after two minutes at most, and
    // a page that wants more memory than any screenshot needs fails instead of taking it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1) return 1;
    ::alarm(120);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // (A sanitizer reserves far more address space than this for its own bookkeeping.)
    const rlimit memory{3ul << 30, 3ul << 30};
    ::setrlimit(RLIMIT_AS, &memory);
#endif
    poppler::set_debug_error_function(&ignorePopplerMessage, nullptr);
    const std::size_t maxPixels = std::strtoull(argv[1], nullptr, 10);
    const double resolution = std::strtod(argv[2], nullptr);
    std::string bytes;
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got < 0) return 1;
        if (got == 0) break;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    const auto page = glimmora::vision::renderFirstPdfPage(bytes, maxPixels, resolution);
    if (!page) return 1;
    return glimmora::vision::writeGreyPage(STDOUT_FILENO, *page) ? 0 : 1;
}
