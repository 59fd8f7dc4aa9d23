// Glimmora's entry: one instance per session, the main queue on the Qt event loop, and the
// launch sequence from inside the running loop.
#include <QTimer>
#include <QVariantMap>

#include <cstdio>
#include <memory>
#include <optional>

#include "library/GlimmoraDataSourceHelper.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/memory/FreedMemory.h"
#include "platform/instance/SingleInstance.h"
#include "platform/dock/QtDockPolicy.h"
#include "platform/panels/QtFolderPanel.h"
#include "platform/qt/QtMainQueueExecutor.h"
#include "platform/qt/QuitOnTermination.h"
#include "platform/dock/X11Activation.h"
#include "platform/thumbnails/QtThumbnailGenerator.h"
#include "preferences/ftue/FTUEController.h"
#include "preferences/PreferencesWindowController.h"
#include "shell/app/AppDelegate.h"
#include "shell/app/GlimmoraApplication.h"
#include "shell/app/MainWindowController.h"
#include "shell/menubar/MenubarManagerWrapper.h"

namespace {

using namespace glimmora;

// The launch's startup id, or one made now with the X server's current time: a launch from
// a terminal has none, and without a time the window manager would not let the running
// instance take the focus.
QVariantMap withStartupTime(QVariantMap launch) {
    const QString key = QStringLiteral("desktop-startup-id");
    if (dock::startupIdTime(launch.value(key).toString())) return launch;
    if (const auto time = dock::currentX11ServerTime()) {
        launch.insert(key, QStringLiteral("glimmora-%1_TIME%2").arg(QCoreApplication::applicationPid()).arg(*time));
    }
    return launch;
}

// Whether this launch ends here: the running instance came forward (0), or it holds the
// name and does not answer (1: a second primary would grab the shortcut twice and write
// the same files).
std::optional<int> handOverToRunningInstance(const QVariantMap& launch) {
    switch (instance::SingleInstance::askRunningInstance(launch)) {
    case instance::ActivationResult::activated:
        return 0;
    case instance::ActivationResult::noAnswer:
        std::fprintf(stderr, "Glimmora is already running but does not answer; not starting a second one.\n");
        return 1;
    case instance::ActivationResult::noInstance:
        break;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    // Before any thread starts, so the indexer's workers share a few heaps.
    memory::limitHeapArenas(memory::applicationHeapArenas);
    // Qt takes the startup id and activation token out of the environment.
    const QVariantMap launchData = instance::SingleInstance::launchPlatformData();
    GlimmoraApplication app(argc, argv);
    const QVariantMap launch = withStartupTime(launchData);
    if (const auto end = handOverToRunningInstance(launch)) return *end;

    qt::QtMainQueueExecutor executor;
    dispatch::MainQueue::setExecutor(&executor);
    auto dockPolicy = std::make_shared<dock::QtDockPolicy>();
    panels::setDefaultFolderPanelFactory(panels::QtFolderPanel::factory());

    int result = 0;
    {
        AppDelegate::Services services;
        services.makeDataSourceHelper = [dockPolicy] {
            GlimmoraDataSource::Collaborators collaborators;
            collaborators.dockPolicy = dockPolicy;
            collaborators.thumbnailGenerator = std::make_shared<thumbnails::QtThumbnailGenerator>();
            return std::make_unique<GlimmoraDataSourceHelper>(std::move(collaborators));
        };
        services.makeSearchWindow = [](GlimmoraDataSourceHelper& helper) {
            return std::make_unique<MainWindowController>(helper);
        };
        services.activateApplication = [dockPolicy] { dockPolicy->activate(); };
        // The walkthrough's shortcut page pauses the delegate's global shortcut while it
        // records; the delegate exists by the time a walkthrough is made.
        AppDelegate* running = nullptr;
        auto walkthroughOptions = [&running] {
            ftue::FTUEController::Options options;
            if (running) options.binder = running->shortcutBinder();
            return options;
        };
        services.showWalkthroughIfNecessary = [walkthroughOptions](GlimmoraDataSourceHelper& helper,
                                                                   std::function<void()> didFinish) {
            auto controller = ftue::FTUEController::showIfNecessary(helper, walkthroughOptions());
            if (controller) controller->setDelegate(std::move(didFinish));
            return std::unique_ptr<AppWindow>(std::move(controller));
        };
        services.makeWalkthrough = [walkthroughOptions](GlimmoraDataSourceHelper& helper) {
            return std::unique_ptr<AppWindow>(std::make_unique<ftue::FTUEController>(helper, walkthroughOptions()));
        };
        // The tray calls back into the delegate that owns it.
        MenubarManagerWrapper* tray = nullptr;
        services.makeStatusItem = [&running, &tray](GlimmoraDataSourceHelper& helper) {
            MenubarManagerWrapper::Options options;
            options.showPopup = [&running] {
                if (running) running->showPopup();
            };
            // A right click on the icon opens the search window's settings menu.
            options.openMenu = [&running](QPoint at) {
                if (running && running->mainWindowController()) running->mainWindowController()->showSettingsMenuAt(at);
            };
            auto wrapper = std::make_unique<MenubarManagerWrapper>(helper, std::move(options));
            tray = wrapper.get();
            return wrapper;
        };
        services.statusItemWindowFrame = [&tray]() -> std::optional<QRect> {
            return tray ? tray->frame() : std::nullopt;
        };
        // The preferences' shortcut recorder pauses the same binder while it records.
        services.makePreferencesWindow = [&running](GlimmoraDataSourceHelper& helper) {
            PreferencesWindowController::Options options;
            if (running) options.binder = running->shortcutBinder();
            return std::unique_ptr<AppWindow>(std::make_unique<PreferencesWindowController>(helper, std::move(options)));
        };
        AppDelegate delegate(std::move(services));
        running = &delegate;

        instance::SingleInstance single([&delegate, dockPolicy](const QVariantMap& data) {
            const QString startupId = data.value(QStringLiteral("desktop-startup-id")).toString();
            if (const auto time = dock::startupIdTime(startupId)) dockPolicy->setNextActivationTime(*time);
            delegate.applicationShouldHandleReopen();
        });
        if (!single.isPrimary()) {
            // Another launch registered between our first ask and now.
            const auto end = handOverToRunningInstance(launch);
            dispatch::MainQueue::setExecutor(nullptr);
            if (end) return *end;
            std::fprintf(stderr, "Glimmora could not register as the running instance; not starting.\n");
            return 1;
        }
        qt::QuitOnTermination quitOnTermination;
        QObject::connect(&app, &QCoreApplication::aboutToQuit, [&delegate] { delegate.applicationWillTerminate(); });
        QTimer::singleShot(0, &app, [&delegate] { delegate.applicationDidFinishLaunching(); });
        result = app.exec();
    }
    panels::setDefaultFolderPanelFactory(nullptr);
    dispatch::MainQueue::setExecutor(nullptr);
    return result;
}
