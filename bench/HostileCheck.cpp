// The in-process half of bench/hostile-folder, which runs the real application:
//   seed    --config DIR --folder F       saves F as the one folder, walkthrough seen
//   settings-writer --config DIR --folder F
//                                         rewrites the settings for ever, as the application
//                                         does, so that a kill lands inside a write
//   verify  --config DIR --cache DIR --folder F [--expect FILE=WORD]...
//                                         both stored files decode, the saved folder is
//                                         intact, no temporary file is left, and every
//                                         expected word finds its file through the folder
//                                         pipeline (with the words cache alone: nothing is
//                                         recognised here)
// Prints one "key: value" line per finding; exits 0 when everything holds.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "GlimmoraCore/ImageWordsCache.h"
#include "library/Directory.h"
#include "library/DirectoryDataSource.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/files/WholeFile.h"
#include "platform/vision/TesseractRecognizer.h"

namespace fs = std::filesystem;
using namespace glimmora;

namespace {

// Options that were not given leave their path or list empty.
struct Arguments {
    fs::path config, cache, folder;
    std::vector<std::pair<std::string, std::string>> expected;  // file name, word
};

// The verify function spells out the same path to read the raw file, so the two have to stay in
// step.
std::shared_ptr<defaults::UserDefaults> settingsIn(const fs::path& config) {
    return defaults::UserDefaults::open(config / "glimmora" / "defaults.json");
}

// Stores a list of exactly one directory and selects it by index 0. The verify function reads the
// same key and accepts only a list of size one that holds this folder.
void saveFolder(defaults::UserDefaults& settings, const fs::path& folder) {
    const auto directory = Directory::make(folder.string());
    settings.setData("SavedDirectoriesDataKey", encodeDirectories({*directory}));
    settings.setInteger("SavedDirectoryIndexKey", 0);
    settings.setBool("shouldShowFTUE", false);
}

// The false argument switches parse exceptions off, so malformed, truncated or empty content comes
// back as a discarded value and yields false. A file that gives no bytes yields false too.
bool decodesAsJson(const fs::path& file) {
    const auto bytes = files::readWholeFile(file);
    return bytes && !nlohmann::json::parse(*bytes, nullptr, false).is_discarded();
}

std::vector<fs::path> temporaryFiles(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty range instead of an
    // exception, so it counts as having no leftovers.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        // The marker may stand anywhere in the name, so a name with a further suffix after .tmp is
        // found as well.
        if (entry.path().filename().string().find(".tmp") != std::string::npos) found.push_back(entry.path());
    }
    return found;
}

// Only the words cache answers: a file that was not recognised and stored is not found.
class NothingRecognized final : public vision::TextRecognizer {
public:
    vision::RecognitionResult recognize(const fs::path&, const vision::ProgressHandler&) override {
        return {true, {}};
    }
};

