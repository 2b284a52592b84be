/*
 * Edits one rule in memory for a QML sheet: JSON comes in through setRuleJson, index and text
 * setters change it, and savedRuleJson gives it back once ruleeditor::problem finds nothing. The
 * two row models work on the vectors inside m_rule by reference, so list edits go through them and
 * views hear of each row change. A rule edit then ends in changed(), which signals QML and feeds
 * the live test; the first setup handed in is what starts that test. Menu indexes are positions in
 * the same lists that supply the labels, and an index outside its list is ignored.
 */
#include "viewmodels/RuleEditorModel.h"

#include "model/AppModel.h"
#include "model/AppServices.h"
#include "model/Formatting.h"

#include "values/TextKey.h"

#include <algorithm>
#include <filesystem>

namespace sorv::app {

namespace {

QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool blank(const std::string& text) {
    return TextKey::trimBlanks(text).empty();
}

// A field that isn't listed passes the check with a blank value, so a new field that needs text
// must be added here.
bool needsConditionValue(ConditionField field) {
    switch (field) {
    case ConditionField::fileExtension:
    case ConditionField::size:
    case ConditionField::dateAdded:
    case ConditionField::dateCreated:
    case ConditionField::dateModified:
    case ConditionField::dateOpened:
    case ConditionField::source:
        return true;
    default:
        return false;
    }
}

// Keeps the order of the range, so a position picked in the menu can be resolved by at() against
// the same list.
template <class Range> QStringList labelsOf(const Range& range) {
    QStringList out;
    for (auto value : range)
        out.append(q(label(value)));
    return out;
}

// Turns a menu index into an element, returned by value. With three elements, 0 to 2 give one,
// while 3 and a cleared selection's -1 give nullopt.
template <class Range>
auto at(const Range& range, int index) -> std::optional<std::decay_t<decltype(range[0])>> {
    if (index < 0 || index >= static_cast<int>(std::size(range))) return std::nullopt;
    return range[static_cast<std::size_t>(index)];
}

} // namespace

namespace ruleeditor {

// The order of the checks decides which message shows: a rule with a blank name and no actions
// reports only the name.
QString problem(const Rule& rule) {
    if (blank(rule.name)) return QStringLiteral("Give the rule a name.");
    if (rule.actions.empty()) return QStringLiteral("Add at least one action.");
    // Trash and compress may have a blank value. This runs before the trash check, so trash beside
    // another action that still lacks its value first asks for that value.
    for (const RuleAction& a : rule.actions)
        if (a.kind != ActionKind::trash && a.kind != ActionKind::compress && blank(a.value))
            return QStringLiteral("Fill in every action.");
    if (rule.trashes() && rule.actions.size() > 1)
        return QStringLiteral(u"\u201CMove to Trash\u201D must be the only action.");
    // An empty condition list passes, as the loop has nothing to look at.
    for (const Condition& c : rule.conditions)
        if (needsConditionValue(c.field) && blank(c.value)) return QStringLiteral("Fill in every condition.");
    return {};
}

QString hint(const Profile& setup) {
    std::string path = setup.destinationURL();
    // A trailing slash would make filename() empty, so "/home/me/Sorted//" is cut to
    // "/home/me/Sorted" and shows as "Sorted". The size test keeps a lone "/" whole.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    std::string folder = std::filesystem::path(path).filename().string();
    // The root has no file name, so it is shown as "/" itself.
    if (folder.empty()) folder = path;
    return QStringLiteral(u"Folders are inside \u201C") + fmt::shown(q(folder)) +
           QStringLiteral(u"\u201D unless they start with ~/. Use / for subfolders. Tokens: {kind} {year} "
                          u"{month} {monthName} {day} {date} {time} {name} {ext} {source} {counter}.");
}

} // namespace ruleeditor

// Holds a reference to the list, so the owner must outlive this model and may replace the contents
// only between beginReset and endReset.
ActionRows::ActionRows(std::vector<RuleAction>& actions, QObject* parent)
    : QAbstractListModel(parent), m_actions(actions) {}

int ActionRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_actions.size());
}

