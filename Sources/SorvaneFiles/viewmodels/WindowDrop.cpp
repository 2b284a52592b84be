/*
 * Filters dropped URLs down to local folders and hands them to the app model, which must outlive
 * this object.
 */
#include "viewmodels/WindowDrop.h"

#include "model/AppModel.h"

#include <QFileInfo>

namespace sorv::app {

WindowDrop::WindowDrop(QObject* parent) : WindowDrop(AppModel::shared(), parent) {}

WindowDrop::WindowDrop(AppModel& model, QObject* parent) : QObject(parent), m_model(model) {}

bool WindowDrop::accepts(const QList<QUrl>& urls) {
    // One local URL is enough, and the disk is not consulted here; `drop` sorts out folders from
    // files.
    for (const QUrl& url : urls)
        if (url.isLocalFile()) return true;
    return false;
}

void WindowDrop::drop(const QList<QUrl>& urls) {
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) continue;
        if (!QFileInfo(url.toLocalFile()).isDir()) continue;
        (void)m_model.addFolder(url, true, true);
    }
}

} // namespace sorv::app
