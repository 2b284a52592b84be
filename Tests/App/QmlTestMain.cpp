// The Qt Quick Test program: every tst_*.qml of qml/. It gives the tests the app's own
// fonts, image providers and style, and, as context properties, the stand-in portal
// (`portal`, started light) and the screenshot folder (`screenshotDir`).

#include "AppTestSupport.h"

#include "theme/BrandImages.h"
#include "theme/Fonts.h"
#include "theme/ResourceFolders.h"
#include "theme/Symbols.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(SorvanePlugin)

class Setup : public QObject {
    Q_OBJECT
  public slots:
    void applicationAvailable() {
        sorv::app::fonts::registerFonts(sorv::app::resources::candidates("Fonts"));
        QQuickStyle::setStyle("Fusion");
        m_portal = new sorv::app::test::PortalStandIn(2, this);
    }
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath("qrc:/");
        engine->addImageProvider("brand", new sorv::app::brand::ImageProvider);
        engine->addImageProvider("symbol", new sorv::app::symbols::ImageProvider);
        engine->rootContext()->setContextProperty("portal", m_portal);
        engine->rootContext()->setContextProperty("screenshotDir", sorv::app::test::screenshotDir());
    }

  private:
    sorv::app::test::PortalStandIn* m_portal = nullptr;
};

QUICK_TEST_MAIN_WITH_SETUP(AppQml, Setup)

#include "QmlTestMain.moc"
