#pragma once
// The rule editor's live test: how the rule being written would act on the setup's folder
// right now. The folder is scanned once per opening of the editor (the setup's own
// options, no ignore list); every later change of the working copy only matches the
// scanned items again, in C++.
//
// Matching that can touch the disk (the unzipped-copy check, the size of a folder that
// reports none, the newest modification inside a folder) runs on the task runner, newest
// request only, while the last figures stay shown; any other matching is quick and runs
// at once. The scan and those matches hold copies of what they need, so the editor may
// close while they run: their results then go nowhere.
//
// Main thread only, but for the work it hands to the task runner.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "model/LatestOnly.h"

#include "model/FileItem.h"
#include "model/Profile.h"
#include "model/Rule.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace sorv::app {

class Clock;

namespace livetest {

/// How many matches are listed by name.
inline constexpr int kShownMatches = 6;

/// The enabled rules before the one with `ruleID` in the setup's list; none when the
/// setup has no rule with that id (a new rule).
std::vector<Rule> rulesAbove(const Profile& setup, const Uuid& ruleID);

struct Figures {
    int scanned = 0;
    int matches = 0;                  // taken by the rule and by no rule above
    std::vector<FileItem> firstShown; // the first matches, in scan order
    int takenAbove = 0;               // taken by the rule and by a rule above too
    bool hasRulesAbove = false;
    bool operator==(const Figures&) const = default;
};

Figures figure(const std::vector<FileItem>& items, const Rule& rule, const std::vector<Rule>& above,
               DateTime now);

/// Whether matching these rules against these items may read the disk again.
bool touchesDisk(const Rule& rule, const std::vector<Rule>& above, const std::vector<FileItem>& items);

/// The folder's name as the texts show it: the last component of the source folder.
QString folderName(const Profile& setup);
QString checkingText(const QString& folder);
QString headline(const Figures& figures, const QString& folder);
/// "and 3 more", or empty.
QString moreLine(const Figures& figures);
/// The line about the rules above, or empty.
QString aboveLine(const Figures& figures);

} // namespace livetest

class LiveTest : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The rule editor makes its live test.")

    /// True until the scan has ended.
    Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
    Q_PROPERTY(QString checkingText READ checkingText NOTIFY changed)
    Q_PROPERTY(QString headline READ headline NOTIFY changed)
    /// The first matches: {name, symbol} each; names are raw.
    Q_PROPERTY(QVariantList shownMatches READ shownMatches NOTIFY changed)
    Q_PROPERTY(QString moreLine READ moreLine NOTIFY changed)
    Q_PROPERTY(QString aboveLine READ aboveLine NOTIFY changed)
    /// True while matching that reads the disk is under way; the figures shown are the last ones.
    Q_PROPERTY(bool working READ working NOTIFY changed)

  public:
    LiveTest(TaskRunner& tasks, Clock& clock, QObject* parent = nullptr);

    /// Starts the one scan of the setup's folder; later calls do nothing.
    void start(const Profile& setup);
    /// The working copy and the setup as they stand now; matched again once scanned.
    void update(const Rule& rule, const Profile& setup);

    bool scanning() const { return !m_items; }
    QString checkingText() const { return livetest::checkingText(m_folder); }
    QString headline() const;
    QVariantList shownMatches() const;
    QString moreLine() const;
    QString aboveLine() const;
    bool working() const { return m_working; }
    const livetest::Figures& figures() const { return m_figures; }

  signals:
    void changed();

  private:
    void recompute();
    void publish(livetest::Figures figures);

    Clock& m_clock;
    bool m_started = false;
    QString m_folder;
    Rule m_rule;
    Profile m_setup;
    std::shared_ptr<const std::vector<FileItem>> m_items; // absent while scanning
    livetest::Figures m_figures;
    bool m_working = false;
    // The scan has a channel of its own, so that a match request never drops it.
    LatestOnly m_scan;
    LatestOnly m_matching;
};

} // namespace sorv::app
