#pragma once
// The rule editor's working copy of one rule of a folder setup, with everything the sheet
// shows about it: the title, the conditions and actions as rows, the action hint, the
// first problem that keeps it from being saved, and the live test.
//
// The editor is made anew for each opening, from the rule and the setup handed in; only
// the name, the match mode, the conditions and the actions are edited, and the rule's id,
// enabled flag and built-in kind go back as they came. Texts are kept exactly as typed;
// trimming serves only the checks. Nothing reaches the setup until the sheet saves.
// Main thread only.

#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "viewmodels/ConditionRow.h"
#include "viewmodels/LiveTest.h"

#include "model/Profile.h"
#include "model/Rule.h"

#include <optional>

namespace sorv::app {

class AppServices;

namespace ruleeditor {

/// The first check the rule fails, in the sheet's order, or empty when it may be saved.
QString problem(const Rule& rule);
/// The caption under the actions, naming the destination folder (the source folder when
/// the setup tidies in place).
QString hint(const Profile& setup);

} // namespace ruleeditor

/// The rows of the editor's actions, over the working copy's list the editor owns.
class ActionRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The rule editor makes its rows.")

  public:
    enum Role {
        ActionIdRole = Qt::UserRole + 1,
        KindIndexRole,
        ValueRole,
        IsTrashRole,
        PlaceholderRole,
    };

    explicit ActionRows(std::vector<RuleAction>& actions, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void append(RuleAction action);
    void replace(int row, RuleAction action);
    void removeId(const Uuid& id);
    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }

  private:
    std::vector<RuleAction>& m_actions;
};

class RuleEditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    /// The setup as the page holds it now, as its stored JSON; handed in again as it changes.
    Q_PROPERTY(QString setupJson READ setupJson WRITE setSetupJson NOTIFY setupChanged)
    /// The rule handed in, as its JSON; setting it starts the working copy afresh. Reading
    /// gives the working copy.
    Q_PROPERTY(QString ruleJson READ ruleJson WRITE setRuleJson NOTIFY ruleChanged)
    Q_PROPERTY(bool isNew READ isNew WRITE setIsNew NOTIFY isNewChanged)
    Q_PROPERTY(QString title READ title NOTIFY isNewChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY ruleChanged)
    Q_PROPERTY(int matchIndex READ matchIndex WRITE setMatchIndex NOTIFY ruleChanged)
    Q_PROPERTY(bool noConditions READ noConditions NOTIFY ruleChanged)
    /// The first problem, empty when the rule may be saved.
    Q_PROPERTY(QString problem READ problem NOTIFY ruleChanged)
    Q_PROPERTY(QString hint READ hint NOTIFY setupChanged)
    Q_PROPERTY(sorv::app::ConditionRows* conditions READ conditions CONSTANT)
    Q_PROPERTY(sorv::app::ActionRows* actions READ actions CONSTANT)
    Q_PROPERTY(sorv::app::LiveTest* liveTest READ liveTest CONSTANT)
    Q_PROPERTY(QStringList matchLabels READ matchLabels CONSTANT)
    Q_PROPERTY(QStringList fieldLabels READ fieldLabels CONSTANT)
    Q_PROPERTY(QStringList actionLabels READ actionLabels CONSTANT)
    Q_PROPERTY(QStringList itemTypeLabels READ itemTypeLabels CONSTANT)

  public:
    /// On the shared model's services; tests hand in their own.
    explicit RuleEditorModel(QObject* parent = nullptr);
    explicit RuleEditorModel(AppServices& services, QObject* parent = nullptr);
    ~RuleEditorModel() override;

    QString setupJson() const;
    void setSetupJson(const QString& json);
    QString ruleJson() const;
    void setRuleJson(const QString& json);
    bool isNew() const { return m_isNew; }
    void setIsNew(bool isNew);
    QString title() const;
    QString name() const;
    void setName(const QString& name);
    int matchIndex() const;
    void setMatchIndex(int index);
    bool noConditions() const { return m_rule.conditions.empty(); }
    QString problem() const { return ruleeditor::problem(m_rule); }
    QString hint() const { return ruleeditor::hint(m_setup); }
    ConditionRows* conditions() { return &m_conditionRows; }
    ActionRows* actions() { return &m_actionRows; }
    LiveTest* liveTest() { return &m_liveTest; }
    QStringList matchLabels() const;
    QStringList fieldLabels() const;
    QStringList actionLabels() const;
    QStringList itemTypeLabels() const;

    const Rule& rule() const { return m_rule; }
    const Profile& setup() const { return m_setup; }

    // Conditions, by row.
    Q_INVOKABLE void addCondition(int fieldIndex);
    Q_INVOKABLE void setConditionField(int row, int fieldIndex);
    Q_INVOKABLE void setConditionOp(int row, int opIndex);
    Q_INVOKABLE void setConditionValue(int row, const QString& value);
    Q_INVOKABLE void setConditionUnit(int row, int unitIndex);
    Q_INVOKABLE void setConditionItemType(int row, int choiceIndex);
    /// A choice in a kind condition's menu (the kind's raw text).
    Q_INVOKABLE void chooseKind(int row, const QString& kind);
    Q_INVOKABLE void removeCondition(const QString& conditionId);

    // Actions, by row.
    Q_INVOKABLE void addAction(int kindIndex);
    Q_INVOKABLE void setActionKind(int row, int kindIndex);
    Q_INVOKABLE void setActionValue(int row, const QString& value);
    Q_INVOKABLE void removeAction(const QString& actionId);

    /// The working copy to hand over, or empty while it has a problem.
    Q_INVOKABLE QString savedRuleJson() const;

  signals:
    void setupChanged();
    void ruleChanged();
    void isNewChanged();

  private:
    void changed();
    Condition* conditionAt(int row);

    AppServices& m_services;
    Profile m_setup;
    Rule m_rule;
    bool m_isNew = false;
    bool m_setupGiven = false;
    ConditionRows m_conditionRows{m_rule.conditions};
    ActionRows m_actionRows{m_rule.actions};
    LiveTest m_liveTest;
};

} // namespace sorv::app
