#pragma once
// The rules the learner proposes, as a list for QML, in the learner's order. The app model
// owns it and refills it each time it reads the learner again; a refill changes only the
// rows that changed. Accepting or dismissing one goes through the app model by the
// suggestion's id. Main thread only.

#include <QtQml/qqmlregistration.h>

#include "model/KeyedListModel.h"

#include "journal/Lesson.h"

namespace sorv::app {

class SuggestionsModel : public KeyedListModel<RuleSuggestion> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app model reads the suggestions")

    Q_PROPERTY(int count READ count NOTIFY countChanged)

  public:
    enum Role {
        SuggestionIdRole = Qt::UserRole + 1,
        ProfileIdRole, ///< the setup the rule would go into
        SummaryRole,   ///< "You moved 3 “.pdf” files into “Invoices” yourself."
        ExamplesRole,  ///< QStringList of item names
    };
    Q_ENUM(Role)

    explicit SuggestionsModel(QObject* parent = nullptr) : KeyedListModel(parent) {}

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return rowCount(); }

  signals:
    void countChanged();

  protected:
    QList<int> changeableRoles() const override {
        return {Qt::DisplayRole, ProfileIdRole, SummaryRole, ExamplesRole};
    }
    void rowCountChanged() override { emit countChanged(); }
};

} // namespace sorv::app
