// The Qt Quick Test program: every tst_*.qml of qml/. It gives the tests the app's own
// fonts, image providers and style, and, as context properties, the stand-in portal
// (`portal`, light once the app has heard it), the screenshot folder (`screenshotDir`)
// the settings fixture on the shared model's data folder (`fixture`) and the journal
// fixture of History and the duplicates screen (`historyFixture`). The shared
// model runs on the desktop's services but for its dialogs, which answer by script
// (a folder choice is cancelled unless a test gives an answer), so no test waits on a
// real dialog.

#include "AppTestSupport.h"
#include "HistoryFixture.h"
#include "SettingsFixture.h"
#include "SheetFixture.h"

#include "model/AppModel.h"
#include "model/AppServices.h"
#include "ports/fakes/FakeDialogs.h"
#include "theme/Appearance.h"
#include "theme/BrandImages.h"
#include "theme/Fonts.h"
#include "theme/ResourceFolders.h"
#include "theme/Symbols.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(SorvanePlugin)

namespace {
template <typename Condition> void waitFor(Condition done) {
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}
} // namespace

class Setup : public QObject {
    Q_OBJECT
  public slots:
    void applicationAvailable() {
        // The portal starts dark and turns light once the app has heard it: then the
        // app surely follows its changes, and the tests start light. It is there before
        // the desktop's services, which ask it as they are made.
        m_portal = new sorv::app::test::PortalStandIn(1, this);
        const sorv::app::AppServices& desktop = sorv::app::AppServices::desktop();
        m_services = std::make_unique<sorv::app::AppServices>(sorv::app::AppServices::Ports{
            desktop.workspace(), desktop.identity(), desktop.clock(), desktop.tasks(), desktop.timers(),
            m_dialogs, desktop.loginItem(), desktop.fileManager()});
        sorv::app::Appearance::makeShared(desktop.colorScheme());
        sorv::app::AppModel::makeShared(*m_services);
        sorv::app::fonts::registerFonts(sorv::app::resources::candidates("Fonts"));
        QQuickStyle::setStyle("Fusion");
        auto& appearance = sorv::app::Appearance::shared();
        // As the launch does: no override, and the app's palette follows the scheme, so
        // the views are seen in the colours they get in the app.
        appearance.applyOverride({});
        waitFor([&] { return appearance.dark(); });
        // The app subscribes to the portal's changes while asking it, so the first change
        // may pass before the subscription holds: say it again until it is heard.
        waitFor([&] {
            m_portal->setScheme(2);
            QDeadlineTimer pause(200);
            while (appearance.dark() && !pause.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            return !appearance.dark();
        });
    }
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath("qrc:/");
        engine->addImageProvider("brand", new sorv::app::brand::ImageProvider);
        engine->addImageProvider("symbol", new sorv::app::symbols::ImageProvider);
        engine->rootContext()->setContextProperty("portal", m_portal);
        engine->rootContext()->setContextProperty("screenshotDir", sorv::app::test::screenshotDir());
        QStringList symbols;
        for (const QString& file :
             QDir(QStringLiteral(SORV_SOURCE_DIR) + "/Resources/Symbols").entryList({"*.svg"}))
            symbols.append(file.chopped(4));
        engine->rootContext()->setContextProperty("symbolNamesList", symbols);
        engine->rootContext()->setContextProperty("fixture",
                                                  new sorv::app::test::SettingsFixture(m_dialogs, engine));
        engine->rootContext()->setContextProperty("sheets", new sorv::app::test::SheetFixture(engine));
        engine->rootContext()->setContextProperty("historyFixture",
                                                  new sorv::app::test::HistoryFixture(engine));
    }

  private:
    sorv::app::test::PortalStandIn* m_portal = nullptr;
    sorv::app::FakeDialogs m_dialogs;
    std::unique_ptr<sorv::app::AppServices> m_services;
};

QUICK_TEST_MAIN_WITH_SETUP(AppQml, Setup)

#include "QmlTestMain.moc"
