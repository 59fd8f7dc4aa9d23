// ocr_bench: recognises a folder of screenshots and measures word recall and speed, for our
// recognizer and (with --compare-cli) the `tesseract` command side by side.
//
//   ocr_bench [--workers N] [--limit K] [--only PREFIX] [--json FILE] [--compare-cli] [--paired]
//             [--cli-only] [--per-image] [--tesseract PATH] [--settings LIST] DIR
//
// For every NAME.png (or .jpg/.jpeg/.tif/.tiff/.bmp) in DIR, NAME.truth.txt, when present,
// holds the text that is really there. Recall counts words as lower-cased ASCII letter/digit
// runs of two or more characters and treats them as a multiset: a truth word that occurs three
// times needs three occurrences in the output. Category recall pools the words of all the
// category's images (the category is the file name up to its first '-').
//
// "ours" counts the lines a search can find: those whose confidence passes the extractor's cut
// (0.5); "raw" counts every line the recognizer returned. Precision is the share of output
// words (same multiset rule) that are in the truth. Every engine runs one OpenMP thread per
// recognition: ours by its own limit, the command under OMP_THREAD_LIMIT=1; the report prints
// what was applied. Times are wall seconds and CPU seconds (the worker thread's, or the child
// process's) per image: on a busy machine the CPU figure is the steadier one.
//
// By default each engine goes through the whole folder in turn, so the two see the machine at
// different minutes. With --paired every image is read by both engines one right after the
// other on the same worker (which one goes first alternates), so a change of load on a shared
// machine falls on both alike and the ours-over-cli ratio keeps steady between runs.
//
// Per-image JSON lines go to FILE with --json, otherwise to stdout; the report then goes to
// stderr so that stdout stays machine-readable.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/RecognizerSettings.h"
#include "platform/files/FileDescriptor.h"
#include "platform/vision/TesseractRecognizer.h"

// Runs one or two text recognition engines over a folder of images and tabulates their recall,
// precision and time. parse and findImages prepare the options and the sorted images with their
// truth word counts; runEngines lets worker threads fill one EngineRun per engine, whose outputs
// are indexed like the images. main then splits our engine's run into "ours" (filtered by
// confidence) and "raw" (unfiltered), and report compares each output with the truth and looks the
// runs up by those names. That shared index and the run names tie the stages together, so neither
// the images nor the names may change between them.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// The defaults describe a run of our engine alone with one worker. A limit of 0 means no limit,
// and an empty only, jsonFile or settings means the option was not given.
struct Options {
    fs::path folder;
    int workers = 1;
    int limit = 0;
    std::string only;
    std::string jsonFile;
    bool compareCli = false;
    bool paired = false;
    bool cliOnly = false;
    bool perImage = false;
    std::string tesseract = "tesseract";
    std::string settings;
    float minConfidence = 0.5f;
};

constexpr const char* kUsage =
    "usage: ocr_bench [--workers N] [--limit K] [--only PREFIX] [--json FILE] [--compare-cli] [--paired]\n"
    "                 [--cli-only] [--per-image] [--tesseract PATH] DIR\n"
    "  --workers N     recognitions in parallel, one thread each (default 1)\n"
    "  --limit K       only the first K images by name\n"
    "  --only PREFIX   only images whose name starts with PREFIX (a category: \"dark-\")\n"
    "  --json FILE     per-image JSON lines to FILE instead of stdout (the report then goes to stdout)\n"
    "  --compare-cli   also run `tesseract IMG stdout` on every image\n"
    "  --paired        with --compare-cli: both engines read each image one right after the other\n"
    "  --cli-only      run only the tesseract command\n"
    "  --per-image     recall, time and missed words of every image\n"
    "  --tesseract P   the tesseract command (default: tesseract from PATH)\n"
    "  --settings L    our recognizer's settings as key=value,... (see bench/RecognizerSettings.h)\n"
    "  --min-confidence C  the confidence a line needs to count for ours (default 0.5)\n";

