/*
 * Writes runs straight into the journal of the shared model's engine, and files into the home
 * folder, so that screens have something to show without a real run. The engine must exist before
 * the journal is used. The model is not told of these writes: a test adds its runs first and then
 * calls changed() to raise the history version.
 */
#include "HistoryFixture.h"

#include "model/AppModel.h"

#include "facade/Sorvane.h"
#include "journal/Store.h"
#include "model/Plan.h"
#include "values/PathText.h"

#include <QDir>
#include <QFile>

namespace sorv::app::test {

namespace {
Store& store() {
    Sorvane* e = AppModel::shared().engine();
    Q_ASSERT(e);
    return e->store();
}
std::string expanded(const QString& path) {
    return path::expandTilde(path.toStdString());
}
} // namespace

void HistoryFixture::clearJournal() {
    store().db().exec("DELETE FROM runs");
}

// Takes a run through the store's usual steps: begin, insert the operations, record their results,
// finish. Kinds, states and triggers that are absent or unknown fall back to move, done and
// manual.
QString HistoryFixture::addRun(const QString& name, const QString& status, const QVariantList& ops,
                               const QString& trigger) {
    Plan plan;
    plan.profileName = name.toStdString();
    plan.source = path::homeDirectory() + "/Downloads";
    const std::string id = Uuid::random().text();
    store().beginRun(id, plan, runTriggerFromRaw(trigger.toStdString()).value_or(RunTrigger::manual));
    std::vector<NewOp> fresh;
    for (int i = 0; i < ops.size(); ++i) {
        const QVariantMap o = ops[i].toMap();
        NewOp op;
        op.seq = i + 1;
        op.kind = opKindFromRaw(o.value("kind", "move").toString().toStdString()).value_or(OpKind::move);
        op.src = expanded(o.value("src").toString());
        op.item = op.src;
        if (o.contains("dst")) op.dst = expanded(o.value("dst").toString());
        if (o.contains("extra")) op.extra = o.value("extra").toString().toStdString();
        op.size = o.value("size", 0).toLongLong();
        fresh.push_back(op);
    }
    // The ids are matched to the operations by position, so both loops must go through `ops` in
    // the same order.
    const auto ids = store().insertOps(id, fresh);
    std::vector<OpUpdate> results;
    for (int i = 0; i < ops.size(); ++i) {
        const QVariantMap o = ops[i].toMap();
        std::optional<std::string> error;
        if (o.contains("error")) error = o.value("error").toString().toStdString();
        results.push_back(opResult(
            ids[static_cast<size_t>(i)],
            opStateFromRaw(o.value("state", "done").toString().toStdString()).value_or(OpState::done),
            error));
    }
    store().update(results);
    store().finishRun(id, RunStatus::done);
    // Written over the finished state as plain text, so a test can store any status, even one
    // RunStatus has no value for.
    store().db().run("UPDATE runs SET status=? WHERE id=?", {status.toStdString(), id});
    return QString::fromStdString(id);
}

QString HistoryFixture::makeFolder(const QString& name, const QVariantMap& files) {
    const QString folder = QDir::homePath() + "/" + name;
    QDir(folder).removeRecursively();
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString path = folder + "/" + it.key();
        // A key may hold subfolders, as in "a/b.txt", so the parent of each file is made first.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(it.value().toString().toUtf8());
    }
    return folder;
}

void HistoryFixture::changed() {
    AppModel& m = AppModel::shared();
    m.setHistoryVersion(m.historyVersion() + 1);
}

} // namespace sorv::app::test
