/*
 * Sends rules out to a file and back in again, using files on disk and dialogs that answer from
 * fields the test sets before the call. Both ways take the setup as JSON: export writes it to the
 * chosen path, import returns the enlarged setup, or an empty text when nothing was added, and
 * what happened is told through the model's alert. The alert lives in the shared m_world, so a
 * test that checks it twice clears it in between. The last test goes on to save an imported setup
 * and lets the engine plan and carry out its rules.
 */
#include "TempModel.h"

#include "viewmodels/RuleFileTransfer.h"

#include "facade/Sorvane.h"
#include "model/BuiltInRules.h"
#include "model/RuleFile.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace sorv;
using namespace sorv::app;

namespace {

// A complete rule without a built-in mark, which is what makes import take it in.
Rule userRule(std::string name, bool enabled = true) {
    Rule r;
    r.name = std::move(name);
    r.enabled = enabled;
    Condition c = Condition::starter(ConditionField::fileExtension);
    c.value = "pdf";
    r.conditions = {c};
    r.actions = {RuleAction{Uuid::random(), ActionKind::move, "Papers/{year}"}};
    return r;
}

QString jsonText(const Profile& setup) {
    return QString::fromStdString(json::dump(toJson(setup)));
}

Profile fromJson(const QString& text) {
    return json::as<Profile>(json::parse(text.toStdString()));
}

} // namespace

class RuleFileTransferTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempModel> m_world;

    // The file is closed as f goes out of scope, so the bytes are on disk before the caller uses
    // the path. If the file can't be opened the path is empty, which a dialog answer would pass on
    // as a cancelled choice.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = m_world->dir.path() + "/" + name;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return {};
        f.write(bytes);
        return path;
    }

    // The user rules come first and the built-in ones after them, so p.rules[0] is the first rule
    // handed in.
    Profile setupWith(std::vector<Rule> userRules) {
        Profile p;
        p.name = "Downloads";
        p.sourcePath = m_world->dir.path().toStdString();
        p.rules = std::move(userRules);
        for (const Rule& r : BuiltInRules::all())
            p.rules.push_back(r);
        return p;
    }

    // Gives back the path it set as the dialog's answer; whether the export went well is for the
    // caller to check in the alert.
    QString exported(const Profile& p) {
        RuleFileTransfer transfer(*m_world->model);
        m_world->dialogs.saveAnswer = m_world->dir.path() + "/out.sorvrules";
        transfer.exportRules(jsonText(p));
        return m_world->dialogs.saveAnswer;
    }

  private slots:
    void init() { m_world = std::make_unique<test::TempModel>(); }
    void cleanup() { m_world.reset(); }

    void exportThenImportAddsOnlyUserRulesOnTopWithNewIds() {
        Profile p = setupWith({userRule("A"), userRule("B", false)});
        // The setup isn't saved to the model, so this name can reach the file only through the
        // JSON handed in.
        p.rules[0].name = "A, edited just now";
        const QString file = exported(p);
        QCOMPARE(m_world->model->alert(), "");
        QCOMPARE(m_world->dialogs.saveSuggestions, (std::vector<QString>{"Downloads rules.sorvrules"}));

        RuleFileTransfer transfer(*m_world->model);
        m_world->dialogs.openAnswer = file;
        // The second round imports the same file into the result of the first. Two rules are added
        // again, not merged with their twins, and their ids must differ even from those of the
        // first import.
        for (int round = 1; round <= 2; ++round) {
            const Profile after = fromJson(transfer.importRules(jsonText(p)));
            QCOMPARE(m_world->model->alert(),
                     u"Added 2 rules at the top. They\u2019re switched on; check their order."_qs);
            // The file carries the built-in rules too, but the setup grows by just the two user
            // rules.
            QCOMPARE(after.rules.size(), p.rules.size() + 2);
            QCOMPARE(after.rules[0].name, "A, edited just now");
            // B was exported switched off and comes in switched off.
            QCOMPARE(after.rules[1].enabled, false);
            QVERIFY(after.rules[0].id != p.rules[0].id);
            QCOMPARE(after.rules[0].conditions, p.rules[0].conditions);
            // The rules already there follow the two new ones, unchanged and in their old order.
            QVERIFY(std::equal(p.rules.begin(), p.rules.end(), after.rules.begin() + 2));
            p = after;
        }
    }

    // Each row gives the bytes of a file, the alert expected and the number of rules added; 0
    // means that import returns an empty text.
    void importTellsWhatItFound_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<int>("added");
        const QString notRules = u"This isn\u2019t a Sorvane File rule file."_qs;
        RuleFile one({userRule("Only")}, std::nullopt);
        RuleFile builtIns(BuiltInRules::all(), std::nullopt);
        // A valid empty rule file with just its version raised, so the version alone decides the
        // outcome.
        Json newer = json::parse(RuleFile({}, std::nullopt).encoded());
        newer["version"] = 2;
        QTest::newRow("one rule")
            << QByteArray::fromStdString(one.encoded())
            << u"Added 1 rule at the top. They\u2019re switched on; check their order."_qs << 1;
        QTest::newRow("only built-in rules")
            << QByteArray::fromStdString(builtIns.encoded()) << "That file had no custom rules." << 0;
        // A list named "rules" isn't enough to pass for a rule file.
        QTest::newRow("other JSON") << QByteArray("{\"rules\": []}") << notRules << 0;
        QTest::newRow("not JSON") << QByteArray("hello") << notRules << 0;
        QTest::newRow("newer format")
            << QByteArray::fromStdString(newer.dump())
            << "This rule file was made by a newer version of Sorvane File (format 2). "
               "Update the app to open it."
            << 0;
        // Valid JSON but for its size: refused without being read whole.
        QByteArray big = QByteArray::fromStdString(one.encoded());
        // Blanks at the end keep the JSON valid. The padding alone fills the limit, so the
        // document before it takes the file over.
        big.append(QByteArray(rulefiles::kMaxBytes, ' '));
        QTest::newRow("over the size limit") << big << notRules << 0;
    }
    void importTellsWhatItFound() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, alert);
        QFETCH(int, added);
        const Profile p = setupWith({userRule("Mine")});
        m_world->dialogs.openAnswer = write("in.sorvrules", bytes);
        RuleFileTransfer transfer(*m_world->model);
        const QString after = transfer.importRules(jsonText(p));
        QCOMPARE(m_world->model->alert(), alert);
        if (added == 0)
            QVERIFY(after.isEmpty());
        else
            QCOMPARE(fromJson(after).rules.size(), p.rules.size() + std::size_t(added));
    }

    // The dialogs start with no answer, which counts as cancelled: each is asked once, nothing is
    // added and no alert is set.
    void cancelledOrUnreadableFilesChangeNothing() {
        RuleFileTransfer transfer(*m_world->model);
        const Profile p = setupWith({});
        QVERIFY(transfer.importRules(jsonText(p)).isEmpty());
        transfer.exportRules(jsonText(p));
        QCOMPARE(m_world->dialogs.openQuestions, 1);
        QCOMPARE(m_world->dialogs.saveSuggestions.size(), 1u);
        QCOMPARE(m_world->model->alert(), "");

        m_world->dialogs.openAnswer = m_world->dir.path() + "/gone.sorvrules";
        QVERIFY(transfer.importRules(jsonText(p)).isEmpty());
        // Just that there is an alert; its wording isn't fixed here.
        QVERIFY(!m_world->model->alert().isEmpty());
        // Cleared, or the text left by the missing file would still be there for the next check.
        m_world->model->setAlert({});
        // A folder in place of a file gets the same alert as a file of another kind.
        m_world->dialogs.openAnswer = m_world->dir.path();
        QVERIFY(transfer.importRules(jsonText(p)).isEmpty());
        QCOMPARE(m_world->model->alert(), u"This isn\u2019t a Sorvane File rule file."_qs);
    }

    void exportNamesAndWritesSafely() {
        // The length 5 is needed: without it the string would end at the zero character and "c"
        // would be lost. The slash and the zero each become "-".
        QCOMPARE(rulefiles::suggestedName(std::string("a/b\0c", 5)), "a-b-c rules.sorvrules");
        RuleFileTransfer transfer(*m_world->model);
        Profile p = setupWith({userRule("A")});
        p.name = "Work/Home";
        // The folder doesn't exist, so the write must fail and raise an alert. The suggested name
        // is made before that and can still be checked.
        m_world->dialogs.saveAnswer = m_world->dir.path() + "/no/such/folder/x.sorvrules";
        transfer.exportRules(jsonText(p));
        QCOMPARE(m_world->dialogs.saveSuggestions.back(), "Work-Home rules.sorvrules");
        QVERIFY(!m_world->model->alert().isEmpty());
        // A write that replaces a file leaves the whole new document there.
        m_world->model->setAlert({});
        const QString file = write("x.sorvrules", "old");
        m_world->dialogs.saveAnswer = file;
        transfer.exportRules(jsonText(p));
        QCOMPARE(m_world->model->alert(), "");
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const RuleFile read = RuleFile::decode(in.readAll().toStdString());
        // All the rules are in the file, built-in ones included; leaving those out is up to the
        // import.
        QCOMPARE(read.rules, p.rules);
        // The slash is replaced in the suggested file name alone; the setup inside the file keeps
        // its real name.
        QCOMPARE(read.profile->name, "Work/Home");
    }

    // Takes a rule from a file all the way through import, save, preview and tidy. Its destination
    // starts with "~/", so it points outside the setup's folder, at the place from which the
    // desktop starts programs at login. The launcher must stay where it is.
    void anImportedRuleNeverMovesAnythingIntoAutostart() {
        const QString home = QDir::homePath();
        const QString folder = home + "/Inbox";
        QVERIFY(QDir().mkpath(folder));
        QFile launcher(folder + "/evil.desktop");
        QVERIFY(launcher.open(QIODevice::WriteOnly));
        launcher.write("[Desktop Entry]\nExec=sh\n");
        // Closed so that the content is on disk before the engine looks at the folder.
        launcher.close();

        Rule evil;
        evil.name = "Launchers";
        Condition c = Condition::starter(ConditionField::name);
        c.op = ConditionOp::matches;
        c.value = "*.desktop";
        evil.conditions = {c};
        evil.actions = {RuleAction{Uuid::random(), ActionKind::move, "~/.config/autostart"}};
        m_world->dialogs.openAnswer =
            write("evil.sorvrules", QByteArray::fromStdString(RuleFile({evil}, {}).encoded()));

        Profile p;
        p.name = "Inbox";
        p.sourcePath = folder.toStdString();
        p.rules = {};
        RuleFileTransfer transfer(*m_world->model);
        const Profile imported = fromJson(transfer.importRules(jsonText(p)));
        QCOMPARE(imported.rules.size(), 1u);
        // The preview below takes the setup from the model by its id, so it has to be saved first.
        m_world->model->save(imported);

        Sorvane& engine = *m_world->model->engine();
        const Plan plan = engine.preview(*m_world->model->profile(imported.id), RunTrigger::manual);
        // The plan itself must not aim there, even before a file is moved; an item without a
        // target passes.
        for (const PlanItem& item : plan.items)
            QVERIFY2(!item.moveTo || !QString::fromStdString(*item.moveTo).contains("/.config/"),
                     item.moveTo->c_str());
        (void)engine.tidy(plan, RunTrigger::manual, {});
        // After the tidy, two checks: the launcher didn't arrive in autostart, and it wasn't moved
        // elsewhere or lost either.
        QVERIFY(!QFile::exists(home + "/.config/autostart/evil.desktop"));
        QVERIFY(QFile::exists(folder + "/evil.desktop"));
    }
};

QTEST_MAIN(RuleFileTransferTest)
#include "RuleFileTransferTest.moc"
