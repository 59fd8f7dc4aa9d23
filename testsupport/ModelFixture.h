#pragma once
// A real model over an in-memory defaults store and folders in a temporary directory, with
// a recognizer that "reads" each image's file name, for the tests of the model and of what
// shows it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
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
#include "platform/screencapture/FakeScreenshotToolFolder.h"
#include "platform/screencapture/ScreenshotToolSettings.h"
#include "testsupport/FakeLemmaTaggers.h"
#include "platform/vision/TesseractRecognizer.h"
#include "testsupport/FileNameRecognizer.h"
#include "testsupport/ScopedDefault.h"
#include "testsupport/TestSupport.h"

namespace glimmora::testsupport {

class ModelFixture : public ::testing::Test {
protected:
    void TearDown() override {
        model.reset();
        helper.reset();
    }

    GlimmoraDataSource::Collaborators collaborators() {
        using namespace std::chrono_literals;
        GlimmoraDataSource::Collaborators c;
        c.defaults = store;
        c.screenshotToolSettings = toolSettings;
        c.screenshotToolFolder = toolFolder;
        c.folderPanels = [this] {
            auto panel = std::make_shared<panels::FakeFolderPanel>();
            panelsMade.push_back(panel);
            return panel;
        };
        DirectoryDataSource::Options options;
        options.indexer.processorCount = indexingWorkers;
        options.indexer.detector = nullptr;
        options.indexer.makeTagger = [] { return std::make_unique<text::NoLemmaTagger>(); };
        options.debounce = 20ms;
        c.directoryOptions = options;
        return c;
    }

    // The model over the test's store, as a fresh launch of the application makes it: the
    // one of an earlier launch is gone first.
    GlimmoraDataSourceHelper& launch() {
        model.reset();
        helper.reset();
        helper = std::make_unique<GlimmoraDataSourceHelper>(collaborators());
        model = helper->sharedDataSource();
        return *helper;
    }

    std::filesystem::path makeFolder(const std::string& name, const std::vector<std::string>& images = {}) {
        const std::filesystem::path folder = dir.path() / name;
        std::filesystem::create_directories(folder);
        for (const auto& image : images) std::ofstream(folder / image) << image;
        return folder;
    }
    // Adds and selects the folder.
    void select(const std::filesystem::path& folder) {
        auto directory = model->addDirectory(folder.string());
        ASSERT_TRUE(directory);
        model->selectDirectory(directory);
    }
    bool waitUntil(const std::function<bool()>& predicate) {
        using namespace std::chrono_literals;
        return mainLoop.runUntil(predicate, 20s);
    }

    dispatch::ManualMainLoop mainLoop;
    TempDir dir;
    std::shared_ptr<defaults::UserDefaults> store = defaults::UserDefaults::inMemory();
    std::shared_ptr<screencapture::ScreenshotToolSettings> toolSettings =
        screencapture::StoredScreenshotToolSettings::inMemory();
    // No desktop screenshot tool unless a test gives it a setting.
    std::shared_ptr<screencapture::FakeScreenshotToolFolder> toolFolder = [] {
        auto folder = std::make_shared<screencapture::FakeScreenshotToolFolder>();
        folder->hasSetting = false;
        return folder;
    }();
    std::shared_ptr<reporting::FakeUsageReporter> reporter = std::make_shared<reporting::FakeUsageReporter>();
    // Indexing threads of each folder's indexer.
    int indexingWorkers = 1;

    ScopedDefault<&vision::setDefaultRecognizer> defaultRecognizer{std::make_shared<FileNameRecognizer>()};
    ScopedDefault<&ImageWordsCache::setShared> noWordsCache{nullptr};
    ScopedDefault<&reporting::Reporting::setShared> sharedReporter{reporter};
    ScopedDefault<&screencapture::ScreenshotToolSettings::setShared> sharedToolSettings{toolSettings};
    ScopedDefault<&screencapture::ScreenshotToolFolder::setShared> sharedToolFolder{toolFolder};
    ScopedDefault<&defaults::UserDefaults::setStandard> standardDefaults{store};

    // The folder panels the model asked for, in order.
    std::vector<std::shared_ptr<panels::FakeFolderPanel>> panelsMade;
    std::unique_ptr<GlimmoraDataSourceHelper> helper;
    std::shared_ptr<GlimmoraDataSource> model;
};

}  // namespace glimmora::testsupport
