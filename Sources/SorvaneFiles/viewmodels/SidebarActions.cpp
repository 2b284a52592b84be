/*
 * Passes the sidebar's requests on to the app model and keeps no state besides the reference to
 * it, so the model must outlive this object. The QML constructor binds the shared model, the other
 * one a model given by the caller. Setups are named by id, rows by their index in the model's
 * current list.
 */
#include "viewmodels/SidebarActions.h"

#include "model/AppModel.h"
#include "model/AppServices.h"
#include "model/Formatting.h"
#include "ports/FileManager.h"

#include <QDir>
#include <QUrl>

namespace sorv::app {

SidebarActions::SidebarActions(QObject* parent) : SidebarActions(AppModel::shared(), parent) {}

SidebarActions::SidebarActions(AppModel& model, QObject* parent) : QObject(parent), m_model(model) {}

QString SidebarActions::tidiedLine(const QDateTime& lastRun) {
    if (!lastRun.isValid()) return {};
    return QStringLiteral("Tidied ") + fmt::relativeDateTime(fmt::fromQDateTime(lastRun));
}

// Dragging row 1 to row 3 gives offset 4, since row 1 still takes up its place in the count;
// dragging row 3 up to row 1 gives 1.
int SidebarActions::moveOffset(int from, int to) {
    // Counted before the move: dropping a row below itself lands after the row it passes.
    return to > from ? to + 1 : to;
}

void SidebarActions::preview(const QString& profileId) {
    m_model.startPreviewOf(profileId);
}

void SidebarActions::reveal(const QString& profileId) {
    // An id that matches no setup does nothing.
    if (const auto setup = m_model.profile(profileId))
        m_model.services().fileManager().reveal(QString::fromStdString(setup->sourceURL()));
}

void SidebarActions::remove(const QString& profileId) {
    m_model.deleteProfile(profileId);
}

void SidebarActions::moveRow(int from, int to) {
    const int count = static_cast<int>(m_model.profiles().size());
    // The bounds are checked against the list as it is now, which also makes an empty list refuse
    // every move.
    if (from < 0 || from >= count || to < 0 || to >= count || from == to) return;
    m_model.move({from}, moveOffset(from, to));
}

void SidebarActions::addFolder() {
    const QUrl folder =
        m_model.chooseFolder(QStringLiteral("Choose"), QStringLiteral("Choose a folder to tidy"));
    if (folder.isEmpty()) return;
    (void)m_model.addFolder(folder, true, true);
}

void SidebarActions::addHomeFolder(const QString& name) {
    (void)m_model.addFolder(QUrl::fromLocalFile(QDir::home().filePath(name)), true, true);
}

void SidebarActions::makeDemo() {
    m_model.makeDemo();
}

} // namespace sorv::app
