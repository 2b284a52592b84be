/*
 * Takes the first item of a selection as the folder to preview, and sets an alert on the model
 * unless it is an absolute path to an existing folder.
 */
#include "app/ServiceEntry.h"

#include "model/AppModel.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace sorv::app::service {

std::optional<QString> folderOf(const QStringList& selection) {
    if (selection.isEmpty()) return std::nullopt;
    const QFileInfo first(selection.first());
    if (!first.isAbsolute() || !first.exists() || !first.isDir()) return std::nullopt;
    return first.filePath();
}

void tidyFolder(const QStringList& selection, AppModel& model) {
    const auto folder = folderOf(selection);
    if (!folder) {
        model.setAlert(QString::fromUtf8(kChooseFolder));
        return;
    }
    QPointer<AppModel> target(&model);
    const QUrl url = QUrl::fromLocalFile(*folder);
    // The model is also the timer's context, so the queued call is dropped if the model is
    // destroyed first.
    QTimer::singleShot(0, &model, [target, url] {
        if (target) target->openFolderForPreview(url, true);
    });
}

} // namespace sorv::app::service
