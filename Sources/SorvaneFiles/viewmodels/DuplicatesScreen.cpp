/*
 * Runs the duplicate search and the step that trashes the extra copies, both as background tasks
 * whose results come back to the main thread. A search copies its options, calls the finder off
 * the main thread, posts thinned progress through the shared sink and then fills the group list.
 * Trashing takes the sets from that list, checks them again in the background, builds a plan and
 * has the model execute it. Both share one task slot, the scanning flag and the generation
 * counter, so starting either drops the one before.
 */
#include "viewmodels/DuplicatesScreen.h"

#include "model/AppModel.h"
#include "model/AppServices.h"
#include "model/Formatting.h"
#include "ports/Clock.h"

#include "facade/Sorvane.h"
#include "model/EngineErrors.h"
#include "values/TextKey.h"

#include <QMetaObject>

#include <chrono>
#include <limits>

namespace sorv::app {

namespace {
constexpr auto kStatusInterval = std::chrono::milliseconds(100);
// The largest KB value that still fits 64 bits after the multiplication by 1000 in `minSizeBytes`.
constexpr std::int64_t kMaxKB = std::numeric_limits<std::int64_t>::max() / 1000;

QString q(const std::string& text) {
    return QString::fromStdString(text);
}
} // namespace

namespace duplicates {

std::optional<std::int64_t> parseKB(const QString& text, const QLocale& locale) {
    QString digits = text.trimmed();
    // Separators go before the digits are read, so the text `minSizeText` writes parses back:
    // "1,234" in an English locale gives 1234. Plain and no-break spaces are removed too, whatever
    // the locale's own separator is.
    digits.remove(locale.groupSeparator());
    digits.remove(QLatin1Char(' '));
    digits.remove(QChar(0x00A0));
    digits.remove(QChar(0x202F));
    if (digits.isEmpty()) return std::nullopt;
    bool negative = false;
    if (digits.startsWith(locale.negativeSign()) || digits.startsWith(u'-')) {
        negative = true;
        digits = digits.mid(1);
    } else if (digits.startsWith(locale.positiveSign()) || digits.startsWith(u'+')) {
        digits = digits.mid(1);
    }
    // A sign with nothing after it is no number.
    if (digits.isEmpty()) return std::nullopt;
    std::int64_t value = 0;
    for (QChar c : digits) {
        const int digit = c.digitValue();
        if (digit < 0) return std::nullopt;
        // Tests before multiplying, since signed overflow is undefined. With 922337203685477580
        // read so far, a next digit 7 gives exactly the 64-bit maximum, while an 8 saturates.
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10)
            return negative ? std::numeric_limits<std::int64_t>::min()
                            : std::numeric_limits<std::int64_t>::max();
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

// Examples: 1 KB gives 1000 bytes, while 0 and -5 both clamp to 0 and come out as 1 byte.
std::int64_t minSizeBytes(std::int64_t kb) {
    const std::int64_t clamped = std::clamp<std::int64_t>(kb, 0, kMaxKB);
    return std::max<std::int64_t>(clamped * 1000, 1);
}

QString trashButtonText(int extras) {
    return QStringLiteral("Move %1 Extra %2 to Trash")
        .arg(extras)
        .arg(extras == 1 ? QStringLiteral("Copy") : QStringLiteral("Copies"));
}

QString confirmTitle(int extras) {
    return QStringLiteral("Move %1 duplicate %2 to the Trash?")
        .arg(extras)
        .arg(extras == 1 ? QStringLiteral("file") : QStringLiteral("files"));
}

QString sectionHeader(int sets, std::int64_t wasted) {
    return q(Plural::of(sets, "set")) + QStringLiteral(" · the selected copy is kept · ") +
           fmt::bytesFileStyle(wasted) + QStringLiteral(" can be freed");
}

QString droppedAlert(int dropped) {
    const bool one = dropped == 1;
    return QString::number(dropped) + (one ? QStringLiteral(" file has") : QStringLiteral(" files have")) +
           QStringLiteral(" changed since the search, so ") +
           (one ? QStringLiteral("it was") : QStringLiteral("they were")) +
           QStringLiteral(" left alone. Search again to check them.");
}

} // namespace duplicates

DuplicatesScreen::DuplicatesScreen(QObject* parent) : DuplicatesScreen(AppModel::shared(), {}, parent) {}

// An empty `finder` falls back to `Duplicates::find`; passing another one replaces the search but
// not the check in `trashExtras`, which calls `Duplicates` directly.
DuplicatesScreen::DuplicatesScreen(AppModel& model, Finder finder, QObject* parent)
    : QObject(parent), m_model(model), m_finder(finder ? std::move(finder) : Finder(&Duplicates::find)),
      m_groups(this), m_cancel(std::make_unique<CancelFlag>()), m_sink(std::make_shared<StatusSink>()),
      m_work(model.services().tasks()) {
    m_sink->owner = this;
}

DuplicatesScreen::~DuplicatesScreen() {
    // A search still going stops at its next file; nothing it posts reaches this screen.
    m_cancel->set();
    // Progress is posted with this lock held, so the screen cannot go away between the worker's
    // owner check and its post. Texts already queued are discarded by Qt along with the destroyed
    // object.
    std::lock_guard guard(m_sink->lock);
    m_sink->owner = nullptr;
}

QString DuplicatesScreen::folderTitle() const {
    return m_folder.isEmpty() ? QStringLiteral("Choose Folder…") : fmt::tilde(m_folder);
}

void DuplicatesScreen::setRecursive(bool recursive) {
    if (recursive == m_recursive) return;
    m_recursive = recursive;
    emit recursiveChanged();
}

QString DuplicatesScreen::minSizeText() const {
    return QLocale().toString(m_minSizeKB);
}

void DuplicatesScreen::setMinSizeText(const QString& text) {
    const auto parsed = duplicates::parseKB(text);
    // The value is stored as typed, even when negative; `minSizeBytes` brings it into range when a
    // search starts.
    if (parsed) m_minSizeKB = *parsed;
    // Also when unchanged: the field goes back to showing the value it stands for.
    emit minSizeChanged();
}

// Every file but one counts in each set: sets of 3 and 2 files give 3 extras. An empty set adds 0
// rather than -1.
int DuplicatesScreen::extras() const {
    int n = 0;
    for (const DuplicateGroup& g : m_groups.groups())
        n += g.files.empty() ? 0 : static_cast<int>(g.files.size()) - 1;
    return n;
}

std::int64_t DuplicatesScreen::wasted() const {
    std::int64_t bytes = 0;
    for (const DuplicateGroup& g : m_groups.groups())
        bytes += g.wasted();
    return bytes;
}

QString DuplicatesScreen::sectionHeader() const {
    return duplicates::sectionHeader(static_cast<int>(m_groups.groups().size()), wasted());
}

QString DuplicatesScreen::emptyTitle() const {
    return m_scanned ? QStringLiteral("No duplicates found") : QStringLiteral("Choose a folder to search");
}

QString DuplicatesScreen::emptyText() const {
    return m_scanned ? QStringLiteral("Every file in this folder is unique.")
                     : QStringLiteral("Downloads and Desktop often hold several copies of the same file.");
}

void DuplicatesScreen::setScanning(bool scanning) {
    if (scanning == m_scanning) return;
    m_scanning = scanning;
    emit scanningChanged();
}

void DuplicatesScreen::setStatus(const QString& status) {
    if (status == m_status) return;
    m_status = status;
    emit statusChanged();
}

void DuplicatesScreen::setError(const QString& error) {
    if (error == m_error) return;
    m_error = error;
    emit errorChanged();
}

// The list and `m_scanned` are both updated before the signal, because the bindings it wakes read
// the two together.
void DuplicatesScreen::setResults(std::vector<DuplicateGroup> groups, std::string folder, bool scanned) {
    m_groups.setGroups(std::move(groups), std::move(folder));
    m_scanned = scanned;
    emit resultsChanged();
}

// Abandons the running task without waiting for it. The new generation silences progress already
// queued, the flag asks the finder to stop, and scanning is cleared here because the dropped
// task's result handler will not do it.
void DuplicatesScreen::dropWork() {
    ++m_generation;
    m_work.cancel();
    m_cancel->set();
    setScanning(false);
}

void DuplicatesScreen::chooseFolder() {
    const QUrl chosen = m_model.chooseFolder(QStringLiteral("Search"),
                                             QStringLiteral("Choose a folder to search for duplicates"));
    if (chosen.isEmpty()) return;
    setFolder(chosen.toLocalFile());
}

void DuplicatesScreen::setFolder(const QString& path) {
    // A search or check still going was for the folder before: its result must not show
    // under this one.
    if (m_scanning) dropWork();
    m_folder = path;
    emit folderChanged();
    setResults({}, {}, false);
}

void DuplicatesScreen::scan() {
    if (m_folder.isEmpty()) return;
    if (m_scanning) dropWork();
    // The number travels with each progress text, which is shown only while it is still the
    // current one.
    const std::uint64_t generation = ++m_generation;
    setScanning(true);
    setError({});
    // Each search gets a fresh flag, as the previous one may already be set. The worker holds its
    // own handle, so an older search keeps seeing its own flag.
    m_cancel = std::make_unique<CancelFlag>();

    Sorvane* engine = m_model.engine();
    // Everything the worker needs from the screen and the store is copied here on the main thread,
    // so later edits to the options do not affect a running search. Without an engine nothing is
    // ignored.
    const IgnoreList ignore = engine ? engine->store().ignoreList() : IgnoreList{};
    const std::string folder = m_folder.toStdString();
    const bool recursive = m_recursive;
    const std::int64_t minSize = duplicates::minSizeBytes(m_minSizeKB);
    struct Found {
        std::vector<DuplicateGroup> groups;
        std::optional<QString> error;
        bool stopped = false;
    };
    m_work.run(
        TaskPriority::userInitiated,
        [finder = m_finder, folder, recursive, minSize, ignore, sink = m_sink, generation,
         cancel = m_cancel->shared(), &clock = m_model.services().clock()] {
            bool shownAny = false;
            std::chrono::steady_clock::time_point last{};
            const auto progress = [&](const std::string& text) {
                const auto now = clock.steady();
                // The first text passes whatever the clock reads, because `last` holds no real
                // time yet. After that a text is skipped unless more than 100 ms have gone by:
                // with one shown at 0 ms, those at 60 and 100 are dropped and one at 101 is
                // posted.
                if (shownAny && now - last <= kStatusInterval) return;
                shownAny = true;
                last = now;
                std::lock_guard guard(sink->lock);
                if (!sink->owner) return;
                DuplicatesScreen* owner = sink->owner;
                QMetaObject::invokeMethod(
                    owner,
                    [owner, generation, shown = q(text)] {
                        // Runs on the main thread, where the generation is also changed, so the
                        // comparison needs no lock.
                        if (owner->m_generation != generation) return;
                        ++owner->m_statusUpdates;
                        owner->setStatus(shown);
                    },
                    Qt::QueuedConnection);
            };
            Found found;
            try {
                found.groups = finder(folder, recursive, minSize, ignore, progress,
                                      [cancel] { return cancel->isSet(); });
            } catch (const std::exception& e) {
                found.error = q(e.what());
            }
            // Read after the finder returns, so a stopped search can be told from a complete one
            // even though both deliver groups.
            found.stopped = cancel->isSet();
            return found;
        },
        [this, folder](Found found) {
            setScanning(false);
            if (found.error) {
                // A failed search has not shown that every file is unique.
                setError(*found.error);
                // The groups of an earlier search stay listed after a failure; just the claim of a
                // completed search is withdrawn.
                if (m_scanned) {
                    m_scanned = false;
                    emit resultsChanged();
                }
                return;
            }
            // A stopped search still shows the sets it returned, but does not count as scanned, so
            // an empty list is not reported as "No duplicates found".
            setResults(std::move(found.groups), folder, !found.stopped);
        });
}

// Unlike `dropWork`, this leaves the task current: its result still arrives, clears the scanning
// flag and shows what was found.
void DuplicatesScreen::stop() {
    m_cancel->set();
}

void DuplicatesScreen::choose(int group, int file) {
    m_groups.choose(group, file);
}

void DuplicatesScreen::trashExtras() {
    if (m_folder.isEmpty() || !hasGroups()) return;
    if (m_scanning) dropWork();
    // Raised even when no search is going, so a late progress text cannot overwrite the checking
    // status set below.
    ++m_generation;
    std::vector<DuplicateGroup> groups = m_groups.groups();
    // The sets came from this folder, whichever folder is chosen now.
    const std::string folder = m_groups.folder();
    // The check counts as scanning, so choosing another folder or starting a search meanwhile
    // drops it and its plan is never executed.
    setScanning(true);
    setStatus(QStringLiteral("Checking the files again…"));
    struct Checked {
        int dropped = 0;
        std::shared_ptr<const Plan> plan;
    };
    m_work.run(
        TaskPriority::userInitiated,
        [groups = std::move(groups), folder] {
            Duplicates::Revalidated valid = Duplicates::revalidated(groups);
            return Checked{valid.dropped,
                           std::make_shared<const Plan>(Duplicates::plan(valid.groups, folder))};
        },
        [this](Checked checked) {
            setScanning(false);
            // The list is emptied before the plan runs, since its sets describe files that are
            // about to move. A new search is needed to fill it again.
            setResults({}, {}, false);
            if (checked.dropped > 0) m_model.setAlert(duplicates::droppedAlert(checked.dropped));
            // When the second check leaves nothing to move, no run is started.
            if (checked.plan->includedCount() >= 1)
                m_model.execute(checked.plan, QStringLiteral("Removing duplicates"), RunTrigger::duplicates);
        });
}

} // namespace sorv::app
