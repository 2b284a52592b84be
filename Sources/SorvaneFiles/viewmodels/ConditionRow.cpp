#include "viewmodels/ConditionRow.h"

#include "values/TextKey.h"

#include <QVariantMap>

#include <algorithm>

namespace sorv::app {

namespace {

QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

template <class Range, class T> int indexIn(const Range& range, const T& value) {
    const auto it = std::find(range.begin(), range.end(), value);
    return it == range.end() ? -1 : static_cast<int>(it - range.begin());
}

} // namespace

namespace conditionrow {

ValueEditor valueEditor(ConditionField field) {
    switch (field) {
    case ConditionField::name:
    case ConditionField::source:
    case ConditionField::fileExtension:
    case ConditionField::tag:
        return ValueEditor::text;
    case ConditionField::size:
    case ConditionField::dateAdded:
    case ConditionField::dateCreated:
    case ConditionField::dateModified:
    case ConditionField::dateOpened:
        return ValueEditor::amount;
    case ConditionField::itemType:
        return ValueEditor::itemType;
    case ConditionField::kind:
        return ValueEditor::kinds;
    case ConditionField::unzippedCopy:
        return ValueEditor::none;
    }
    return ValueEditor::none;
}

QString valueEditorName(ConditionField field) {
    switch (valueEditor(field)) {
    case ValueEditor::text:
        return QStringLiteral("text");
    case ValueEditor::amount:
        return QStringLiteral("amount");
    case ValueEditor::itemType:
        return QStringLiteral("itemType");
    case ValueEditor::kinds:
        return QStringLiteral("kinds");
    case ValueEditor::none:
        break;
    }
    return QStringLiteral("none");
}

bool valueTakesFreeWidth(ConditionField field) {
    return valueEditor(field) == ValueEditor::text;
}

QString placeholder(const Condition& condition) {
    switch (condition.field) {
    case ConditionField::name:
    case ConditionField::source:
        return condition.op == ConditionOp::matches ? QStringLiteral("Screenshot*.png")
                                                    : QStringLiteral("text");
    case ConditionField::fileExtension:
        return QStringLiteral("jpg, png");
    case ConditionField::tag:
        return QStringLiteral("any tag");
    default:
        return valueEditor(condition.field) == ValueEditor::amount ? QStringLiteral("Amount") : QString();
    }
}

bool showsOld(const Condition& condition) {
    return !units(condition.field).empty() && condition.op == ConditionOp::olderThan;
}

Condition withField(const Condition& condition, ConditionField field) {
    Condition changed = Condition::starter(field);
    changed.id = condition.id;
    return changed;
}

const std::vector<ItemTypeChoice>& itemTypeChoices() {
    static const std::vector<ItemTypeChoice> choices{
        {"a file", "file"},
        {"a folder", "folder"},
        {"an app or package", "package"},
        {"an alias", "alias"},
    };
    return choices;
}

std::vector<std::string> chosenKinds(std::string_view value) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t end = value.find(',', start);
        if (end == std::string_view::npos) end = value.size();
        const std::string_view piece = TextKey::trimBlanks(value.substr(start, end - start));
        if (!piece.empty()) out.emplace_back(piece);
        start = end + 1;
    }
    return out;
}

QString kindsTitle(std::string_view value) {
    QStringList parts;
    for (const std::string& entry : chosenKinds(value)) {
        const auto kind = fileKindFromRaw(entry);
        parts.append(kind ? q(label(*kind)) : q(entry));
    }
    return parts.join(QStringLiteral(" or "));
}

const std::vector<FileKind>& kindMenu() {
    static const std::vector<FileKind> menu = [] {
        std::vector<FileKind> kinds(allFileKinds.begin(), allFileKinds.end());
        // UTF-8 bytes compare in code-point order: digits, then capitals, then small letters.
        std::stable_sort(kinds.begin(), kinds.end(),
                         [](FileKind a, FileKind b) { return label(a) < label(b); });
        return kinds;
    }();
    return menu;
}

