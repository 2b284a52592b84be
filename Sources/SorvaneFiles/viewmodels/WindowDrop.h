#pragma once
// Folders dropped onto the main window: each local folder (a link to a folder counts)
// becomes a selected setup with its preview open, one after another in the order given,
// through the app model's `addFolder`; files, missing paths and anything that is not a
// local file (a web address whose path looks like a folder) are ignored without a word.
// Main thread only.

#include <QList>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace sorv::app {

class AppModel;

class WindowDrop : public QObject {
    Q_OBJECT
    QML_ELEMENT

  public:
    explicit WindowDrop(QObject* parent = nullptr);
    explicit WindowDrop(AppModel& model, QObject* parent = nullptr);

    /// Whether a drag carries anything this takes (shown as a copy).
    Q_INVOKABLE static bool accepts(const QList<QUrl>& urls);
    Q_INVOKABLE void drop(const QList<QUrl>& urls);

  private:
    AppModel& m_model;
};

} // namespace sorv::app
