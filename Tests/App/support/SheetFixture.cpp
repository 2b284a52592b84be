/*
 * Builds preview and run states straight from made-up data, so a sheet can be shown in a chosen
 * state without scanning or moving a file. plannedPreview, openPreview and run each return a new
 * state object that has the fixture as its parent. makeFolder and filesIn work on real folders
 * under the home folder. previewFolder returns nothing: it starts a preview on the shared model,
 * and the path that makeFolder gave can be passed on to it.
 */
#include "SheetFixture.h"

#include "model/AppModel.h"
#include "model/PreviewState.h"
#include "model/RunState.h"

#include "model/BuiltInRules.h"

#include <QDir>
#include <QFile>

namespace sorv::app::test {

PreviewState* SheetFixture::plannedPreview(const QVariantList& groups, int trash, int skipped,
                                           const QString& warning, bool fromOutside) {
    Profile setup = BuiltInRules::recommendedProfile("/home/u/Downloads");
    setup.name = "Downloads";
    auto plan = std::make_shared<Plan>();
    plan->profileName = "Downloads";
    plan->root = "/home/u/Downloads";
    for (const QVariant& g : groups) {
        const QVariantList pair = g.toList();
        const std::string group = pair.value(0).toString().toStdString();
        // QVariantList::value gives an invalid variant past the end of the list, so a group
        // without a size counts as 0 and adds no items.
        for (int n = 0; n < pair.value(1).toInt(); ++n) {
            PlanItem p;
            p.item.name = group + " file " + std::to_string(n + 1) + ".pdf";
            p.item.url = plan->root + "/" + p.item.name;
            p.item.kind = FileKind::pdf;
            p.group = group;
            p.ruleName = group;
            // The size is read before this item is added and counts over all groups. With groups
            // of 2 and 3 items and `trash` at 3, both items of the first group and the first of
            // the second go to the Trash.
            if (static_cast<int>(plan->items.size()) < trash) {
                p.trash = true;
                p.note = "same as “" + p.item.name + "” in Archive";
            } else {
                p.moveTo = plan->root + "/" + group + "/" + p.item.name;
            }
            plan->items.push_back(std::move(p));
        }
    }
    for (int n = 0; n < skipped; ++n)
        plan->skipped.push_back(
            {plan->root + "/partial " + std::to_string(n) + ".crdownload", "Still downloading"});
    if (!warning.isEmpty()) plan->warning = warning.toStdString();
    auto* state = new PreviewState(setup, RunTrigger::manual, false, fromOutside, this);
    state->setPlan(std::move(plan));
    return state;
}

PreviewState* SheetFixture::openPreview(const QString& error, bool needsAccess) {
    Profile setup = BuiltInRules::recommendedProfile("/home/u/Downloads");
    setup.name = "Downloads";
    auto* state = new PreviewState(setup, RunTrigger::manual, false, false, this);
    // `needsAccess` only matters together with an error; with an empty error it is dropped and the
    // state has neither plan nor error.
    if (!error.isEmpty()) state->setError(error, needsAccess);
    return state;
}

RunState* SheetFixture::run(const QString& kind) {
    // Matches both "undoIncomplete" and "undoError"; what tells them apart comes further down.
    const bool undo = kind.startsWith(QLatin1String("undo"));
    // The shares add up to 12 + 7 + 2 = 21, the total given to the state below and the 19 moved
    // plus 2 trashed of the finished run. Change them together, or the sheet shows numbers that
    // disagree.
    std::vector<RunState::Share> shares{
        {QStringLiteral("Documents"), 12}, {QStringLiteral("Images"), 7}, {QStringLiteral("Installers"), 2}};
    auto* state = new RunState(undo ? QStringLiteral("Undoing") : QStringLiteral("Tidying “Downloads”"), undo,
                               undo ? 0 : 21, undo ? std::vector<RunState::Share>{} : shares,
                               undo ? 0 : 48'200'000, this);
    if (kind == QLatin1String("running")) {
        state->setProgress(8, 21, QStringLiteral("Invoice 2026-11.pdf"));
    } else if (kind == QLatin1String("failed")) {
        state->fail(QStringLiteral("Another tidy of this folder is running."));
    } else if (undo) {
        UndoOutcome u;
        u.total = 21;
        if (kind == QLatin1String("undoError")) {
            u.error =
                "Sorvane File couldn’t save the undo record, so nothing was put back. Try again in a moment.";
        } else {
            // 19 restored and the two problems below make up the total of 21.
            u.restored = 19;
            for (int i = 0; i < 2; ++i) {
                UndoProblem p;
                p.op.id = i + 1;
                p.op.src = "/home/u/Downloads/Report " + std::to_string(i + 1) + ".pdf";
                p.message = i == 0 ? "An item called “Report 1.pdf” is already in the original folder."
                                   : "The item is no longer where it was put.";
                u.problems.push_back(p);
            }
            u.status = RunStatus::partlyUndone;
        }
        state->finish(u);
        // The same id as the finished run in the other branch carries.
        state->setCurrent(QStringLiteral("6F0E8C1A-0000-4000-8000-000000000001"));
    } else {
        // Reached by "stopped", "problems" and "allTidy", and also by a kind that is not known:
        // without a match below it becomes a finished run with no errors.
        RunOutcome o;
        o.run.id = "6F0E8C1A-0000-4000-8000-000000000001";
        o.run.profileName = "Downloads";
        o.run.source = "/home/u/Downloads";
        o.run.status = kind == QLatin1String("stopped") ? RunStatus::stopped : RunStatus::done;
        o.run.moved = 19;
        o.run.trashed = 2;
        if (kind == QLatin1String("problems")) {
            // Must equal the number of errors listed next.
            o.run.failed = 2;
            o.errors = {{"/home/u/Downloads/Locked.pdf", "Permission denied"},
                        {"/home/u/Downloads/Busy.zip", "The file is in use"}};
        }
        state->finish(o);
    }
    return state;
}

QString SheetFixture::makeFolder(const QString& name, const QStringList& files) {
    const QString path = QDir::home().filePath(name);
    // Clears what an earlier test left, so that the folder holds just the given files. Everything
    // in a folder of this name is deleted, so the name must be one that tests alone use.
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    for (const QString& f : files) {
        // The file is closed when it goes out of scope at the end of each pass, so its one byte is
        // written before the path is returned. Only the folder itself was made, so names must not
        // contain subfolders.
        QFile file(path + QLatin1Char('/') + f);
        file.open(QIODevice::WriteOnly);
        file.write("x");
    }
    return path;
}

QStringList SheetFixture::filesIn(const QString& path) const {
    // Sorted by name, so a test can compare the result with a fixed list; subfolders are left out.
    return QDir(path).entryList(QDir::Files, QDir::Name);
}

void SheetFixture::previewFolder(const QString& path, const QString& name, bool fromOutside) {
    Profile setup = BuiltInRules::recommendedProfile(path.toStdString());
    setup.name = name.toStdString();
    // The recommended setup leaves items of the last day alone, which would cover the files a test
    // has just made. Zero lets them into the plan.
    setup.options.leaveRecentDays = 0;
    AppModel::shared().startPreview(setup, RunTrigger::manual, true, fromOutside);
}

} // namespace sorv::app::test
