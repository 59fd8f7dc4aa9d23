// Glimmora's entry: one instance per session, the main queue on the Qt event loop, and the
// launch sequence from inside the running loop.
#include <QTimer>

#include <memory>

#include "library/GlimmoraDataSourceHelper.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/instance/SingleInstance.h"
#include "platform/dock/QtDockPolicy.h"
#include "platform/qt/QtMainQueueExecutor.h"
#include "platform/qt/QuitOnTermination.h"
#include "platform/thumbnails/QtThumbnailGenerator.h"
#include "shell/app/AppDelegate.h"
#include "shell/app/GlimmoraApplication.h"
#include "shell/app/MainWindowController.h"

int main(int argc, char** argv) {
    using namespace glimmora;
    GlimmoraApplication app(argc, argv);
    if (instance::SingleInstance::activateRunningInstance()) return 0;

    qt::QtMainQueueExecutor executor;
    dispatch::MainQueue::setExecutor(&executor);
    auto dockPolicy = std::make_shared<dock::QtDockPolicy>();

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
        AppDelegate delegate(std::move(services));

        instance::SingleInstance single([&delegate] { delegate.applicationShouldHandleReopen(); });
        if (!single.isPrimary() && instance::SingleInstance::activateRunningInstance()) {
            dispatch::MainQueue::setExecutor(nullptr);
            return 0;
        }
        qt::QuitOnTermination quitOnTermination;
        QObject::connect(&app, &QCoreApplication::aboutToQuit, [&delegate] { delegate.applicationWillTerminate(); });
        QTimer::singleShot(0, &app, [&delegate] { delegate.applicationDidFinishLaunching(); });
        result = app.exec();
    }
    dispatch::MainQueue::setExecutor(nullptr);
    return result;
}