std::string choosingKind(std::string_view value, FileKind kind) {
    std::vector<std::string> chosen = chosenKinds(value);
    const std::string rawText(raw(kind));
    const auto it = std::find(chosen.begin(), chosen.end(), rawText);
    if (it == chosen.end())
        chosen.push_back(rawText);
    else if (chosen.size() > 1)
        chosen.erase(it);
    std::string joined;
    for (const std::string& entry : chosen) {
        if (!joined.empty()) joined += ',';
        joined += entry;
    }
    return joined;
}

} // namespace conditionrow

ConditionRows::ConditionRows(std::vector<Condition>& conditions, QObject* parent)
    : QAbstractListModel(parent), m_conditions(conditions) {}

int ConditionRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_conditions.size());
}

QVariant ConditionRows::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Condition& c = m_conditions[static_cast<std::size_t>(index.row())];
    switch (role) {
    case ConditionIdRole:
        return q(c.id.text());
    case FieldIndexRole:
        return indexIn(allConditionFields, c.field);
    case OpIndexRole:
        return indexIn(operators(c.field), c.op);
    case OpLabelsRole: {
        QStringList labels;
        for (ConditionOp op : operators(c.field))
            labels.append(q(label(op)));
        return labels;
    }
    case ValueRole:
        return q(c.value);
    case UnitRole:
        return q(c.unit);
    case UnitsRole: {
        QStringList list;
        for (std::string_view unit : units(c.field))
            list.append(q(unit));
        return list;
    }
    case UnitIndexRole:
        return indexIn(units(c.field), std::string_view(c.unit));
    case ShowsOldRole:
        return conditionrow::showsOld(c);
    case EditorRole:
        return conditionrow::valueEditorName(c.field);
    case FreeWidthRole:
        return conditionrow::valueTakesFreeWidth(c.field);
    case PlaceholderRole:
        return conditionrow::placeholder(c);
    case ItemTypeIndexRole: {
        const auto& choices = conditionrow::itemTypeChoices();
        for (std::size_t i = 0; i < choices.size(); ++i)
            if (c.value == choices[i].value) return static_cast<int>(i);
        return -1;
    }
    case KindsTitleRole:
        return conditionrow::kindsTitle(c.value);
    case KindChoicesRole: {
        const std::vector<std::string> chosen = conditionrow::chosenKinds(c.value);
        QVariantList list;
        for (FileKind kind : conditionrow::kindMenu()) {
            const bool checked = std::find(chosen.begin(), chosen.end(), raw(kind)) != chosen.end();
            list.append(QVariantMap{{"raw", q(raw(kind))}, {"label", q(label(kind))}, {"checked", checked}});
        }
        return list;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> ConditionRows::roleNames() const {
    return {
        {ConditionIdRole, "conditionId"},
        {FieldIndexRole, "fieldIndex"},
        {OpIndexRole, "opIndex"},
        {OpLabelsRole, "opLabels"},
        {ValueRole, "value"},
        {UnitRole, "unit"},
        {UnitsRole, "units"},
        {UnitIndexRole, "unitIndex"},
        {ShowsOldRole, "showsOld"},
        {EditorRole, "valueEditor"},
        {FreeWidthRole, "freeWidth"},
        {PlaceholderRole, "placeholder"},
        {ItemTypeIndexRole, "itemTypeIndex"},
        {KindsTitleRole, "kindsTitle"},
        {KindChoicesRole, "kindChoices"},
    };
}

void ConditionRows::append(Condition condition) {
    const int row = static_cast<int>(m_conditions.size());
    beginInsertRows({}, row, row);
    m_conditions.push_back(std::move(condition));
    endInsertRows();
}

void ConditionRows::replace(int row, Condition condition) {
    if (row < 0 || row >= rowCount()) return;
    m_conditions[static_cast<std::size_t>(row)] = std::move(condition);
    const QModelIndex at = index(row);
    emit dataChanged(at, at);
}

void ConditionRows::removeId(const Uuid& id) {
    for (int row = rowCount() - 1; row >= 0; --row) {
        if (m_conditions[static_cast<std::size_t>(row)].id != id) continue;
        beginRemoveRows({}, row, row);
        m_conditions.erase(m_conditions.begin() + row);
        endRemoveRows();
    }
}

} // namespace sorv::app