QVariant ActionRows::data(const QModelIndex& index, int role) const {
    // Turns away invalid, foreign and out-of-range indexes before the row is used to index the
    // vector.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const RuleAction& a = m_actions[static_cast<std::size_t>(index.row())];
    switch (role) {
    case ActionIdRole:
        return q(a.id.text());
    case KindIndexRole:
        // The position in allActionKinds, matching the order of actionLabels. A kind absent from
        // that list would give its size, one past the last entry.
        return static_cast<int>(std::find(allActionKinds.begin(), allActionKinds.end(), a.kind) -
                                allActionKinds.begin());
    case ValueRole:
        return q(a.value);
    case IsTrashRole:
        return a.kind == ActionKind::trash;
    case PlaceholderRole:
        return q(placeholder(a.kind));
    default:
        return {};
    }
}

QHash<int, QByteArray> ActionRows::roleNames() const {
    return {{ActionIdRole, "actionId"},
            {KindIndexRole, "kindIndex"},
            {ValueRole, "value"},
            {IsTrashRole, "isTrash"},
            {PlaceholderRole, "placeholder"}};
}

// The new row number is the count before the insert: with two actions it is row 2. Qt needs the
// begin call before the vector changes and the end call after it.
void ActionRows::append(RuleAction action) {
    const int row = rowCount();
    beginInsertRows({}, row, row);
    m_actions.push_back(std::move(action));
    endInsertRows();
}

void ActionRows::replace(int row, RuleAction action) {
    if (row < 0 || row >= rowCount()) return;
    m_actions[static_cast<std::size_t>(row)] = std::move(action);
    // No roles are named, which tells views to reread them all; a new kind alters the index, the
    // trash flag and the placeholder together.
    emit dataChanged(index(row), index(row));
}

void ActionRows::removeId(const Uuid& id) {
    // Runs from the end so that an erase doesn't shift rows still to be visited. Every row with
    // the id goes, and an unknown id changes nothing.
    for (int row = rowCount() - 1; row >= 0; --row) {
        if (m_actions[static_cast<std::size_t>(row)].id != id) continue;
        beginRemoveRows({}, row, row);
        m_actions.erase(m_actions.begin() + row);
        endRemoveRows();
    }
}

RuleEditorModel::RuleEditorModel(QObject* parent) : RuleEditorModel(AppModel::shared().services(), parent) {}

// The row models bind to m_rule's vectors in their member initializers, so m_rule has to stay
// declared ahead of them.
RuleEditorModel::RuleEditorModel(AppServices& services, QObject* parent)
    : QObject(parent), m_services(services), m_liveTest(services.tasks(), services.clock()) {}

RuleEditorModel::~RuleEditorModel() = default;

QString RuleEditorModel::setupJson() const {
    return q(json::dump(toJson(m_setup)));
}

void RuleEditorModel::setSetupJson(const QString& text) {
    Profile setup;
    try {
        setup = json::as<Profile>(json::parse(text.toStdString()));
    } catch (const std::exception&) {
        // Not a setup: the editor works against an empty one (no folder, no rules above).
    }
    // The first setup always goes through, even when it equals the default m_setup; the comparison
    // alone would return early and the live test would never start.
    const bool first = !m_setupGiven;
    m_setupGiven = true;
    if (!first && setup == m_setup) return;
    m_setup = std::move(setup);
    emit setupChanged();
    // Started once, then updated on each real change. If the rule is assigned before the setup,
    // changed() has already called update ahead of this start.
    if (first) m_liveTest.start(m_setup);
    m_liveTest.update(m_rule, m_setup);
}

QString RuleEditorModel::ruleJson() const {
    return q(json::dump(toJson(m_rule)));
}

