#pragma once
// The open preview: the setup being previewed, the plan once the engine has built it or
// the failure's text, and what asked for it. The app model makes one per preview it
// starts and publishes it as `AppModel.preview` (the preview sheet shows it); the plan
// is handed in shared, never copied, and handed on shared to the tidy that carries it out,
// after which the preview is closed and nobody changes the plan again. Views change it in place: items
// switched on and off through `items`, and `isTemporary` cleared once a made-up setup has been saved. Main
// thread only.

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "model/Plan.h"
#include "model/Profile.h"
#include "values/Uuid.h"

#include <memory>

namespace sorv::app {

class PlanItemsModel;

class PreviewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app model makes previews")

    Q_PROPERTY(QString id READ idText CONSTANT)
    Q_PROPERTY(QString profileId READ profileId CONSTANT)
    Q_PROPERTY(QString profileName READ profileName CONSTANT)
    Q_PROPERTY(QString sourcePath READ sourcePath CONSTANT)
    Q_PROPERTY(QString trigger READ trigger CONSTANT)
    Q_PROPERTY(bool fromOutside READ fromOutside CONSTANT)
    Q_PROPERTY(bool isTemporary READ isTemporary WRITE setIsTemporary NOTIFY isTemporaryChanged)
    /// The engine has answered: with a plan or with an error.
    Q_PROPERTY(bool hasPlan READ hasPlan NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool needsAccess READ needsAccess NOTIFY changed)
    Q_PROPERTY(sorv::app::PlanItemsModel* items READ items CONSTANT)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY changed)
    Q_PROPERTY(int includedCount READ includedCount NOTIFY includedCountChanged)
    Q_PROPERTY(int skippedCount READ skippedCount NOTIFY changed)
    Q_PROPERTY(QString warning READ warning NOTIFY changed)
    Q_PROPERTY(QString root READ root NOTIFY changed)

  public:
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
    PlanItemsModel* items() const { return m_items; }
    int itemCount() const;
    int includedCount() const;
    int skippedCount() const;
    QString warning() const;
    QString root() const;

    void setPlan(std::shared_ptr<Plan> plan);
    void setError(const QString& error, bool needsAccess);

  signals:
    void changed();
    void isTemporaryChanged();
    void includedCountChanged();

  private:
    Uuid m_id = Uuid::random();
    Profile m_profile;
    RunTrigger m_trigger;
    bool m_temporary;
    bool m_fromOutside;
    std::shared_ptr<Plan> m_plan;
    QString m_error;
    bool m_needsAccess = false;
    PlanItemsModel* m_items;
};

} // namespace sorv::app
