#pragma once
// The open preview: the setup being previewed, the plan once the engine has built it or
// the failure's text, and what asked for it. The app model makes one per preview it
// starts and publishes it as `AppModel.preview` (the preview sheet shows it); the plan
// is handed in shared, never copied, and handed on shared to the tidy that carries it
// out, after which the preview is closed and nobody changes the plan again.
//
// Views change it in place: items switched on and off (`setInclude` and its by-index
// forms), and `isTemporary` cleared once a made-up setup has been saved. The plan's
// groups (in order of first appearance, items in plan order) are worked out once when
// the plan arrives; the counts the sheet shows (included, to the Trash, per group) are
// kept up to date by each switch, so no switch walks the whole plan. One call that
// changes anything announces it once, with the items it changed; a call that changes
// nothing announces nothing. Main thread only.

#include <QList>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "model/Plan.h"
#include "model/Profile.h"
#include "values/Uuid.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace sorv::app {

class PreviewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app model makes previews")

    Q_PROPERTY(QString id READ idText CONSTANT)
    Q_PROPERTY(QString profileId READ profileId CONSTANT)
    /// The previewed setup's name, raw.
    Q_PROPERTY(QString profileName READ profileName CONSTANT)
    Q_PROPERTY(QString sourcePath READ sourcePath CONSTANT)
    Q_PROPERTY(QString trigger READ trigger CONSTANT)
    Q_PROPERTY(bool fromOutside READ fromOutside CONSTANT)
    Q_PROPERTY(bool isTemporary READ isTemporary WRITE setIsTemporary NOTIFY isTemporaryChanged)
    /// The engine has answered with a plan.
    Q_PROPERTY(bool hasPlan READ hasPlan NOTIFY changed)
    /// The failure's text; empty unless the preview failed.
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool needsAccess READ needsAccess NOTIFY changed)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY changed)
    Q_PROPERTY(int includedCount READ includedCount NOTIFY includedCountChanged)
    /// Included items that go to the Trash or replace an item that does.
    Q_PROPERTY(int destructiveCount READ destructiveCount NOTIFY includedCountChanged)
    Q_PROPERTY(int skippedCount READ skippedCount NOTIFY changed)
    Q_PROPERTY(int groupCount READ groupCount NOTIFY changed)
    Q_PROPERTY(QString warning READ warning NOTIFY changed)
    Q_PROPERTY(QString root READ root NOTIFY changed)

  public:
    /// One group of the plan, as the sheet lists it.
    struct Group {
        QString name;
        std::vector<int> items; // indexes into the plan's items, in plan order
        int included = 0;
        int destructive = 0; // items that are destructive, switched on or not
    };

    PreviewState(Profile profile, RunTrigger trigger, bool temporary, bool fromOutside,
                 QObject* parent = nullptr);

    const Uuid& id() const { return m_id; }
    QString idText() const { return QString::fromStdString(m_id.text()); }
    const Profile& profile() const { return m_profile; }
    QString profileId() const { return QString::fromStdString(m_profile.id.text()); }
    QString profileName() const { return QString::fromStdString(m_profile.name); }
    QString sourcePath() const { return QString::fromStdString(m_profile.sourcePath); }
    RunTrigger runTrigger() const { return m_trigger; }
    QString trigger() const {
        return QString::fromUtf8(raw(m_trigger).data(), qsizetype(raw(m_trigger).size()));
    }
    bool fromOutside() const { return m_fromOutside; }
    bool isTemporary() const { return m_temporary; }
    void setIsTemporary(bool temporary);

    /// The plan with the user's choices, once built; null before.
    const Plan* plan() const { return m_plan.get(); }
    /// The same plan, for handing to a tidy.
    std::shared_ptr<const Plan> sharedPlan() const { return m_plan; }
    bool hasPlan() const { return m_plan != nullptr; }
    QString error() const { return m_error; }
    bool needsAccess() const { return m_needsAccess; }
    int itemCount() const;
    int includedCount() const { return m_included; }
    int destructiveCount() const { return m_destructiveIncluded; }
    int skippedCount() const;
    int groupCount() const { return static_cast<int>(m_groups.size()); }
    QString warning() const;
    QString root() const;

    const std::vector<Group>& groups() const { return m_groups; }
    /// The group an item is listed in, and its place in that group.
    int groupOf(int item) const { return m_groupOf[static_cast<size_t>(item)]; }
    int placeInGroup(int item) const { return m_placeInGroup[static_cast<size_t>(item)]; }
    const PlanItem& item(int index) const { return m_plan->items[static_cast<size_t>(index)]; }
    /// The item whose path is `path`, or -1.
    int indexOf(const std::string& path) const;

    /// Switches the items whose path is one of `paths` (whole texts) to `value`. False
    /// when none changed (no plan, no such path, already so).
    Q_INVOKABLE bool setInclude(const QStringList& paths, bool value);
    bool setItemInclude(int item, bool value);
    bool setGroupInclude(int group, bool value);

    void setPlan(std::shared_ptr<Plan> plan);
    void setError(const QString& error, bool needsAccess);

  signals:
    void changed();
    void isTemporaryChanged();
    void includedCountChanged();
    /// Items (indexes) whose include flag one call changed; their groups' counts with them.
    void includesChanged(const QList<int>& items);

  private:
    // Flips one item whose flag differs from `value`, keeping the counts.
    void flip(int item, bool value);
    bool announce(const QList<int>& changed);

    Uuid m_id = Uuid::random();
    Profile m_profile;
    RunTrigger m_trigger;
    bool m_temporary;
    bool m_fromOutside;
    std::shared_ptr<Plan> m_plan;
    QString m_error;
    bool m_needsAccess = false;
    std::vector<Group> m_groups;
    std::vector<int> m_groupOf;
    std::vector<int> m_placeInGroup;
    std::unordered_map<std::string, int> m_byPath;
    int m_included = 0;
    int m_destructiveIncluded = 0;
};

} // namespace sorv::app
