#pragma once
// What the Qt Quick Tests of History, the run detail and the duplicates screen put into
// the shared model's journal and home folder. QML reaches it as `historyFixture`.

#include <QObject>
#include <QVariantList>

namespace sorv::app::test {

class HistoryFixture : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    /// Forgets every run.
    Q_INVOKABLE void clearJournal();
    /// A finished run of the setup `name` with `status` (stored text) and its operations,
    /// each {kind, src, dst, state, extra, error, size}; "~" in paths is the home folder.
    /// Gives the run's id.
    Q_INVOKABLE QString addRun(const QString& name, const QString& status, const QVariantList& ops,
                               const QString& trigger = QStringLiteral("manual"));
    /// Files with the given contents under a fresh folder of the home; gives its path.
    Q_INVOKABLE QString makeFolder(const QString& name, const QVariantMap& files);
    /// Raises the model's history version.
    Q_INVOKABLE void changed();
};

} // namespace sorv::app::test
