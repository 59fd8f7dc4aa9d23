/*
 * Measures the time the date detector needs for a single line, separately for lines without
 * digits, lines with numbers and lines with dates. Each benchmark passes its own fixed list to the
 * shared run function, which cycles through it. The detector and the lists are function-local
 * statics that are built before the timed loop starts, so their construction stays out of the
 * figures.
 */
#include "platform/text/DateDetector.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using glimmora::text::DateDetector;

std::shared_ptr<const DateDetector> detector() {
    static const auto instance = DateDetector::create("Europe/Berlin");
    return instance;
}

// Lines as text recognition returns them from everyday screenshots.
const std::vector<std::string>& linesWithoutDigits() {
    static const std::vector<std::string> lines{
        "File Edit View History Bookmarks Tools Help",
        "Reply to all recipients of this message",
        "The quick brown fox jumps over the lazy dog",
        "Settings \xE2\x80\xA2 Privacy and security",
    };
    return lines;
}

const std::vector<std::string>& linesWithNumbers() {
    static const std::vector<std::string> lines{
        "Total: 3 items, $12.99 each (incl. 19% VAT)",
        "Version 1.2.3 build 4567 on port 8080",
        "Page 12 of 40 \xE2\x80\x94 Chapter 3",
        "Call 555-1234 or press 0 for the operator",
    };
    return lines;
}

const std::vector<std::string>& linesWithDates() {
    static const std::vector<std::string> lines{
        "Meeting on 12 March 2020 at 14:30 in room 4",
        "Invoice date: 3/12/2020  Due: 4/11/2020",
        "Last modified 2020-03-12T14:30:05+01:00 by admin",
        "Thu Mar 12 2020 \xC2\xB7 Posted by Dana",
    };
    return lines;
}

void run(benchmark::State& state, const std::vector<std::string>& lines) {
    const auto d = detector();
    std::size_t i = 0;
    for (auto _ : state) {
        // Without this the compiler could drop a call whose result nobody reads.
        benchmark::DoNotOptimize(d->matches(lines[i]));
        // The index wraps, 0, 1, 2, 3, 0 for four lines, so the reported time is an average over
        // the list.
        i = (i + 1) % lines.size();
    }
    // One iteration handles one line, so the items per second are lines per second.
    state.SetItemsProcessed(state.iterations());
}

void BM_LineWithoutDigits(benchmark::State& state) { run(state, linesWithoutDigits()); }
void BM_LineWithNumbers(benchmark::State& state) { run(state, linesWithNumbers()); }
void BM_LineWithDates(benchmark::State& state) { run(state, linesWithDates()); }

BENCHMARK(BM_LineWithoutDigits);
BENCHMARK(BM_LineWithNumbers);
BENCHMARK(BM_LineWithDates);

}  // namespace
