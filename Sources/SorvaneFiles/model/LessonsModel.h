#pragma once
// What the learner has learned, as a list for QML, in the learner's order. The app model
// owns it and refills it each time it reads the learner again; a refill changes only the
// rows that changed. Main thread only.

#include <QtQml/qqmlregistration.h>

#include "model/KeyedListModel.h"

#include "journal/Lesson.h"

namespace sorv::app {

class LessonsModel : public KeyedListModel<Lesson> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app model reads the lessons")

    Q_PROPERTY(int count READ count NOTIFY countChanged)

  public:
    enum Role {
        LessonIdRole = Qt::UserRole + 1,
        SummaryRole,   ///< one sentence on what the lesson does
        BecauseRole,   ///< how it was learned
        CreatedRole,   ///< QDateTime
        ProfileIdRole, ///< the setup it counts in; empty when it counts in every one
    };
    Q_ENUM(Role)

    explicit LessonsModel(QObject* parent = nullptr) : KeyedListModel(parent) {}

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return rowCount(); }

  signals:
    void countChanged();

  protected:
    QList<int> changeableRoles() const override {
        return {Qt::DisplayRole, SummaryRole, BecauseRole, CreatedRole, ProfileIdRole};
    }
    void rowCountChanged() override { emit countChanged(); }
};

} // namespace sorv::app
