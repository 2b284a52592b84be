#pragma once
// Return in the main window's sheets: it presses the button that has the keyboard focus
// (a checkbox is switched), so a sheet's own default action runs only when no button
// inside it has the focus. QML reaches it as the singleton `SheetKeys`. Main thread only.

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace sorv::app {

class SheetKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    /// Presses `focus` when it is a button inside `within`; true when Return is taken
    /// (pressed, or a disabled button that swallows it), false when the sheet's default
    /// action should run.
    Q_INVOKABLE static bool pressFocused(QQuickItem* focus, QQuickItem* within);
};

} // namespace sorv::app
