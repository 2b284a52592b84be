#pragma once
// What the Qt Quick Tests of the main window's sheets make: previews of made-up plans
// and runs in each of their states (owned by the fixture, shown by a sheet given them),
// fixture folders, and real previews on the shared model. QML reaches it as `sheets`.

#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace sorv::app {
class PreviewState;
class RunState;
} // namespace sorv::app

namespace sorv::app::test {

class SheetFixture : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    /// A preview with a plan of groups {"name": size} (in `groups` order, given as
    /// [[name, size], …]), the first `trash` items going to the Trash, `skipped` items
    /// left alone, and `warning` when not empty.
    Q_INVOKABLE sorv::app::PreviewState* plannedPreview(const QVariantList& groups, int trash, int skipped,
                                                        const QString& warning, bool fromOutside);
    /// A preview still looking, or failed with `error`.
    Q_INVOKABLE sorv::app::PreviewState* openPreview(const QString& error, bool needsAccess);
    /// A run: "running", "allTidy", "problems", "stopped", "undoIncomplete", "undoError", "failed".
    Q_INVOKABLE sorv::app::RunState* run(const QString& kind);
    /// A folder in the test's home with empty files of these names; gives its path.
    Q_INVOKABLE QString makeFolder(const QString& name, const QStringList& files);
    Q_INVOKABLE QStringList filesIn(const QString& path) const;
    /// Starts the shared model's preview of a temporary setup on the folder.
    Q_INVOKABLE void previewFolder(const QString& path, const QString& name, bool fromOutside);
};

} // namespace sorv::app::test
