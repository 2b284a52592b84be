#include "viewmodels/LiveTest.h"

#include "model/Formatting.h"
#include "ports/Clock.h"

#include "engine/Scanner.h"
#include "model/IgnoreList.h"
#include "model/Matcher.h"
#include "values/TextKey.h"

#include <QVariantMap>

#include <algorithm>
#include <filesystem>

namespace sorv::app {

namespace {

QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

namespace livetest {

std::vector<Rule> rulesAbove(const Profile& setup, const Uuid& ruleID) {
    const auto at =
        std::find_if(setup.rules.begin(), setup.rules.end(), [&](const Rule& r) { return r.id == ruleID; });
    if (at == setup.rules.end()) return {};
    std::vector<Rule> above;
    for (auto it = setup.rules.begin(); it != at; ++it)
        if (it->enabled) above.push_back(*it);
    return above;
}

Figures figure(const std::vector<FileItem>& items, const Rule& rule, const std::vector<Rule>& above,
               DateTime now) {
    Figures f;
    f.scanned = static_cast<int>(items.size());
    f.hasRulesAbove = !above.empty();
    const Matcher::Prepared mine(rule, now);
    std::vector<Matcher::Prepared> others;
    others.reserve(above.size());
    for (const Rule& r : above)
        others.emplace_back(r, now);
    for (const FileItem& item : items) {
        if (!mine.matches(item)) continue;
        const bool takenFirst = std::any_of(others.begin(), others.end(),
                                            [&](const Matcher::Prepared& p) { return p.matches(item); });
        if (takenFirst) {
            ++f.takenAbove;
            continue;
        }
        if (f.matches < kShownMatches) f.firstShown.push_back(item);
        ++f.matches;
    }
    return f;
}

bool touchesDisk(const Rule& rule, const std::vector<Rule>& above, const std::vector<FileItem>& items) {
    bool anyField[3] = {false, false, false}; // unzipped copy, size, date modified
    auto look = [&](const Rule& r) {
        for (const Condition& c : r.conditions) {
            if (c.field == ConditionField::unzippedCopy) anyField[0] = true;
            if (c.field == ConditionField::size) anyField[1] = true;
            if (c.field == ConditionField::dateModified) anyField[2] = true;
        }
    };
    look(rule);
    for (const Rule& r : above)
        look(r);
    if (!anyField[0] && !anyField[1] && !anyField[2]) return false;
    for (const FileItem& item : items) {
        if (anyField[0] && !item.isDirectory) return true;
        if (anyField[1] && item.isDirectory && item.size == 0) return true;
        if (anyField[2] && item.isDirectory && !item.isSymlink) return true;
    }
    return false;
}

QString folderName(const Profile& setup) {
    std::string path = setup.sourceURL();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::string name = std::filesystem::path(path).filename().string();
    return q(name.empty() ? path : name);
}

QString checkingText(const QString& folder) {
    return QStringLiteral(u"Checking \u201C") + fmt::shown(folder) + QStringLiteral(u"\u201D\u2026");
}

QString headline(const Figures& f, const QString& folder) {
    return QStringLiteral("Matches ") + QString::number(f.matches) + QStringLiteral(" of ") +
           q(Plural::of(f.scanned, "item")) + QStringLiteral(u" in \u201C") + fmt::shown(folder) +
           QStringLiteral(u"\u201D right now");
}

QString moreLine(const Figures& f) {
    if (f.matches <= kShownMatches) return {};
    return QStringLiteral("and ") + QString::number(f.matches - kShownMatches) + QStringLiteral(" more");
}

QString aboveLine(const Figures& f) {
    if (f.takenAbove == 1)
        return QStringLiteral("1 more matches, but a rule above this one tidies it first.");
    if (f.takenAbove >= 2)
        return QString::number(f.takenAbove) +
               QStringLiteral(" more match, but rules above this one tidy them first.");
    if (f.hasRulesAbove) return QStringLiteral("Counted after the rules above this one.");
    return {};
}

} // namespace livetest

LiveTest::LiveTest(TaskRunner& tasks, Clock& clock, QObject* parent)
    : QObject(parent), m_clock(clock), m_scan(tasks), m_matching(tasks) {}

void LiveTest::start(const Profile& setup) {
    if (m_started) return;
    m_started = true;
    m_folder = livetest::folderName(setup);
    emit changed();
    m_scan.run(
        TaskPriority::userInitiated,
        [setup] {
            std::vector<FileItem> items;
            try {
                items = Scanner::scan(setup, IgnoreList{}).items;
            } catch (...) {
                // A folder that cannot be read shows 0 of 0 items; there is no error text.
            }
            return std::make_shared<const std::vector<FileItem>>(std::move(items));
        },
        [this](std::shared_ptr<const std::vector<FileItem>> items) {
            m_items = std::move(items);
            recompute();
        });
}

void LiveTest::update(const Rule& rule, const Profile& setup) {
    m_rule = rule;
    m_setup = setup;
    if (m_items) recompute();
}

void LiveTest::recompute() {
    std::vector<Rule> above = livetest::rulesAbove(m_setup, m_rule.id);
    const DateTime now = m_clock.now();
    if (!livetest::touchesDisk(m_rule, above, *m_items)) {
        m_matching.cancel();
        m_working = false;
        publish(livetest::figure(*m_items, m_rule, above, now));
        return;
    }
    if (!m_working) {
        m_working = true;
        emit changed();
    }
    m_matching.run(
        TaskPriority::userInitiated,
        [items = m_items, rule = m_rule, above = std::move(above), now] {
            return livetest::figure(*items, rule, above, now);
        },
        [this](livetest::Figures figures) {
            m_working = false;
            publish(std::move(figures));
        });
}

void LiveTest::publish(livetest::Figures figures) {
    m_figures = std::move(figures);
    emit changed();
}

QString LiveTest::headline() const {
    return m_items ? livetest::headline(m_figures, m_folder) : QString();
}

QVariantList LiveTest::shownMatches() const {
    QVariantList list;
    if (!m_items) return list;
    for (const FileItem& item : m_figures.firstShown)
        list.append(QVariantMap{{"name", q(item.name)}, {"symbol", q(symbol(item.kind))}});
    return list;
}

QString LiveTest::moreLine() const {
    return m_items ? livetest::moreLine(m_figures) : QString();
}

QString LiveTest::aboveLine() const {
    return m_items ? livetest::aboveLine(m_figures) : QString();
}

} // namespace sorv::app
