/*
 * Answers views' questions about the stored setups, role by role, and adds two operations to the
 * keyed list it builds on: moving a block of rows and pausing automation. The records stay in the
 * base class; moveBlock() hands it a reordered copy through assign(), while the pause flag lives
 * here and affects only the symbol.
 */
#include "model/ProfilesModel.h"

#include "model/Formatting.h"

#include "values/Json.h"

namespace sorv::app {

namespace {
QString q(const std::string& text) {
    return QString::fromStdString(text);
}
} // namespace

QString profileJson(const Profile& profile) {
    try {
        return q(json::dump(toJson(profile)));
    } catch (const std::exception&) {
        // A text that is not valid UTF-8 cannot be written as JSON: whoever asks gets
        // nothing rather than a broken text.
        return {};
    }
}

QVariant ProfilesModel::data(const QModelIndex& index, int role) const {
    // Turns away invalid and out-of-range indexes before at() uses them.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Profile& p = at(index);
    switch (role) {
    case ProfileIdRole:
        return q(p.id.text());
    case Qt::DisplayRole:
    case NameRole:
        return q(p.name);
    case SourcePathRole:
        return q(p.sourcePath);
    case DestinationPathRole:
        return p.destinationPath ? q(*p.destinationPath) : QString();
    case SymbolRole:
        // Pausing changes the symbol but not WatchesRole, which reports the setup's own setting.
        return p.automation.isOn() && !m_paused ? QStringLiteral("bolt.circle.fill")
                                                : QStringLiteral("folder.fill");
    case LastRunRole:
        return p.lastRun ? fmt::toQDateTime(*p.lastRun) : QDateTime();
    case WatchesRole:
        return p.automation.isOn();
    case ProfileJsonRole:
        return profileJson(p);
    default:
        return {};
    }
}

QHash<int, QByteArray> ProfilesModel::roleNames() const {
    return {{ProfileIdRole, "profileId"},   {NameRole, "name"},
            {SourcePathRole, "sourcePath"}, {DestinationPathRole, "destinationPath"},
            {SymbolRole, "symbol"},         {LastRunRole, "lastRun"},
            {WatchesRole, "watches"},       {ProfileJsonRole, "profileJson"}};
}

// Holds the roles data() answers except the id, so a role added there belongs here too.
QList<int> ProfilesModel::changeableRoles() const {
    return {Qt::DisplayRole, NameRole,    SourcePathRole, DestinationPathRole,
            SymbolRole,      LastRunRole, WatchesRole,    ProfileJsonRole};
}

// Order and repeats in `from` do not matter, and rows out of range are skipped; the block keeps
// its list order. Moving rows 0 and 2 of A, B, C, D to 3 leaves B, D as the rest, lowers the
// target from 3 to 1 and gives B, A, C, D.
void ProfilesModel::moveBlock(const QList<int>& from, int to) {
    const int n = count();
    std::vector<bool> moving(size_t(n), false);
    for (int i : from)
        if (i >= 0 && i < n) moving[size_t(i)] = true;
    std::vector<Profile> block, rest;
    // The target counts rows before the move; rows of the block above it come out first.
    int target = std::clamp(to, 0, n);
    for (int i = 0; i < n; ++i) {
        if (moving[size_t(i)]) {
            block.push_back(profiles()[size_t(i)]);
            if (i < to) --target;
        } else {
            rest.push_back(profiles()[size_t(i)]);
        }
    }
    if (block.empty()) return;
    rest.insert(rest.begin() + std::clamp(target, 0, int(rest.size())), block.begin(), block.end());
    assign(std::move(rest));
}

void ProfilesModel::setAutomationPaused(bool paused) {
    if (paused == m_paused) return;
    m_paused = paused;
    // The flag is stored first, so setups added later show the right symbol; an empty list has no
    // last row to name in the signal.
    if (count() == 0) return;
    emit dataChanged(index(0), index(count() - 1), {SymbolRole});
}

} // namespace sorv::app
