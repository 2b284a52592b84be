/*
 * Sets the process up in a fixed order, then runs the event loop. Early on, the launch offers its
 * request to an instance that is already running and, when that one takes it, exits with 0 before
 * loading fonts or windows. Otherwise it builds the model, the windows, the delegate and the tray
 * icon, and connects later launches, notification answers and quitting to them. Its own request
 * and forwarded ones both go through AppDelegate::handle.
 */
#include "app/AppMain.h"

#include "app/AppDelegate.h"
#include "app/Scenes.h"
#include "app/SingleInstance.h"
#include "app/TrayIcon.h"
#include "model/AppModel.h"
#include "model/AppServices.h"
#include "ports/AppIdentity.h"
#include "theme/Appearance.h"
#include "theme/BrandImages.h"
#include "theme/Fonts.h"
#include "theme/ResourceFolders.h"
#include "theme/Symbols.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QPixmap>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

#include <cstdio>

namespace sorv::app {

int runApp(int argc, char** argv) {
    QApplication app(argc, argv);
    AppServices& services = AppServices::desktop();
    QApplication::setApplicationName(QStringLiteral("SorvaneFiles"));
    QApplication::setApplicationDisplayName(QStringLiteral("Sorvane File"));
    QApplication::setApplicationVersion(services.identity().version());
    QApplication::setDesktopFileName(services.identity().desktopId());
    // The window only hides when closed; the app ends through Quit.
    QApplication::setQuitOnLastWindowClosed(false);

    const LaunchRequest request = LaunchRequest::ofThisProcess(QApplication::arguments());
    SingleInstance instance;
    if (!instance.refusedFolder().isEmpty())
        std::fprintf(stderr,
                     "Sorvane File can’t use %s: it is not a private folder of this user. It uses its "
                     "cache folder instead.\n",
                     QFile::encodeName(instance.refusedFolder()).constData());
    if (!instance.hasFolder()) {
        std::fputs("Sorvane File found no private folder to run in.\n", stderr);
        return 1;
    }
    // Past this switch the process holds the instance lock, without which listen() further down
    // would return false.
    switch (instance.start(request)) {
    case SingleInstance::Role::forwarded:
        return 0;
    case SingleInstance::Role::failed:
        std::fputs("Sorvane File is already running but did not answer.\n", stderr);
        return 1;
    case SingleInstance::Role::primary:
        break;
    }

    fonts::registerFonts(resources::candidates(QStringLiteral("Fonts")));
    // The style has to be chosen before any QML that imports Qt Quick Controls is loaded.
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    Appearance& appearance = Appearance::makeShared(services.colorScheme());
    QApplication::setWindowIcon(
        QIcon(QPixmap::fromImage(brand::load(QString::fromLatin1(brand::kMarkColour)))));

    QQmlApplicationEngine engine;
    // The module's QML files lie under qrc:/Sorvane (Qt 6.4 does not look there itself).
    engine.addImportPath(QStringLiteral("qrc:/"));
    // The engine takes ownership of both providers. They are added before load() so that the main
    // window finds its images while it is being built.
    engine.addImageProvider(QStringLiteral("brand"), new brand::ImageProvider);
    engine.addImageProvider(QStringLiteral("symbol"), new symbols::ImageProvider);
    // The model exists before the windows that show it.
    AppModel& model = AppModel::shared();
    if (!Scenes::shared().load(engine)) return 1;
    AppServices::setDesktopMainWindow([] { Scenes::shared().showMain(); });

    AppDelegate delegate(model, services.identity(), appearance, services.workspace());
    TrayIcon tray(model, appearance, services.workspace());
    QObject::connect(&instance, &SingleInstance::received, &delegate,
                     [&delegate](const LaunchRequest& forwarded) { delegate.handle(forwarded, true); });
    delegate.answerNotificationsFrom(services.notifications());
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &model, [&model] { model.prepareToQuit(); });

    // didFinishLaunching() queues the start of automation and handle() then queues this launch's
    // own request; neither runs before exec() turns the loop.
    delegate.didFinishLaunching(qgetenv("SORVANE_FILES_APPEARANCE"));
    // Listening starts once `received` is connected, so no forwarded request goes unheard. A
    // launch that comes earlier keeps retrying in SingleInstance::forward until its waiting time
    // is over.
    instance.listen();
    delegate.handle(request, false);
    return QApplication::exec();
}

} // namespace sorv::app