// Being noreturn, it lets callers treat a bad argument as the end of the path: the value lambda in
// parse reads the next argument right after its check without an else. Exit status 2 tells bad
// usage from the status 1 of a run that could not go on.
[[noreturn]] void usage(const std::string& message) {
    std::fprintf(stderr, "ocr_bench: %s\n%s", message.c_str(), kUsage);
    std::exit(2);
}

// Walks the arguments once, letting options that take a value consume the following argument too.
// Checks that involve several options wait until the loop is over, so the order of arguments on
// the command line does not matter.
Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage("missing value for " + arg);
            // Moves the loop's own index, so the value is not looked at again as an option or a
            // folder. Each branch may therefore call this only once.
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        try {
            if (arg == "--workers") options.workers = std::stoi(value());
            else if (arg == "--limit") options.limit = std::stoi(value());
            else if (arg == "--only") options.only = value();
            else if (arg == "--json") options.jsonFile = value();
            else if (arg == "--compare-cli") options.compareCli = true;
            else if (arg == "--paired") options.paired = true;
            else if (arg == "--cli-only") options.cliOnly = options.compareCli = true;
            else if (arg == "--per-image") options.perImage = true;
            else if (arg == "--tesseract") options.tesseract = value();
            else if (arg == "--settings") options.settings = value();
            else if (arg == "--min-confidence") options.minConfidence = std::stof(value());
            else if (!arg.empty() && arg[0] == '-') usage("unknown option " + arg);
            else if (options.folder.empty()) options.folder = arg;
            else usage("more than one folder given");
        } catch (const std::logic_error&) {
            usage("bad value for " + arg);
        }
    }
    if (options.folder.empty()) usage("no folder given");
    if (options.workers < 1) usage("--workers must be at least 1");
    if (options.limit < 0) usage("--limit must not be negative");
    if (options.paired && (!options.compareCli || options.cliOnly)) usage("--paired needs --compare-cli and our engine");
    return options;
}

// ---- words and recall ------------------------------------------------------------------

using WordCounts = std::map<std::string, int>;

// Adds the words of one text to counts. "It's 5pm" adds "it" and "5pm", as the lone "s" is too
// short; "café" adds "caf", because the bytes of a non-ASCII letter end the word.
void countWords(const std::string& text, WordCounts& counts) {
    std::string word;
    const auto flush = [&] {
        if (word.size() >= 2) ++counts[word];
        word.clear();
    };
    // The unsigned type matters: passing a negative char to std::isalnum or std::tolower is
    // undefined behaviour.
    for (unsigned char c : text) {
        if (c < 0x80 && std::isalnum(c)) {
            word += static_cast<char>(std::tolower(c));
        } else {
            flush();
        }
    }
    // A word that reaches the end of the text has no separator after it, so it is counted here.
    flush();
}

// Each line is counted on its own, so a word at the end of one line never joins the start of the
// next.
WordCounts countWords(const std::vector<std::string>& lines) {
    WordCounts counts;
    for (const auto& line : lines) countWords(line, counts);
    return counts;
}

// Holds the counts for one image, or in Figures the sums over many. The ratios are computed from
// the sums, so an image with many words weighs more than one with few.
struct Recall {
    long found = 0;
    long total = 0;
    long outputFound = 0;  // output words that are in the truth
    long outputTotal = 0;
    std::vector<std::string> missed;  // truth words not found, once per missing occurrence

    // Without truth words this gives 0, which would look like a total miss, so the summary goes
    // through recallText, which prints "n/a" in that case.
    double value() const { return total > 0 ? static_cast<double>(found) / static_cast<double>(total) : 0.0; }
    double precision() const {
        return outputTotal > 0 ? static_cast<double>(outputFound) / static_cast<double>(outputTotal) : 1.0;
    }
};

// With truth {the: 3, cat: 1} and output {the: 2, dog: 1}, found is 2 of 4 (recall 0.5), missed
// holds "cat" and "the", and 2 of the 3 output words are in the truth (precision 0.667).
Recall recallOf(const WordCounts& truth, const WordCounts& output) {
    Recall recall;
    for (const auto& [word, expected] : truth) {
        const auto it = output.find(word);
        // Capped at the expected count, so repeating a word in the output cannot push recall above
        // 1. The loop over the output caps the same way for precision.
        const int got = it == output.end() ? 0 : std::min(expected, it->second);
        recall.found += got;
        recall.total += expected;
        for (int k = got; k < expected; ++k) recall.missed.push_back(word);
    }
    for (const auto& [word, count] : output) {
        const auto it = truth.find(word);
        recall.outputFound += it == truth.end() ? 0 : std::min(count, it->second);
        recall.outputTotal += count;
    }
    return recall;
}

