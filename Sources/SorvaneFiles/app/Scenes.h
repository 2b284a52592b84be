#pragma once
// The app's windows: the main window (one, made at launch; closing it only hides it)
// and the settings window (one, made the first time it is asked for). QML reaches them
// as the singleton `Scenes`; without loaded windows (in tests) its calls do nothing.
// Main thread only.

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

class QQmlEngine;

namespace sorv::app {

class Scenes : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    static Scenes& shared();
    static Scenes* create(QQmlEngine*, QJSEngine*);

    /// Loads the main window from the QML module; false when it failed to load.
    bool load(QQmlEngine& engine);
    QQuickWindow* mainWindow() const { return m_main; }

    Q_INVOKABLE void showMain();
    Q_INVOKABLE void showSettings();
    /// Ends the app (closing its windows only hides them).
    Q_INVOKABLE void quit();

  private:
    QPointer<QQmlEngine> m_engine;
    QPointer<QQuickWindow> m_main;
    QPointer<QQuickWindow> m_settings;
};

} // namespace sorv::app
