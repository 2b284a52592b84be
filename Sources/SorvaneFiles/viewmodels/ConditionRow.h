#pragma once
// One line of the rule editor's conditions: a sentence of field, test, value and unit
// that edits one condition of the working copy in place.
//
// `conditionrow::` says what each control of a row shows and what it makes of the
// condition; `ConditionRows` is the list the editor's rows are drawn from, one row per
// condition, identified by the condition's id. A row keeps no state of its own: it reads
// the condition on each change, and a field change keeps the id so the row is edited in
// place rather than replaced. Main thread only.

#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "model/FileKind.h"
#include "model/Rule.h"

#include <string>
#include <string_view>
#include <vector>

namespace sorv::app {

namespace conditionrow {

/// The value editor a field gets.
enum class ValueEditor { text, amount, itemType, kinds, none };
ValueEditor valueEditor(ConditionField field);
/// Its name as the QML row chooses by ("text", "amount", "itemType", "kinds", "none").
QString valueEditorName(ConditionField field);
/// Whether the text field takes the row's free width (name, source, extension, tag).
bool valueTakesFreeWidth(ConditionField field);
/// The placeholder of the value's text field; empty for fields without one.
QString placeholder(const Condition& condition);
/// Whether "old" follows the unit picker: a field with units and the test "is more than".
bool showsOld(const Condition& condition);

/// The condition after the field picker chose `field`: that field's starting condition
/// under the old id.
Condition withField(const Condition& condition, ConditionField field);

struct ItemTypeChoice {
    const char* label;
    const char* value;
};
/// "a file" (file), "a folder" (folder), "an app or package" (package), "an alias" (alias).
const std::vector<ItemTypeChoice>& itemTypeChoices();

/// The kinds a kind condition's value names, in order: split at ",", each piece trimmed of
/// spaces and tabs, empty pieces dropped. Pieces that name no kind stay.
std::vector<std::string> chosenKinds(std::string_view value);
/// The kinds menu's title: each chosen entry's kind label (or the entry itself when it
/// names no kind), joined with " or ".
QString kindsTitle(std::string_view value);
/// Every kind, by label in code-point order ("3D model" first, "eBook" last).
const std::vector<FileKind>& kindMenu();
/// The value after choosing `kind` in the menu: a chosen kind is taken out unless it is
/// the only entry; any other is appended. Always written joined with "," and no spaces.
std::string choosingKind(std::string_view value, FileKind kind);

} // namespace conditionrow

/// The rows of the editor's conditions, over the working copy's list that the editor
/// owns. The editor changes the list only through these members, which announce each
/// change as the row's own insert, change or removal.
class ConditionRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The rule editor makes its rows.")

  public:
    enum Role {
        ConditionIdRole = Qt::UserRole + 1,
        FieldIndexRole, // position in the field picker
        OpIndexRole,    // position in the field's tests; -1 for one the field does not offer
        OpLabelsRole,   // the field's tests
        ValueRole,
        UnitRole,
        UnitsRole,     // the field's units; empty when it has none
        UnitIndexRole, // -1 for a unit the field does not offer
        ShowsOldRole,
        EditorRole, // conditionrow::valueEditorName
        FreeWidthRole,
        PlaceholderRole,
        ItemTypeIndexRole, // -1 for a value that is no item-type word
        KindsTitleRole,
        KindChoicesRole, // the kinds menu: {raw, label, checked} in menu order
    };

    explicit ConditionRows(std::vector<Condition>& conditions, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void append(Condition condition);
    void replace(int row, Condition condition);
    /// Removes every condition with that id.
    void removeId(const Uuid& id);
    /// Around a change of the whole list.
    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }

  private:
    std::vector<Condition>& m_conditions;
};

} // namespace sorv::app