// ---- images ----------------------------------------------------------------------------

struct Image {
    fs::path path;
    std::string name;      // file name
    std::string category;  // file name up to its first '-'
    std::optional<WordCounts> truth;
};

bool isImage(const fs::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".tif" || ext == ".tiff" || ext == ".bmp";
}

// Collects the images in name order with their truth already counted, so no truth file is read
// while the engines are being timed. Exits when the folder cannot be opened.
std::vector<Image> findImages(const Options& options) {
    std::vector<Image> images;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(options.folder, error)) {
        if (!entry.is_regular_file() || !isImage(entry.path())) continue;
        const std::string name = entry.path().filename().string();
        // Searching backwards from position 0 can match only at the start of the name, which makes
        // this a prefix test.
        if (!options.only.empty() && name.rfind(options.only, 0) != 0) continue;
        Image image;
        image.path = entry.path();
        image.name = name;
        // "dark-01.png" belongs to "dark". Without a dash, find returns npos and the whole file
        // name, extension included, becomes a category of its own.
        image.category = name.substr(0, name.find('-'));
        fs::path truthPath = entry.path();
        // Replaces only the last extension: "dark-01.png" looks for "dark-01.truth.txt".
        truthPath.replace_extension(".truth.txt");
        if (std::ifstream in(truthPath); in) {
            std::vector<std::string> lines;
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            image.truth = countWords(lines);
        }
        images.push_back(std::move(image));
    }
    if (error) {
        std::fprintf(stderr, "ocr_bench: cannot read %s: %s\n", options.folder.c_str(), error.message().c_str());
        std::exit(1);
    }
    // Directory iteration has no defined order, so sorting must come before the limit is applied;
    // otherwise --limit could pick different images from run to run.
    std::sort(images.begin(), images.end(), [](const Image& a, const Image& b) { return a.name < b.name; });
    if (options.limit > 0 && images.size() > static_cast<std::size_t>(options.limit)) {
        images.resize(static_cast<std::size_t>(options.limit));
    }
    return images;
}

// ---- engines ---------------------------------------------------------------------------

struct Output {
    bool failed = false;
    std::vector<std::string> lines;
    std::vector<float> confidences;  // by line, when the engine reports them
    double seconds = 0;
    double cpuSeconds = 0;
};

// Counts only the calling thread, so a difference is meaningful only between two calls on the same
// thread, and work an engine hands to other threads is not in it.
double threadCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Recognises one file; called from several threads at once.
using Engine = std::function<Output(const fs::path&)>;

// The outputs have one slot per image at the image's index, whatever order the workers finish in.
struct EngineRun {
    std::string name;
    std::vector<Output> outputs;  // by image
    double wallSeconds = 0;
};

// Ties the init and destroy calls of the spawn actions to a scope, so each early return in
// CliEngine releases them. Copying is disabled because two owners would destroy the same actions
// twice.
class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// The `tesseract` command with its default settings, started without a shell, limited to the
// one OpenMP thread each of our engines runs on, whatever the benchmark's own environment says.
constexpr const char* kCliThreadLimit = "1";

// Starts one child process per image and collects its standard output. The call operator is const
// and works on local copies, so several workers can use the same object at once.
class CliEngine {
public:
    explicit CliEngine(std::string command) : command_(std::move(command)) {
        for (char** entry = environ; *entry != nullptr; ++entry) {
            // Drops an inherited entry (17 is the length of "OMP_THREAD_LIMIT=") before adding our
            // own, as two entries with the same name would leave it to the child which one counts.
            if (std::strncmp(*entry, "OMP_THREAD_LIMIT=", 17) != 0) environment_.emplace_back(*entry);
        }
        environment_.emplace_back(std::string("OMP_THREAD_LIMIT=") + kCliThreadLimit);
    }

