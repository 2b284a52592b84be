/*
 * Holds the plan being previewed together with lookup tables and running counts derived from it.
 * setPlan() builds the tables in one pass and setError() empties them, so they describe the
 * current plan or nothing. The three ways to switch items check the request, send each item that
 * really changes through flip(), which adjusts the counts, and finish in announce(), which emits
 * the signals after the last flip so that listeners read final numbers.
 */
#include "model/PreviewState.h"

#include <algorithm>

namespace sorv::app {

PreviewState::PreviewState(Profile profile, RunTrigger trigger, bool temporary, bool fromOutside,
                           QObject* parent)
    : QObject(parent), m_profile(std::move(profile)), m_trigger(trigger), m_temporary(temporary),
      m_fromOutside(fromOutside) {}

void PreviewState::setIsTemporary(bool temporary) {
    if (temporary == m_temporary) return;
    m_temporary = temporary;
    emit isTemporaryChanged();
}

int PreviewState::itemCount() const {
    return m_plan ? static_cast<int>(m_plan->items.size()) : 0;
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

int PreviewState::indexOf(const std::string& path) const {
    const auto it = m_byPath.find(path);
    return it == m_byPath.end() ? -1 : it->second;
}

void PreviewState::flip(int index, bool value) {
    PlanItem& p = m_plan->items[static_cast<size_t>(index)];
    p.include = value;
    // The counts move by one without looking at the old flag, so calling this for an item already
    // at `value` would make them drift. Switching off a destructive item lowers three counts; the
    // group's destructive count stays, as it ignores the flag.
    const int step = value ? 1 : -1;
    m_included += step;
    if (p.isDestructive()) m_destructiveIncluded += step;
    m_groups[static_cast<size_t>(m_groupOf[static_cast<size_t>(index)])].included += step;
}

bool PreviewState::announce(const QList<int>& changed) {
    if (changed.isEmpty()) return false;
    emit includesChanged(changed);
    emit includedCountChanged();
    return true;
}

bool PreviewState::setInclude(const QStringList& paths, bool value) {
    if (!m_plan) return false;
    // Items in plan order, each once, whatever the order and repeats of `paths`.
    std::vector<int> wanted;
    wanted.reserve(static_cast<size_t>(paths.size()));
    for (const QString& path : paths) {
        const int i = indexOf(path.toStdString());
        if (i >= 0 && m_plan->items[static_cast<size_t>(i)].include != value) wanted.push_back(i);
    }
    std::sort(wanted.begin(), wanted.end());
    // A path given twice passes the check above twice, since nothing is flipped until later.
    // Without this step its item would be counted two times.
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    QList<int> changed;
    changed.reserve(static_cast<qsizetype>(wanted.size()));
    for (int i : wanted) {
        flip(i, value);
        changed.append(i);
    }
    return announce(changed);
}

bool PreviewState::setItemInclude(int index, bool value) {
    if (!m_plan || index < 0 || index >= itemCount()) return false;
    if (m_plan->items[static_cast<size_t>(index)].include == value) return false;
    flip(index, value);
    return announce({index});
}

bool PreviewState::setGroupInclude(int group, bool value) {
    if (!m_plan || group < 0 || group >= groupCount()) return false;
    QList<int> changed;
    // Flipping during the loop is fine: flip() alters the group's count but not its list of items,
    // and an item is in that list once.
    for (int i : m_groups[static_cast<size_t>(group)].items)
        if (m_plan->items[static_cast<size_t>(i)].include != value) {
            flip(i, value);
            changed.append(i);
        }
    return announce(changed);
}

// The plan must not be null, as it is read right away; a failure goes through setError().
void PreviewState::setPlan(std::shared_ptr<Plan> plan) {
    m_plan = std::move(plan);
    m_error.clear();
    m_needsAccess = false;
    m_groups.clear();
    m_byPath.clear();
    const size_t n = m_plan->items.size();
    m_groupOf.assign(n, 0);
    m_placeInGroup.assign(n, 0);
    m_byPath.reserve(n);
    m_included = 0;
    m_destructiveIncluded = 0;
    // Group names are few; an index by name keeps building linear in the items.
    std::unordered_map<std::string, int> groupByName;
    for (size_t i = 0; i < n; ++i) {
        const PlanItem& p = m_plan->items[i];
        // An item without a group of its own is listed under the name of its rule.
        const std::string& key = p.group.empty() ? p.ruleName : p.group;
        // A name seen for the first time gets the next free group number. Items in groups A, B, A
        // end up with m_groupOf 0, 1, 0 and m_placeInGroup 0, 0, 1.
        auto [it, added] = groupByName.try_emplace(key, static_cast<int>(m_groups.size()));
        if (added) m_groups.push_back({QString::fromStdString(key), {}, 0, 0});
        Group& g = m_groups[static_cast<size_t>(it->second)];
        m_groupOf[i] = it->second;
        m_placeInGroup[i] = static_cast<int>(g.items.size());
        g.items.push_back(static_cast<int>(i));
        if (p.include) {
            ++g.included;
            ++m_included;
            if (p.isDestructive()) ++m_destructiveIncluded;
        }
        if (p.isDestructive()) ++g.destructive;
        // emplace() keeps the first entry, so if two items share a path, indexOf() finds the
        // earlier one.
        m_byPath.emplace(p.item.url, static_cast<int>(i));
    }
    // Emitted once the tables are complete, because PlanItemsModel rebuilds its rows from them on
    // this signal.
    emit changed();
    emit includedCountChanged();
}

// Drops the plan along with what was derived from it; list models then find hasPlan() false and
// show no rows.
void PreviewState::setError(const QString& error, bool needsAccess) {
    m_plan.reset();
    m_groups.clear();
    m_groupOf.clear();
    m_placeInGroup.clear();
    m_byPath.clear();
    m_included = 0;
    m_destructiveIncluded = 0;
    m_error = error;
    m_needsAccess = needsAccess;
    emit changed();
    emit includedCountChanged();
}

} // namespace sorv::app