void RuleEditorModel::setRuleJson(const QString& text) {
    Rule rule;
    try {
        rule = json::as<Rule>(json::parse(text.toStdString()));
    } catch (const std::exception&) {
        // Not a rule: the editor starts from a fresh one.
    }
    // The assignment replaces both vectors at once, so both resets must enclose it. m_rule itself
    // stays in place, which keeps the row models' references valid. Equal text isn't filtered out:
    // handing in the same rule again still resets the rows.
    m_conditionRows.beginReset();
    m_actionRows.beginReset();
    m_rule = std::move(rule);
    m_actionRows.endReset();
    m_conditionRows.endReset();
    changed();
}

void RuleEditorModel::setIsNew(bool isNew) {
    if (isNew == m_isNew) return;
    m_isNew = isNew;
    emit isNewChanged();
}

QString RuleEditorModel::title() const {
    return m_isNew ? QStringLiteral("New Rule") : QStringLiteral("Edit Rule");
}

QString RuleEditorModel::name() const {
    return q(m_rule.name);
}

void RuleEditorModel::setName(const QString& name) {
    const std::string text = name.toStdString();
    // Writing back the same text ends here, so a field bound to name doesn't set off another round
    // of signals.
    if (text == m_rule.name) return;
    m_rule.name = text;
    changed();
}

int RuleEditorModel::matchIndex() const {
    return static_cast<int>(std::find(allMatchModes.begin(), allMatchModes.end(), m_rule.match) -
                            allMatchModes.begin());
}

void RuleEditorModel::setMatchIndex(int index) {
    const auto mode = at(allMatchModes, index);
    if (!mode || *mode == m_rule.match) return;
    m_rule.match = *mode;
    changed();
}

QStringList RuleEditorModel::matchLabels() const {
    return labelsOf(allMatchModes);
}

QStringList RuleEditorModel::fieldLabels() const {
    return labelsOf(allConditionFields);
}

QStringList RuleEditorModel::actionLabels() const {
    return labelsOf(allActionKinds);
}

QStringList RuleEditorModel::itemTypeLabels() const {
    QStringList out;
    for (const auto& choice : conditionrow::itemTypeChoices())
        out.append(QString::fromUtf8(choice.label));
    return out;
}

// The pointer leads into the vector and holds only until the list changes, so callers finish
// reading or copy the condition before they alter the rows.
Condition* RuleEditorModel::conditionAt(int row) {
    if (row < 0 || row >= static_cast<int>(m_rule.conditions.size())) return nullptr;
    return &m_rule.conditions[static_cast<std::size_t>(row)];
}

void RuleEditorModel::addCondition(int fieldIndex) {
    const auto field = at(allConditionFields, fieldIndex);
    if (!field) return;
    m_conditionRows.append(Condition::starter(*field));
    changed();
}

void RuleEditorModel::setConditionField(int row, int fieldIndex) {
    const Condition* c = conditionAt(row);
    const auto field = at(allConditionFields, fieldIndex);
    // Picking the field already set leaves the row's operator, value and unit untouched.
    if (!c || !field || *field == c->field) return;
    m_conditionRows.replace(row, conditionrow::withField(*c, *field));
    changed();
}

void RuleEditorModel::setConditionOp(int row, int opIndex) {
    const Condition* c = conditionAt(row);
    if (!c) return;
    // The index counts within the operators of the row's current field, so a field change has to
    // come before the operator is chosen.
    const auto op = at(operators(c->field), opIndex);
    if (!op || *op == c->op) return;
    // The edit is made on a copy and handed to replace(), so the row model makes the change;
    // writing through the pointer would bypass it.
    Condition edited = *c;
    edited.op = *op;
    m_conditionRows.replace(row, std::move(edited));
    changed();
}