    Output operator()(const fs::path& image) const {
        Output output;
        // Assumed until the child has exited with status 0, so the early returns for a failed pipe
        // or spawn already report a failure.
        output.failed = true;
        int fds[2];
        // Other workers spawn children at the same time. Without close-on-exec such a child could
        // inherit this write end and keep it open, and the read loop below would not see the end
        // of output until that child exits too.
        if (::pipe2(fds, O_CLOEXEC) != 0) return output;
        glimmora::files::FileDescriptor readEnd(fds[0]);
        glimmora::files::FileDescriptor writeEnd(fds[1]);

        SpawnActions actions;
        posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        // The duplicate on standard output does not carry the close-on-exec flag, so it survives
        // in the child while both original pipe ends are closed there.
        posix_spawn_file_actions_adddup2(actions.get(), writeEnd.get(), STDOUT_FILENO);
        posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);

        // The spawn call takes arrays of non-const char pointers, so the strings are copied into
        // locals that stay in place, unmodified, until the call returns.
        std::string imagePath = image.string();
        std::string command = command_;
        std::string target = "stdout";
        std::vector<char*> argv{command.data(), imagePath.data(), target.data(), nullptr};
        std::vector<std::string> environment = environment_;
        std::vector<char*> envp;
        for (auto& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);

        pid_t pid = 0;
        if (posix_spawnp(&pid, command.c_str(), actions.get(), nullptr, argv.data(), envp.data()) != 0) return output;
        // The parent has to give up its write end: a pipe reports end of file only when all write
        // ends are closed, so the loop below would otherwise never finish.
        writeEnd.reset();

        std::string text;
        char buffer[8192];
        // Reads to the end before waiting for the child. In the other order, a child whose output
        // fills the pipe would block on writing while this thread waits for it to exit.
        for (;;) {
            const ssize_t n = ::read(readEnd.get(), buffer, sizeof buffer);
            if (n > 0) {
                text.append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                break;
            }
        }
        int status = 0;
        rusage usage{};
        // Reaps the child and gets the resource usage of that process alone, which keeps the CPU
        // times of parallel workers apart. An interrupted call is repeated.
        while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
        }
        output.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
        output.failed = !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            // Drops lines made only of blanks or a form feed, so the lines in the JSON output all
            // hold some text. Recall is not affected, since such lines contain no words.
            if (line.find_first_not_of(" \t\f\r") != std::string::npos) output.lines.push_back(line);
        }
        return output;
    }

private:
    std::string command_;
    std::vector<std::string> environment_;
};

struct NamedEngine {
    std::string name;
    Engine engine;
};

// One recognition on the calling thread, timed.
Output timedRecognition(const Engine& engine, const fs::path& file) {
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = threadCpuSeconds();
    Output output = engine(file);
    output.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // A child process's CPU time comes with its output; ours is this thread's.
    if (output.cpuSeconds == 0) output.cpuSeconds = threadCpuSeconds() - cpu0;
    return output;
}

