#pragma once
// Extra space between the lines of a text that the user can select. Qt Quick's selectable
// text items have no line height of their own; their document's blocks do.

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QQuickTextDocument>
class QQmlEngine;
class QJSEngine;

namespace sorv::app {

class LineSpacing : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    /// Puts `pixels` of space below every line of the document's text, wrapped lines
    /// included. Call it again after the text changes.
    Q_INVOKABLE void apply(QQuickTextDocument* document, qreal pixels);
};

} // namespace sorv::app