void RuleEditorModel::setConditionValue(int row, const QString& value) {
    const Condition* c = conditionAt(row);
    const std::string text = value.toStdString();
    if (!c || c->value == text) return;
    Condition edited = *c;
    edited.value = text;
    m_conditionRows.replace(row, std::move(edited));
    changed();
}

void RuleEditorModel::setConditionUnit(int row, int unitIndex) {
    const Condition* c = conditionAt(row);
    if (!c) return;
    const auto unit = at(units(c->field), unitIndex);
    if (!unit || *unit == c->unit) return;
    Condition edited = *c;
    edited.unit = std::string(*unit);
    m_conditionRows.replace(row, std::move(edited));
    changed();
}

// Translates the choice into its stored value; setConditionValue then checks the row and skips an
// unchanged value.
void RuleEditorModel::setConditionItemType(int row, int choiceIndex) {
    const auto& choices = conditionrow::itemTypeChoices();
    if (choiceIndex < 0 || choiceIndex >= static_cast<int>(choices.size())) return;
    setConditionValue(row, QString::fromUtf8(choices[static_cast<std::size_t>(choiceIndex)].value));
}

void RuleEditorModel::chooseKind(int row, const QString& kindText) {
    const Condition* c = conditionAt(row);
    const auto kind = fileKindFromRaw(kindText.toStdString());
    if (!c || !kind) return;
    Condition edited = *c;
    // The old value goes in with the picked kind, so the result may depend on both. There is no
    // comparison afterwards: any valid pick signals a change.
    edited.value = conditionrow::choosingKind(c->value, *kind);
    m_conditionRows.replace(row, std::move(edited));
    changed();
}

// Goes by id, which still names the same condition after other rows have moved. Text that doesn't
// parse as an id is ignored.
void RuleEditorModel::removeCondition(const QString& conditionId) {
    const auto id = Uuid::parse(conditionId.toStdString());
    if (!id) return;
    m_conditionRows.removeId(*id);
    changed();
}

void RuleEditorModel::addAction(int kindIndex) {
    const auto kind = at(allActionKinds, kindIndex);
    if (!kind) return;
    // The fresh id lets removeAction find this row later. The value starts empty, so problem()
    // asks for it unless the kind is trash or compress.
    m_actionRows.append(RuleAction{Uuid::random(), *kind, {}});
    changed();
}

void RuleEditorModel::setActionKind(int row, int kindIndex) {
    const auto kind = at(allActionKinds, kindIndex);
    // The row is checked here because the action is copied out of the vector before replace()
    // makes its own check.
    if (!kind || row < 0 || row >= static_cast<int>(m_rule.actions.size())) return;
    RuleAction edited = m_rule.actions[static_cast<std::size_t>(row)];
    if (edited.kind == *kind) return;
    // The value stays, hidden while the kind is trash, and is saved with the action.
    edited.kind = *kind;
    m_actionRows.replace(row, std::move(edited));
    changed();
}

void RuleEditorModel::setActionValue(int row, const QString& value) {
    if (row < 0 || row >= static_cast<int>(m_rule.actions.size())) return;
    RuleAction edited = m_rule.actions[static_cast<std::size_t>(row)];
    const std::string text = value.toStdString();
    if (edited.value == text) return;
    edited.value = text;
    m_actionRows.replace(row, std::move(edited));
    changed();
}

void RuleEditorModel::removeAction(const QString& actionId) {
    const auto id = Uuid::parse(actionId.toStdString());
    if (!id) return;
    m_actionRows.removeId(*id);
    changed();
}

// Checks the rule afresh at the call, so an empty result means it was refused and problem() has
// the message.
QString RuleEditorModel::savedRuleJson() const {
    return problem().isEmpty() ? ruleJson() : QString();
}

// Call this only after m_rule holds the edit: directly connected handlers read it during the emit,
// before the live test gets the new rule.
void RuleEditorModel::changed() {
    emit ruleChanged();
    m_liveTest.update(m_rule, m_setup);
}

} // namespace sorv::app
