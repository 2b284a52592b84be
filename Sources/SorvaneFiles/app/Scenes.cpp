/*
 * Keeps one main and one settings window and brings them to the front when asked. load() has to
 * come first, because it stores the engine that showSettings() later builds its window with. The
 * windows are held by QPointer, so one that has been destroyed reads as null.
 */
#include "app/Scenes.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QQmlComponent>
#include <QQmlEngine>

namespace sorv::app {

namespace {
constexpr auto kMain = "qrc:/Sorvane/qml/Main.qml";
constexpr auto kSettings = "qrc:/Sorvane/qml/SettingsWindow.qml";

QQuickWindow* makeWindow(QQmlEngine& engine, const char* url) {
    QQmlComponent component(&engine, QUrl(QString::fromLatin1(url)));
    QObject* object = component.create();
    if (!object) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    auto* window = qobject_cast<QQuickWindow*>(object);
    if (!window) {
        delete object;
        return nullptr;
    }
    // A window made after the app's palette was installed starts from the style's own
    // (light) palette and would only follow the next change: hand it the current one.
    QEvent paletteChange(QEvent::ApplicationPaletteChange);
    QCoreApplication::sendEvent(window, &paletteChange);
    return window;
}

void bringForward(QQuickWindow* window) {
    if (window->visibility() == QWindow::Minimized)
        window->showNormal();
    else
        window->show();
    window->raise();
    window->requestActivate();
}
} // namespace

Scenes& Scenes::shared() {
    // Never deleted, so the reference stays valid while other objects are torn down at exit.
    static auto* scenes = new Scenes;
    return *scenes;
}

Scenes* Scenes::create(QQmlEngine*, QJSEngine*) {
    Scenes* scenes = &shared();
    // Otherwise the QML engine would own the singleton and delete an object that C++ still uses.
    QJSEngine::setObjectOwnership(scenes, QJSEngine::CppOwnership);
    return scenes;
}

bool Scenes::load(QQmlEngine& engine) {
    m_engine = &engine;
    m_main = makeWindow(engine, kMain);
    return m_main != nullptr;
}

void Scenes::showMain() {
    if (m_main) bringForward(m_main);
}

void Scenes::showSettings() {
    if (!m_engine) return;
    // A failed attempt leaves the pointer null, so the next call tries again.
    if (!m_settings) m_settings = makeWindow(*m_engine, kSettings);
    if (m_settings) bringForward(m_settings);
}

void Scenes::quit() {
    emit quitRequested();
    QCoreApplication::quit();
}

} // namespace sorv::app