// The stored files are inspected before the folder pipeline starts, so the findings describe what
// the application left behind and not what this process does with it.
int verify(const Arguments& arguments) {
    bool good = true;
    // A failed finding only clears the overall flag, so one run reports on all the checks.
    const auto report = [&](const char* key, const std::string& value, bool ok) {
        std::printf("%s: %s\n", key, value.c_str());
        good = good && ok;
    };
    const fs::path settingsFile = arguments.config / "glimmora" / "defaults.json";
    const fs::path cacheFile = arguments.cache / "glimmora" / "imageTagCache";
    const bool settingsDecode = decodesAsJson(settingsFile);
    report("settings_decode", settingsDecode ? "yes" : "no", settingsDecode);
    // A missing cache file passes, since nothing may have been stored yet; a missing settings file
    // fails the check above.
    const bool cacheDecodes = !fs::exists(cacheFile) || decodesAsJson(cacheFile);
    report("cache_decodes", cacheDecodes ? "yes" : "no", cacheDecodes);

    const auto settings = settingsIn(arguments.config);
    const auto data = settings->dataForKey("SavedDirectoriesDataKey");
    const auto saved = data ? decodeDirectories(*data) : std::nullopt;
    const auto directory = Directory::make(arguments.folder.string());
    // The order of the conditions matters: each one makes the next access valid, down to the
    // optional base that is dereferenced last.
    const bool folderIntact = saved && saved->size() == 1 && (*saved)[0].base && *(*saved)[0].base == *directory;
    report("saved_folders_intact", folderIntact ? "yes" : "no", folderIntact);

    std::size_t leftovers = 0;
    for (const fs::path& folder : {arguments.config / "glimmora", arguments.cache / "glimmora"}) {
        for (const fs::path& file : temporaryFiles(folder)) {
            std::printf("temporary_file: %s\n", file.c_str());
            ++leftovers;
        }
    }
    report("temporary_files", std::to_string(leftovers), leftovers == 0);

    // The recogniser and the shared cache are both put in place before the source is created, so
    // that its indexing meets them from the start.
    vision::setDefaultRecognizer(std::make_shared<NothingRecognized>());
    dispatch::ManualMainLoop mainLoop;
    ImageWordsCache::setShared(std::make_shared<ImageWordsCache>(cacheFile));
    auto source = DirectoryDataSource::create(*directory, /*fastIndexing=*/true);
    bool listed = false;
    auto subscription = source->screenshots().sink([&](const DirectoryDataSource::ScreenshotList& list) {
        // An update without a list does not count as a listing, and once one has arrived the flag
        // stays set.
        listed = listed || list.has_value();
    });
    source->startWatching();
    mainLoop.runUntil([&] { return listed; }, std::chrono::minutes(1));
    // The finished flag is consulted only after the listing, so it is not read while the folder's
    // contents are still unknown.
    mainLoop.runUntil([&] { return source->indexer().isFinished().value(); }, std::chrono::minutes(5));

    std::size_t found = 0;
    // The main thread does nothing but wait in join, so the counter needs no lock, and the join
    // makes its final value visible.
    std::thread searching([&] {
        for (const auto& [file, word] : arguments.expected) {
            bool hit = false;
            for (const auto& screenshot : source->search(word)) {
                // Other files may hold the word too; it is enough that the expected one is among
                // the results.
                hit = hit || screenshot.fileName() == file;
            }
            if (hit) ++found;
            else std::printf("not_searchable: %s (%s)\n", file.c_str(), word.c_str());
        }
    });
    searching.join();
    report("searchable", std::to_string(found) + "/" + std::to_string(arguments.expected.size()),
           found == arguments.expected.size());
    // The source is stopped and released before the shared cache is taken away from under it.
    source->stop();
    source.reset();
    ImageWordsCache::setShared(nullptr);
    return good ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: hostile_check seed|settings-writer|verify [options]\n");
        return 2;
    }
    const std::string command = argv[1];
    Arguments arguments;
    // Options are read in pairs: a last flag without a value is ignored, and an unknown flag is
    // skipped together with its value.
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const std::string value = argv[i + 1];
        if (flag == "--config") arguments.config = value;
        else if (flag == "--cache") arguments.cache = value;
        else if (flag == "--folder") arguments.folder = value;
        else if (flag == "--expect" && value.find('=') != std::string::npos) {
            // The split is at the first equals sign, so "a.png=x=y" expects the word "x=y" in
            // a.png.
            arguments.expected.emplace_back(value.substr(0, value.find('=')), value.substr(value.find('=') + 1));
        }
    }
    if (command == "seed") {
        saveFolder(*settingsIn(arguments.config), arguments.folder);
        return 0;
    }
    if (command == "settings-writer") {
        const auto settings = settingsIn(arguments.config);
        // The loop has no exit, so the process runs until it is killed. The counter gives each
        // round a new value to store, although saveFolder repeats the same ones.
        for (std::int64_t round = 0;; ++round) {
            saveFolder(*settings, arguments.folder);
            settings->setInteger("hostileWriterRound", round);
        }
    }
    if (command == "verify") return verify(arguments);
    return 2;
}