// Every engine over every image. Together, each worker takes an image and has every engine
// read it, the first one changing from image to image; otherwise the engines take turns, each
// over the whole set. One run per engine, in the order given.
std::vector<EngineRun> runEngines(const std::vector<NamedEngine>& engines, const std::vector<Image>& images,
                                  int workers, bool together) {
    // All slots are created before any thread starts. Each worker then assigns only to the slot of
    // the image it took, so the vectors never grow during a pass and need no lock.
    std::vector<EngineRun> runs(engines.size());
    for (std::size_t e = 0; e < engines.size(); ++e) {
        runs[e].name = engines[e].name;
        runs[e].outputs.resize(images.size());
    }
    const bool showProgress = ::isatty(STDERR_FILENO) == 1;
    // Runs the engines listed in which over all images with one pool of workers, and is the only
    // place that sets wallSeconds.
    const auto pass = [&](const std::vector<std::size_t>& which, const std::string& label) {
        std::atomic<std::size_t> next{0};
        std::atomic<std::size_t> done{0};
        const auto started = std::chrono::steady_clock::now();
        {
            // The inner scope is what ends the pass: the jthreads join when the vector is
            // destroyed, so the time taken after it covers the last image, and the counters
            // outside outlive the threads using them.
            std::vector<std::jthread> threads;
            for (int w = 0; w < workers; ++w) {
                threads.emplace_back([&] {
                    // The atomic increment hands each index to exactly one worker. Slow images do
                    // not hold up the others, because a worker takes a new image only when it is
                    // done with its last.
                    for (std::size_t i = next++; i < images.size(); i = next++) {
                        for (std::size_t k = 0; k < which.size(); ++k) {
                            // Rotates the starting engine by image index: with two engines, image
                            // 0 is read by engine 0 then 1, and image 1 by engine 1 then 0, so a
                            // warm file cache does not favour the same engine each time.
                            const std::size_t e = which[(i + k) % which.size()];
                            runs[e].outputs[i] = timedRecognition(engines[e].engine, images[i].path);
                        }
                        // Uses the value returned by the increment, so each worker sees a
                        // different count and the final one is printed once.
                        const std::size_t count = ++done;
                        if (showProgress && (count % 5 == 0 || count == images.size())) {
                            std::fprintf(stderr, "\r%s: %zu/%zu", label.c_str(), count, images.size());
                        }
                    }
                });
            }
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::fprintf(stderr, "%s%s: %zu images in %.1f s with %d worker%s\n", showProgress ? "\r" : "", label.c_str(),
                     images.size(), seconds, workers, workers == 1 ? "" : "s");
        for (const std::size_t e : which) {
            if (which.size() == 1) {
                runs[e].wallSeconds = seconds;
            } else {
                // Sharing the workers, an engine's own share of the time is what it kept them busy.
                double busy = 0;
                for (const Output& output : runs[e].outputs) busy += output.seconds;
                // With 4 workers and outputs that add up to 40 s for this engine, its share is 10
                // s. That is comparable to the elapsed time of a pass the engine has to itself.
                runs[e].wallSeconds = busy / workers;
            }
        }
    };
    // With a single engine there is nothing to alternate, so it takes the other branch and keeps
    // the elapsed time.
    if (together && engines.size() > 1) {
        std::vector<std::size_t> all(engines.size());
        std::string label;
        for (std::size_t e = 0; e < engines.size(); ++e) {
            all[e] = e;
            label += (e == 0 ? "" : "+") + engines[e].name;
        }
        pass(all, label);
    } else {
        for (std::size_t e = 0; e < engines.size(); ++e) pass({e}, engines[e].name);
    }
    return runs;
}

// ---- reporting -------------------------------------------------------------------------

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// Takes its argument by value so that sorting leaves the caller's list alone. {9, 1, 4, 2} gives
// (2 + 4) / 2 = 3, and an empty list gives 0.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Totals of one engine for one category. The times are kept one by one because a median cannot be
// built from sums; the missed words are not carried over from the single images.
struct Figures {
    Recall recall;
    std::vector<double> seconds;
    std::vector<double> cpuSeconds;
    int failed = 0;
};

std::string recallText(const Figures& figures) {
    if (figures.recall.total == 0) return "n/a";
    char text[16];
    std::snprintf(text, sizeof text, "%.3f", figures.recall.value());
    return text;
}

// Makes one pass over images and runs that writes the JSON lines and fills the figures, then
// prints the table from them. Each run must have an output for each image, at the same index.
void report(const Options& options, const std::vector<Image>& images, const std::vector<EngineRun>& runs, FILE* json,
            FILE* out) {
    // figures[engine][category], with "all" for the whole set
    std::vector<std::map<std::string, Figures>> figures(runs.size());
    std::vector<std::string> categories;
    for (const auto& image : images) {
        // Categories keep the order in which they first appear, which is name order because
        // findImages sorted the images.
        if (std::find(categories.begin(), categories.end(), image.category) == categories.end()) {
            categories.push_back(image.category);
        }
    }

    for (std::size_t i = 0; i < images.size(); ++i) {
        const Image& image = images[i];
        std::string perImageLine = image.name;
        std::vector<std::string> missedLines;
        for (std::size_t e = 0; e < runs.size(); ++e) {
            const Output& output = runs[e].outputs[i];
            std::optional<Recall> recall;
            if (image.truth) recall = recallOf(*image.truth, countWords(output.lines));
            // Each result is entered twice, under its own category and under "all", so the bottom
            // row is pooled from all images and is not an average of the category rows.
            for (const std::string& key : {image.category, std::string("all")}) {
                Figures& f = figures[e][key];
                f.seconds.push_back(output.seconds);
                f.cpuSeconds.push_back(output.cpuSeconds);
                f.failed += output.failed ? 1 : 0;
                if (recall) {
                    f.recall.found += recall->found;
                    f.recall.total += recall->total;
                    f.recall.outputFound += recall->outputFound;
                    f.recall.outputTotal += recall->outputTotal;
                }
            }

            std::string lines;
            for (const auto& line : output.lines) lines += (lines.empty() ? "" : ",") + jsonString(line);
            std::fprintf(json, "{\"file\":%s,\"engine\":%s,\"seconds\":%.3f,\"cpu\":%.3f,\"failed\":%s",
                         jsonString(image.name).c_str(), jsonString(runs[e].name).c_str(), output.seconds,
                         output.cpuSeconds, output.failed ? "true" : "false");
            if (recall) std::fprintf(json, ",\"recall\":%.4f", recall->value());
            std::fprintf(json, ",\"lines\":[%s]", lines.c_str());
            // Written only when there is one confidence per line, so a reader can pair the two
            // lists by position. The command engine reports none and the field is left out.
            if (!output.confidences.empty() && output.confidences.size() == output.lines.size()) {
                std::string confidences;
                for (const float c : output.confidences) confidences += (confidences.empty() ? "" : ",") + std::to_string(c);
                std::fprintf(json, ",\"confidences\":[%s]", confidences.c_str());
            }
            std::fprintf(json, "}\n");

            char cell[96];
            if (recall) {
                std::snprintf(cell, sizeof cell, "  %s %.3f (%ld/%ld) %.2fs%s", runs[e].name.c_str(), recall->value(),
                              recall->found, recall->total, output.seconds, output.failed ? " FAILED" : "");
                std::string missed;
                for (const auto& word : recall->missed) missed += " " + word;
                if (!missed.empty()) missedLines.push_back("    missed by " + runs[e].name + ":" + missed);
            } else {
                std::snprintf(cell, sizeof cell, "  %s %.2fs%s", runs[e].name.c_str(), output.seconds,
                              output.failed ? " FAILED" : "");
            }
            perImageLine += cell;
        }
        if (options.perImage) {
            std::fprintf(out, "%s\n", perImageLine.c_str());
            for (const auto& line : missedLines) std::fprintf(out, "%s\n", line.c_str());
        }
    }
    std::fflush(json);

    // Finds a run by name and returns null if that engine did not run or has no such category. The
    // cell helpers turn null into "-", so the table keeps its columns with --cli-only or without
    // --compare-cli.
    const auto engineFigures = [&](const std::string& name, const std::string& category) -> const Figures* {
        for (std::size_t e = 0; e < runs.size(); ++e) {
            if (runs[e].name == name) {
                const auto it = figures[e].find(category);
                return it == figures[e].end() ? nullptr : &it->second;
            }
        }
        return nullptr;
    };
    const auto recallCell = [&](const std::string& name, const std::string& category) {
        const Figures* f = engineFigures(name, category);
        return f ? recallText(*f) : std::string("-");
    };
    const auto number = [](double value, const char* format) {
        char text[16];
        std::snprintf(text, sizeof text, format, value);
        return std::string(text);
    };
    const auto precisionCell = [&](const std::string& name, const std::string& category) {
        const Figures* f = engineFigures(name, category);
        // Without truth words a precision would say nothing about the engine, so the cell shows a
        // dash.
        return f && f->recall.total > 0 ? number(f->recall.precision(), "%.3f") : std::string("-");
    };
    const auto medianCell = [&](const std::string& name, const std::string& category, bool cpu) {
        const Figures* f = engineFigures(name, category);
        return f ? number(median(cpu ? f->cpuSeconds : f->seconds), "%.2f") : std::string("-");
    };
    const auto ratioCell = [&](const std::string& category, bool cpu) {
        const Figures* ours = engineFigures("ours", category);
        const Figures* cli = engineFigures("cli", category);
        if (!ours || !cli) return std::string("-");
        const double theirs = median(cpu ? cli->cpuSeconds : cli->seconds);
        // Divides one median by the other instead of taking the median of per-image ratios: 0.60 s
        // against 1.20 s gives 0.50, and values below 1 mean ours took less time. A median of 0
        // for the command gives a dash.
        return theirs > 0 ? number(median(cpu ? ours->cpuSeconds : ours->seconds) / theirs, "%.2f") : std::string("-");
    };

    std::fprintf(out, "\n%-10s %6s | %6s %6s %6s | %6s %6s | %6s %6s %5s | %6s %6s %5s\n", "", "", "recall", "", "",
                 "prec", "", "wall s", "", "", "cpu s", "", "");
    std::fprintf(out, "%-10s %6s | %6s %6s %6s | %6s %6s | %6s %6s %5s | %6s %6s %5s\n", "category", "images", "ours",
                 "raw", "cli", "ours", "cli", "ours", "cli", "o/c", "ours", "cli", "o/c");
    // Added only now, after the figures are filled, so that the total becomes the last row.
    categories.push_back("all");
    for (const auto& category : categories) {
        std::size_t count = 0;
        for (const auto& image : images) count += (category == "all" || image.category == category) ? 1 : 0;
        std::fprintf(out, "%-10s %6zu | %6s %6s %6s | %6s %6s | %6s %6s %5s | %6s %6s %5s\n", category.c_str(), count,
                     recallCell("ours", category).c_str(), recallCell("raw", category).c_str(),
                     recallCell("cli", category).c_str(), precisionCell("ours", category).c_str(),
                     precisionCell("cli", category).c_str(), medianCell("ours", category, false).c_str(),
                     medianCell("cli", category, false).c_str(), ratioCell(category, false).c_str(),
                     medianCell("ours", category, true).c_str(), medianCell("cli", category, true).c_str(),
                     ratioCell(category, true).c_str());
    }
    std::fprintf(out, "(wall s / cpu s: medians per image; o/c: ours over cli)\n");
    std::fprintf(out, "\nthroughput with %d worker%s:", options.workers, options.workers == 1 ? "" : "s");
    for (std::size_t e = 0; e < runs.size(); ++e) {
        // "raw" comes from the same recognitions as "ours" and has the same times, so its
        // throughput would be a duplicate. The list of failures below skips it for the same
        // reason.
        if (runs[e].name == "raw") continue;
        // 120 images in 60 s give 2.00 images/s.
        const double rate = runs[e].wallSeconds > 0 ? static_cast<double>(images.size()) / runs[e].wallSeconds : 0;
        std::fprintf(out, "%s %s %.2f images/s (%.1f s)", e == 0 ? "" : ",", runs[e].name.c_str(), rate, runs[e].wallSeconds);
    }
    std::fprintf(out, "\n");
    for (std::size_t e = 0; e < runs.size(); ++e) {
        const Figures& all = figures[e]["all"];
        if (all.failed > 0 && runs[e].name != "raw") {
            std::fprintf(out, "%s: %d image%s failed\n", runs[e].name.c_str(), all.failed, all.failed == 1 ? "" : "s");
        }
    }
    std::fprintf(out, "order: %s\n",
                 options.paired ? "paired (the engines read each image one right after the other; throughput from each "
                                  "engine's own busy time)"
                                : "in turn (each engine over the whole folder)");
    // Read only to be printed, so a reader can tell whether the environment of this process set a
    // limit as well.
    const char* ompLimit = std::getenv("OMP_THREAD_LIMIT");
    std::fprintf(out, "threads applied: %d worker%s; ours one OpenMP thread per engine (omp_set_num_threads(1) and no "
                      "nested regions; OMP_THREAD_LIMIT of this process: %s); cli OMP_THREAD_LIMIT=%s in its environment\n",
                 options.workers, options.workers == 1 ? "" : "s", ompLimit ? ompLimit : "unset", kCliThreadLimit);
    std::fprintf(out, "ours: lines with confidence >= %.2f; settings: %s\n", options.minConfidence,
                 options.settings.empty() ? "defaults" : options.settings.c_str());
    double load[3] = {0, 0, 0};
    // getloadavg returns how many samples it obtained; the line is left out unless all three are
    // there.
    if (::getloadavg(load, 3) == 3) std::fprintf(out, "load average: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::fprintf(out, "recall: truth-word occurrences found / truth-word occurrences (multiset; words are lower-cased "
                      "letter/digit runs of 2+ characters)\n");
}

}  // namespace

// Our engine, when it runs, is added first. The split into "ours" and "raw" below relies on
// finding it at the front of the runs.
int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    const std::vector<Image> images = findImages(options);
    if (images.empty()) {
        std::fprintf(stderr, "ocr_bench: no images in %s\n", options.folder.c_str());
        return 1;
    }

    std::vector<NamedEngine> engines;
    if (!options.cliOnly) {
        const auto recognizer =
            glimmora::vision::makeTesseractRecognizer(glimmora::bench::parseRecognizerSettings(options.settings));
        // The recognizer is captured by value because the local ends with this block while the
        // engine is called later. All workers share the one recognizer.
        engines.push_back({"ours", [recognizer](const fs::path& file) {
                               const auto result = recognizer->recognize(file, {});
                               Output output;
                               output.failed = result.failed;
                               for (const auto& observation : result.observations) {
                                   // Takes the first candidate of each observation and skips
                                   // observations without one. Pushing text and confidence
                                   // together keeps the two lists equally long, which the filter
                                   // below needs when it indexes both.
                                   if (!observation.candidates.empty()) {
                                       output.lines.push_back(observation.candidates.front().text);
                                       output.confidences.push_back(observation.candidates.front().confidence);
                                   }
                               }
                               return output;
                           }});
    }
    // The engine's lambda refers to this object, so it has to live until runEngines has returned.
    const CliEngine cli(options.tesseract);
    if (options.compareCli || engines.empty()) {
        engines.push_back({"cli", [&cli](const fs::path& file) { return cli(file); }});
    }
    std::vector<EngineRun> runs = runEngines(engines, images, options.workers, options.paired);
    if (!options.cliOnly) {
        // What a search finds: the lines that pass the extractor's cut, as the indexer keeps them.
        EngineRun kept = runs.front();
        for (auto& output : kept.outputs) {
            std::vector<std::string> lines;
            std::vector<float> confidences;
            for (std::size_t l = 0; l < output.lines.size(); ++l) {
                // The limit itself passes: with the default of 0.5, a line at exactly 0.5 is kept.
                if (output.confidences[l] >= options.minConfidence) {
                    lines.push_back(output.lines[l]);
                    confidences.push_back(output.confidences[l]);
                }
            }
            output.lines = std::move(lines);
            output.confidences = std::move(confidences);
        }
        // The rename has to come before the insertion, while the unfiltered run is still at the
        // front. The final order is "ours", "raw", then "cli" if it ran.
        runs.front().name = "raw";
        runs.insert(runs.begin(), std::move(kept));
    }

    // The deleter closes the file when main returns and is not called while the pointer is null,
    // so stdout is never closed through it.
    std::unique_ptr<FILE, int (*)(FILE*)> jsonFile(nullptr, &std::fclose);
    FILE* json = stdout;
    FILE* out = stderr;
    if (!options.jsonFile.empty()) {
        jsonFile.reset(std::fopen(options.jsonFile.c_str(), "w"));
        if (!jsonFile) {
            std::fprintf(stderr, "ocr_bench: cannot write %s\n", options.jsonFile.c_str());
            return 1;
        }
        json = jsonFile.get();
        // With the JSON going to a file, stdout is free for the report; otherwise the report stays
        // on stderr.
        out = stdout;
    }
    report(options, images, runs, json, out);
    return 0;
}
