#pragma once
// A real model over an in-memory defaults store and folders in a temporary directory, with
// a recognizer that "reads" each image's file name, for the shell's tests.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "GlimmoraCore/ImageWordsCache.h"
#include "library/GlimmoraDataSource.h"
#include "library/GlimmoraDataSourceHelper.h"
#include "library/PreferencesDataSource.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/panels/FakeFolderPanel.h"
#include "platform/reporting/FakeUsageReporter.h"
#include "platform/screencapture/ScreenshotToolSettings.h"
#include "platform/text/FakeLemmaTaggers.h"
#include "platform/vision/TesseractRecognizer.h"
#include "testsupport/FileNameRecognizer.h"
#include "testsupport/TestSupport.h"

namespace glimmora::testing {

class ModelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        vision::setDefaultRecognizer(std::make_shared<testsupport::FileNameRecognizer>());
        ImageWordsCache::setShared(nullptr);
        reporting::Reporting::setShared(reporter);
        screencapture::ScreenshotToolSettings::setShared(toolSettings);
        defaults::UserDefaults::setStandard(store);
    }
    void TearDown() override {
        helper.reset();
        defaults::UserDefaults::setStandard(nullptr);
        screencapture::ScreenshotToolSettings::setShared(nullptr);
        vision::setDefaultRecognizer(nullptr);
        reporting::Reporting::setShared(nullptr);
    }

    GlimmoraDataSource::Collaborators collaborators() {
        using namespace std::chrono_literals;
        GlimmoraDataSource::Collaborators c;
        c.defaults = store;
        c.screenshotToolSettings = toolSettings;
        c.folderPanels = [] { return std::make_shared<panels::FakeFolderPanel>(); };
        DirectoryDataSource::Options options;
        options.indexer.processorCount = 1;
        options.indexer.detector = nullptr;
        options.indexer.makeTagger = [] { return std::make_unique<text::NoLemmaTagger>(); };
        options.debounce = 20ms;
        c.directoryOptions = options;
        return c;
    }

    GlimmoraDataSourceHelper& launch() {
        helper = std::make_unique<GlimmoraDataSourceHelper>(collaborators());
        return *helper;
    }
    GlimmoraDataSource& model() { return helper->dataSource(); }

    std::filesystem::path makeFolder(const std::string& name, const std::vector<std::string>& images = {}) {
        const std::filesystem::path folder = dir.path() / name;
        std::filesystem::create_directories(folder);
        for (const auto& image : images) std::ofstream(folder / image) << image;
        return folder;
    }
    // Adds and selects the folder.
    void select(const std::filesystem::path& folder) {
        auto directory = model().addDirectory(folder.string());
        ASSERT_TRUE(directory);
        model().selectDirectory(directory);
    }
    bool waitUntil(const std::function<bool()>& predicate) {
        using namespace std::chrono_literals;
        return mainLoop.runUntil(predicate, 20s);
    }

    dispatch::ManualMainLoop mainLoop;
    testsupport::TempDir dir;
    std::shared_ptr<defaults::UserDefaults> store = defaults::UserDefaults::inMemory();
    std::shared_ptr<screencapture::ScreenshotToolSettings> toolSettings =
        screencapture::StoredScreenshotToolSettings::inMemory();
    std::shared_ptr<reporting::FakeUsageReporter> reporter = std::make_shared<reporting::FakeUsageReporter>();
    std::unique_ptr<GlimmoraDataSourceHelper> helper;
};

}  // namespace glimmora::testing
