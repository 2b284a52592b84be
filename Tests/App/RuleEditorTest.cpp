/*
 * Drives the rule editor's view model through its own setters and checks what comes out: the
 * problem text, the rows of the two list models, the change signals and the JSON of the saved
 * rule. A rule and its setup go in as JSON, the edits change a working copy inside the editor, and
 * savedRuleJson() hands that copy back once no check fails. The editors are built on the services
 * of the shared m_world, which is made anew before a test and dropped after it, so an editor must
 * stay local to its test function.
 */
#include "TempModel.h"

#include "viewmodels/ConditionRow.h"
#include "viewmodels/RuleEditorModel.h"

#include "model/BuiltInRules.h"
#include "model/Formatting.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace sorv;
using namespace sorv::app;

namespace {

// The random id matters: the editor removes actions by id, so two actions of one kind must still
// differ. Without a value the action counts as not filled in, which the problem rows rely on.
RuleAction action(ActionKind kind, std::string value = {}) {
    return RuleAction{Uuid::random(), kind, std::move(value)};
}

// Starts from the field's starter so that the operator suits the field, then overwrites value and
// unit. The unit is overwritten even when none is given, so a size or date condition that needs
// one has to name it, as in "100" with "MB".
Condition condition(ConditionField field, std::string value, std::string unit = {}) {
    Condition c = Condition::starter(field);
    c.value = std::move(value);
    c.unit = std::move(unit);
    return c;
}

// The same text form that setRuleJson() takes and savedRuleJson() gives back, so the tests go
// through the editor's real input and output.
QString jsonText(const Rule& rule) {
    return QString::fromStdString(json::dump(toJson(rule)));
}

QString jsonText(const Profile& setup) {
    return QString::fromStdString(json::dump(toJson(setup)));
}

// Lets a saved rule be compared field by field, whatever the layout of its JSON.
Rule fromJson(const QString& text) {
    return json::as<Rule>(json::parse(text.toStdString()));
}

} // namespace

// Lets a Rule travel in a data column between addColumn and QFETCH. The macro has to stand at
// global scope, outside the namespace above.
Q_DECLARE_METATYPE(sorv::Rule)

class RuleEditorTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempModel> m_world;

    // Hands in the setup before the rule. Both setters have run when the editor is returned, so a
    // signal spy attached afterwards starts at zero and counts just the test's own edits.
    std::unique_ptr<RuleEditorModel> editor(const Rule& rule, const Profile& setup = {}) {
        auto e = std::make_unique<RuleEditorModel>(m_world->services);
        e->setSetupJson(jsonText(setup));
        e->setRuleJson(jsonText(rule));
        return e;
    }

  private slots:
    // Qt Test runs this before each test function and again before each data row, so no row sees
    // the edits or queued tasks of another.
    void init() { m_world = std::make_unique<test::TempModel>(); }
    void cleanup() { m_world.reset(); }

    // One rule and the message expected for it; an empty message means that the rule may be saved.
    // Rows with two faults at once fix the order of the checks: name, empty actions, trash beside
    // others, then conditions.
    void problemNamesTheFirstFailedCheck_data() {
        QTest::addColumn<Rule>("rule");
        QTest::addColumn<QString>("problem");
        auto make = [](std::string name, std::vector<RuleAction> actions,
                       std::vector<Condition> conditions = {}) {
            Rule r;
            r.name = std::move(name);
            r.actions = std::move(actions);
            r.conditions = std::move(conditions);
            return r;
        };
        const QString name = "Give the rule a name.";
        const QString noAction = "Add at least one action.";
        const QString fillAction = "Fill in every action.";
        const QString onlyTrash = u"\u201CMove to Trash\u201D must be the only action."_qs;
        const QString fillCondition = "Fill in every condition.";
        // A filled action, shared by the rows whose fault lies elsewhere.
        const auto move = action(ActionKind::move, "Docs");
        QTest::newRow("spaces and tabs only") << make(" \t ", {move}) << name;
        // Both the name and the action list fail here, and the name is reported.
        QTest::newRow("blank name and no actions") << make("", {}) << name;
        QTest::newRow("spaces around the name pass") << make("  Docs  ", {move}) << "";
        QTest::newRow("no actions") << make("R", {}) << noAction;
        // Compress may go without a value, unlike the four kinds of the loop below.
        QTest::newRow("empty compress passes") << make("R", {action(ActionKind::compress)}) << "";
        // The value is a single space, so these rows also show that blank text counts as empty.
        for (ActionKind kind : {ActionKind::move, ActionKind::copy, ActionKind::rename, ActionKind::tag})
            QTest::newRow(("empty " + std::string(raw(kind))).c_str())
                << make("R", {action(kind, " ")}) << fillAction;
        // Two faults: the move is empty and trash isn't alone. The empty action is reported, so
        // that check comes first; the next row fills the move and gets the trash message.
        QTest::newRow("trash and an empty move")
            << make("R", {action(ActionKind::trash), action(ActionKind::move)}) << fillAction;
        QTest::newRow("trash and a filled move") << make("R", {action(ActionKind::trash), move}) << onlyTrash;
        QTest::newRow("trash alone") << make("R", {action(ActionKind::trash)}) << "";
        // Goes through the whole list of fields with a tab as the value. Fields outside the needed
        // set pass with a blank value, so a field added to the list must be placed on one side or
        // the other here.
        for (ConditionField field : allConditionFields) {
            const bool needed = field == ConditionField::fileExtension || field == ConditionField::size ||
                                field == ConditionField::dateAdded || field == ConditionField::dateCreated ||
                                field == ConditionField::dateModified ||
                                field == ConditionField::dateOpened || field == ConditionField::source;
            QTest::newRow(("empty " + std::string(raw(field))).c_str())
                << make("R", {move}, {condition(field, "\t")}) << (needed ? fillCondition : QString());
        }
        // The tag and the size are both empty; the message is the action's.
        QTest::newRow("action checks come before condition checks")
            << make("R", {action(ActionKind::tag)}, {condition(ConditionField::size, "")}) << fillAction;
    }
    // Asks the free function and the editor about the same rule, so the two can't drift apart. The
    // last line ties saving to the check: the saved JSON is empty exactly when there is a problem.
    void problemNamesTheFirstFailedCheck() {
        QFETCH(Rule, rule);
        QFETCH(QString, problem);
        QCOMPARE(ruleeditor::problem(rule), problem);
        auto e = editor(rule);
        QCOMPARE(e->problem(), problem);
        QCOMPARE(e->savedRuleJson().isEmpty(), !problem.isEmpty());
    }

    void savingHandsBackTheWorkingCopyUnderItsIdAsTyped() {
        Rule original = BuiltInRules::all().front();
        // Without its built-in mark this is an ordinary user rule. The id and the switched-off
        // state set next aren't touched by the edits, so both must come back unchanged.
        original.builtIn.reset();
        original.enabled = false;
        auto e = editor(original);
        QSignalSpy changed(e.get(), &RuleEditorModel::ruleChanged);
        e->setName("  Photos ");
        e->setMatchIndex(2);
        // The rule already holds one condition, so the new one lands at row 1, which the next line
        // edits.
        e->addCondition(0);
        e->setConditionValue(1, " holiday ");
        // Four edits, one signal for each. A setter that signalled twice, or not at all, would
        // show here.
        QCOMPARE(changed.count(), 4);
        const Rule saved = fromJson(e->savedRuleJson());
        QCOMPARE(saved.id, original.id);
        QCOMPARE(saved.enabled, false);
        // The blanks around the name are ignored when it is checked but kept when it is saved; the
        // same goes for the condition's value below.
        QCOMPARE(saved.name, "  Photos ");
        QCOMPARE(saved.match, MatchMode::none);
        QCOMPARE(saved.conditions.size(), 2u);
        QCOMPARE(saved.conditions[1].value, " holiday ");
        QCOMPARE(saved.actions, original.actions);

        // An untouched built-in rule keeps its mark through the editor.
        Rule builtIn = BuiltInRules::all().front();
        QCOMPARE(fromJson(editor(builtIn)->savedRuleJson()).builtIn, builtIn.builtIn);
    }

    void titleNoticeAndHintFollowTheInputs() {
        Profile setup;
        setup.sourcePath = "/home/ann/Downloads";
        auto e = editor(Rule{}, setup);
        QCOMPARE(e->title(), "Edit Rule");
        e->setIsNew(true);
        QCOMPARE(e->title(), "New Rule");
        QVERIFY(e->noConditions());
        e->addCondition(3);
        QVERIFY(!e->noConditions());
        // No destination is set yet, so the hint falls back to the last part of the source path:
        // "/home/ann/Downloads" gives "Downloads".
        QVERIFY2(e->hint().startsWith(u"Folders are inside \u201C"_qs + fmt::shown("Downloads") +
                                      u"\u201D unless they start with ~/."_qs),
                 qPrintable(e->hint()));
        QVERIFY(e->hint().endsWith("{source} {counter}."));
        // The slash at the end must not leave the name empty: the hint is to show "Sorted". The
        // destination now takes the place of the source.
        setup.destinationPath = "/home/ann/Sorted/";
        QSignalSpy hint(e.get(), &RuleEditorModel::setupChanged);
        e->setSetupJson(jsonText(setup));
        QCOMPARE(hint.count(), 1);
        QVERIFY(e->hint().contains(u"\u201C"_qs + fmt::shown("Sorted") + u"\u201D"_qs));
        // Handing in the same setup again is no change, so the count stays at 1.
        e->setSetupJson(jsonText(setup));
        QCOMPARE(hint.count(), 1);
    }

    void actionsAddSwitchAndRemoveByTheirRows() {
        Rule rule;
        auto e = editor(rule);
        // Watches the model for as long as the test runs and fails it when the insert, remove and
        // change signals don't agree with the rows.
        QAbstractItemModelTester tester(e->actions());
        ActionRows& rows = *e->actions();
        e->addAction(0);
        QCOMPARE(rows.data(rows.index(0), ActionRows::PlaceholderRole).toString(), "Screenshots/{year}");
        e->setActionValue(0, "Docs");
        // Index 3 is trash. It takes no value, but "Docs" stays in the rule, so that switching
        // back to index 0 brings the text back.
        e->setActionKind(0, 3);
        QVERIFY(rows.data(rows.index(0), ActionRows::IsTrashRole).toBool());
        QCOMPARE(e->rule().actions[0].value, "Docs");
        e->setActionKind(0, 0);
        QCOMPARE(rows.data(rows.index(0), ActionRows::ValueRole).toString(), "Docs");
        e->addAction(5);
        QCOMPARE(e->rule().actions[1].kind, ActionKind::compress);
        QCOMPARE(rows.data(rows.index(1), ActionRows::PlaceholderRole).toString(), "Archives");
        // Removal goes by id, not by row. Once the first action is gone the compress action moves
        // up to row 0, so the same expression two lines on removes the other one.
        e->removeAction(QString::fromStdString(e->rule().actions[0].id.text()));
        QCOMPARE(rows.rowCount(), 1);
        e->removeAction(QString::fromStdString(e->rule().actions[0].id.text()));
        // The name check runs before the action check, so this also shows that the name of a
        // default Rule passes.
        QCOMPARE(e->problem(), "Add at least one action.");
    }

    // Changing the field replaces operator, value and unit by the new field's starter but keeps
    // the id. The row is thus changed in place, with one dataChanged and no removal, and a view
    // can keep its item for it.
    void fieldChangeTakesTheStarterUnderTheSameId() {
        Rule rule;
        rule.conditions.push_back(condition(ConditionField::name, "invoice"));
        const Uuid id = rule.conditions[0].id;
        auto e = editor(rule);
        QAbstractItemModelTester tester(e->conditions());
        ConditionRows& rows = *e->conditions();
        QSignalSpy dataChanged(&rows, &QAbstractItemModel::dataChanged);
        QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
        e->setConditionField(0, 3);
        QCOMPARE(removed.count(), 0);
        QCOMPARE(dataChanged.count(), 1);
        const Condition& size = e->rule().conditions[0];
        QCOMPARE(size.id, id);
        QCOMPARE(size.op, ConditionOp::greaterThan);
        // The text "invoice" is gone: it would mean nothing as a size, so the starter's 100 MB
        // stands in its place.
        QCOMPARE(size.value, "100");
        QCOMPARE(size.unit, "MB");
        QCOMPARE(rows.data(rows.index(0), ConditionRows::EditorRole).toString(), "amount");
        QCOMPARE(rows.data(rows.index(0), ConditionRows::UnitsRole).toStringList(),
                 (QStringList{"KB", "MB", "GB"}));
        // Index 11 is a field without a value editor, so the units of the size must go as well.
        e->setConditionField(0, 11);
        QCOMPARE(rows.data(rows.index(0), ConditionRows::EditorRole).toString(), "none");
        QVERIFY(rows.data(rows.index(0), ConditionRows::UnitsRole).toStringList().isEmpty());
        QCOMPARE(e->rule().conditions[0].id, id);
    }

    void valueEditorsWriteTheirValues() {
        Rule rule;
        // One row for each kind of value editor tested here: text, amount with unit, age with
        // unit, and item type. The row numbers below follow this order.
        rule.conditions = {
            condition(ConditionField::name, "shot"), condition(ConditionField::size, "100", "MB"),
            condition(ConditionField::dateAdded, "30", "days"), condition(ConditionField::itemType, "file")};
        auto e = editor(rule);
        ConditionRows& rows = *e->conditions();
        auto role = [&](int row, int r) { return rows.data(rows.index(row), r); };

        QCOMPARE(role(0, ConditionRows::PlaceholderRole).toString(), "text");
        // The placeholder follows the operator, here changing to a sample pattern, while the typed
        // value stays.
        e->setConditionOp(0, 6);
        QCOMPARE(e->rule().conditions[0].op, ConditionOp::matches);
        QCOMPARE(role(0, ConditionRows::PlaceholderRole).toString(), "Screenshot*.png");
        QCOMPARE(e->rule().conditions[0].value, "shot");

        // The index counts within the row's own units, KB, MB, GB, so 2 is GB. In the date row
        // below, index 1 is weeks.
        e->setConditionUnit(1, 2);
        // A decimal comma is stored as typed, not turned into a point.
        e->setConditionValue(1, "1,5");
        QCOMPARE(e->rule().conditions[1].unit, "GB");
        QCOMPARE(e->rule().conditions[1].value, "1,5");
        QCOMPARE(role(1, ConditionRows::PlaceholderRole).toString(), "Amount");

        QVERIFY(role(2, ConditionRows::ShowsOldRole).toBool());
        e->setConditionUnit(2, 1);
        // With "within last" chosen the row no longer shows "old", which belongs to the starter's
        // operator.
        e->setConditionOp(2, 1);
        QCOMPARE(e->rule().conditions[2].unit, "weeks");
        QCOMPARE(e->rule().conditions[2].op, ConditionOp::withinLast);
        QVERIFY(!role(2, ConditionRows::ShowsOldRole).toBool());
        QCOMPARE(role(2, ConditionRows::UnitIndexRole).toInt(), 1);

        QCOMPARE(role(3, ConditionRows::ItemTypeIndexRole).toInt(), 0);
        e->setConditionItemType(3, 2);
        QCOMPARE(e->rule().conditions[3].value, "package");
        QCOMPARE(role(3, ConditionRows::ItemTypeIndexRole).toInt(), 2);

        // Removes the size row by its id; the date condition moves up from row 2 to row 1.
        e->removeCondition(QString::fromStdString(e->rule().conditions[1].id.text()));
        QCOMPARE(rows.rowCount(), 3);
        QCOMPARE(e->rule().conditions[1].field, ConditionField::dateAdded);
    }

    // The value is a list of kinds parted by commas, and choosing a kind switches it on or off in
    // that list. Each row gives the value before, the kind chosen, the value after and the title
    // shown for it.
    void kindsMenuChoices_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("titleAfter");
        QTest::newRow("a second kind is appended") << "image"
                                                   << "movie"
                                                   << "image,movie"
                                                   << "Image or Movie";
        QTest::newRow("a chosen kind is taken out") << "image,movie"
                                                    << "image"
                                                    << "movie"
                                                    << "Movie";
        // Taking out the one kind left is refused, so the value stays "movie".
        QTest::newRow("the last kind stays") << "movie"
                                             << "movie"
                                             << "movie"
                                             << "Movie";
        // The list is split with the blanks trimmed and joined again with bare commas, so "image,
        // movie" plus "pdf" becomes "image,movie,pdf".
        QTest::newRow("spaces go with the first choice") << "image, movie"
                                                         << "pdf"
                                                         << "image,movie,pdf"
                                                         << "Image or Movie or PDF";
        // An entry that is no known kind is kept and shown in the title as it stands, so a choice
        // in the menu doesn't drop it.
        QTest::newRow("an unknown entry stays") << "zzz,image"
                                                << "image"
                                                << "zzz"
                                                << "zzz";
        QTest::newRow("an unknown entry stays when adding") << "zzz"
                                                            << "image"
                                                            << "zzz,image"
                                                            << "zzz or Image";
        QTest::newRow("empty value: the first choice") << ""
                                                       << "pdf"
                                                       << "pdf"
                                                       << "PDF";
        // "Image" isn't the kind "image", so choosing "image" adds it instead of taking it out.
        // The title then reads the same twice: once the raw entry, once the kind's label.
        QTest::newRow("letter case counts") << "Image"
                                            << "image"
                                            << "Image,image"
                                            << "Image or Image";
    }
    void kindsMenuChoices() {
        QFETCH(QString, value);
        QFETCH(QString, chosen);
        QFETCH(QString, after);
        QFETCH(QString, titleAfter);
        Rule rule;
        rule.conditions = {condition(ConditionField::kind, value.toStdString())};
        auto e = editor(rule);
        e->chooseKind(0, chosen);
        QCOMPARE(QString::fromStdString(e->rule().conditions[0].value), after);
        ConditionRows& rows = *e->conditions();
        QCOMPARE(rows.data(rows.index(0), ConditionRows::KindsTitleRole).toString(), titleAfter);
    }

    void kindsMenuListsByLabelAndTicksTheChosen() {
        const auto& menu = conditionrow::kindMenu();
        // A kind missing from the menu, or listed twice, would change the size; the two ends below
        // pin the order.
        QCOMPARE(menu.size(), allFileKinds.size());
        QCOMPARE(menu.front(), FileKind::model3D);
        QCOMPARE(menu.back(), FileKind::ebook);
        Rule rule;
        rule.conditions = {condition(ConditionField::kind, "image, movie")};
        auto e = editor(rule);
        const QVariantList choices =
            e->conditions()->data(e->conditions()->index(0), ConditionRows::KindChoicesRole).toList();
        QStringList ticked;
        // The labels are gathered in menu order, and the value's blank after the comma must not
        // keep "movie" from being ticked.
        for (const QVariant& c : choices)
            if (c.toMap()["checked"].toBool()) ticked.append(c.toMap()["label"].toString());
        QCOMPARE(ticked, (QStringList{"Image", "Movie"}));
        QCOMPARE(conditionrow::kindsTitle(""), "");
    }

    void openingRunsOneScanWhateverIsHandedInLater() {
        Profile setup;
        setup.sourcePath = m_world->dir.path().toStdString();
        // Counted as a difference, since the model may have queued tasks of its own.
        const std::size_t before = m_world->tasks.pending.size();
        auto e = editor(Rule{}, setup);
        QCOMPARE(m_world->tasks.pending.size(), before + 1);
        setup.name = "Renamed";
        // The source path is the same and just the setup's name differs, so no second scan may be
        // queued; nor may typing a name queue one.
        e->setSetupJson(jsonText(setup));
        e->setName("typed");
        QCOMPARE(m_world->tasks.pending.size(), before + 1);
    }
};

QTEST_MAIN(RuleEditorTest)
#include "RuleEditorTest.moc"
