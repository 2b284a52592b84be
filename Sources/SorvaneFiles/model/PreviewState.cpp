#include "model/PreviewState.h"

#include "model/PlanItemsModel.h"

namespace sorv::app {

PreviewState::PreviewState(Profile profile, RunTrigger trigger, bool temporary, bool fromOutside,
                           QObject* parent)
    : QObject(parent), m_profile(std::move(profile)), m_trigger(trigger), m_temporary(temporary),
      m_fromOutside(fromOutside), m_items(new PlanItemsModel(this)) {
    connect(m_items, &PlanItemsModel::includeChanged, this, &PreviewState::includedCountChanged);
}

void PreviewState::setIsTemporary(bool temporary) {
    if (temporary == m_temporary) return;
    m_temporary = temporary;
    emit isTemporaryChanged();
}

int PreviewState::itemCount() const {
    return m_plan ? static_cast<int>(m_plan->items.size()) : 0;
}
int PreviewState::includedCount() const {
    return m_items->includedCount();
}
int PreviewState::skippedCount() const {
    return m_plan ? static_cast<int>(m_plan->skipped.size()) : 0;
}
QString PreviewState::warning() const {
    return m_plan && m_plan->warning ? QString::fromStdString(*m_plan->warning) : QString();
}
QString PreviewState::root() const {
    return m_plan ? QString::fromStdString(m_plan->root) : QString();
}

void PreviewState::setPlan(std::shared_ptr<Plan> plan) {
    m_plan = std::move(plan);
    m_error.clear();
    m_needsAccess = false;
    m_items->show(&m_plan->items, m_plan->root);
    emit changed();
    emit includedCountChanged();
}

void PreviewState::setError(const QString& error, bool needsAccess) {
    m_items->show(nullptr, {});
    m_plan.reset();
    m_error = error;
    m_needsAccess = needsAccess;
    emit changed();
}

} // namespace sorv::app
