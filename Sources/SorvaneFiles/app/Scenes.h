#pragma once
// The app's windows: the main window (one, made at launch; closing it only hides it)
// and the settings window (one, made the first time it is asked for). QML reaches them
// as the singleton `Scenes`, the very object the program loads its windows with; without
// loaded windows its calls do nothing. Main thread only.

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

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

  signals:
    /// Quit was asked for, just before the app is told to end.
    void quitRequested();

  private:
    // Only `shared()` makes one: QML would build a second, windowless object of a type it
    // can construct itself instead of asking `create`.
    Scenes() = default;

    QPointer<QQmlEngine> m_engine;
    QPointer<QQuickWindow> m_main;
    QPointer<QQuickWindow> m_settings;
};

} // namespace sorv::app
