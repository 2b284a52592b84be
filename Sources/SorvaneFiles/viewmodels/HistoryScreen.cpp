#include "viewmodels/HistoryScreen.h"

#include "model/AppModel.h"
#include "model/AppServices.h"
#include "ports/FileManager.h"

#include "facade/Sorvane.h"

#include <filesystem>
#include <system_error>

namespace sorv::app {

namespace {
constexpr int kRunLimit = 500;
constexpr int kHitLimit = 100;

// Whether anything (a link too) is at the path, without following a last link.
bool somethingAt(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    return !error && status.type() != std::filesystem::file_type::not_found;
}
} // namespace

namespace history {

QString trimmed(const QString& query) {
    qsizetype first = 0;
    qsizetype end = query.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (first < end && blank(query[first]))
        ++first;
    while (end > first && blank(query[end - 1]))
        --end;
    return query.mid(first, end - first);
}

QString forgetMessage(int count) {
    if (count <= 0) return QStringLiteral("Nothing that old.");
    return QStringLiteral("Forgot ") + QString::number(count) + QStringLiteral(" old ") +
           (count == 1 ? QStringLiteral("tidy") : QStringLiteral("tidies")) +
           QStringLiteral(". Files weren’t touched, but those tidies can no longer be undone.");
}

QString forgetTitle(int days) {
    return QStringLiteral("Older Than ") + QString::number(days) + QStringLiteral(" Days");
}

} // namespace history

HistoryScreen::HistoryScreen(QObject* parent) : HistoryScreen(AppModel::shared(), parent) {}

HistoryScreen::HistoryScreen(AppModel& model, QObject* parent)
    : QObject(parent), m_model(model), m_runs(this), m_found(this), m_loads(model.services().tasks()),
      m_searches(model.services().tasks()), m_selection(model.services().tasks()),
      m_forgets(model.services().tasks()) {
    connect(&m_model, &AppModel::historyVersionChanged, this, &HistoryScreen::load);
    connect(&m_found, &SearchResultsModel::countChanged, this, &HistoryScreen::searchSettledChanged);
    load();
}

void HistoryScreen::setQuery(const QString& query) {
    if (query == m_query) return;
    m_query = query;
    emit queryChanged();
    search();
}

void HistoryScreen::setSelected(const QString& runID) {
    if (runID == m_selected) return;
    m_selected = runID;
    emit selectedChanged();
    resolveSelected();
}

QString HistoryScreen::noMovesText() const {
    return QStringLiteral("No moves of a file called “") + m_query + QStringLiteral("”.");
}

QString HistoryScreen::keptForText() const {
    return QStringLiteral("Kept for ") + QString::number(m_historyDays) + QStringLiteral(" days");
}

void HistoryScreen::load() {
    Sorvane* engine = m_model.engine();
    struct Loaded {
        std::vector<RunRecord> runs;
        int historyDays = 90;
    };
    m_loads.run(
        TaskPriority::userInitiated,
        [engine] {
            Loaded loaded;
            if (engine) {
                loaded.runs = engine->store().runs(kRunLimit);
                loaded.historyDays = engine->store().historyDays();
            }
            return loaded;
        },
        [this](Loaded loaded) {
            m_runs.replace(std::move(loaded.runs));
            if (loaded.historyDays != m_historyDays) {
                m_historyDays = loaded.historyDays;
                emit keptForChanged();
            }
        });
    // The typed text, spaces and all, asks for a search: it finds nothing for blanks.
    if (!m_query.isEmpty()) search();
    resolveSelected();
}

void HistoryScreen::search() {
    const QString text = history::trimmed(m_query);
    if (text.isEmpty()) {
        m_searches.cancel();
        m_found.replace({});
        setSearchSettled(true);
        return;
    }
    setSearchSettled(false);
    Sorvane* engine = m_model.engine();
    m_searches.run(
        TaskPriority::userInitiated,
        [engine, wanted = text.toStdString()] {
            std::vector<SearchHit> hits;
            if (!engine) return hits;
            for (Store::Found& found : engine->store().search(wanted, kHitLimit)) {
                const bool exists = somethingAt(found.nowAt);
                hits.push_back({std::move(found), exists});
            }
            return hits;
        },
        [this](std::vector<SearchHit> hits) {
            m_found.replace(std::move(hits));
            setSearchSettled(true);
        });
}

void HistoryScreen::setSearchSettled(bool settled) {
    if (settled == m_searchSettled) return;
    m_searchSettled = settled;
    emit searchSettledChanged();
}

void HistoryScreen::resolveSelected() {
    if (m_selected.isEmpty() || !m_model.engine()) {
        m_selection.cancel();
        setDetailKey({});
        return;
    }
    Sorvane* engine = m_model.engine();
    const std::string id = m_selected.toStdString();
    m_selection.run(
        TaskPriority::userInitiated, [engine, id] { return engine->store().run(id).has_value(); },
        [this, id](bool exists) {
            setDetailKey(exists ? QString::fromStdString(id) + QStringLiteral("-") +
                                      QString::number(m_model.historyVersion())
                                : QString());
        });
}

void HistoryScreen::setDetailKey(const QString& key) {
    if (key == m_detailKey) return;
    m_detailKey = key;
    emit detailKeyChanged();
}

void HistoryScreen::putBack(const QString& runID, const QString& item) {
    m_model.undo(runID, item, false);
}

void HistoryScreen::openTidy(const QString& runID) {
    setQuery({});
    setSelected(runID);
}

void HistoryScreen::showInFileManager(const QString& path) {
    m_model.services().fileManager().reveal(path);
}

void HistoryScreen::forget(int days) {
    Sorvane* engine = m_model.engine();
    if (!engine) {
        m_model.setAlert(history::forgetMessage(0));
        return;
    }
    m_forgets.run(
        TaskPriority::userInitiated, [engine, days] { return engine->store().deleteRuns(days); },
        [this](int count) {
            m_model.setAlert(history::forgetMessage(count));
            // Whatever named a forgotten run (the last undoable run, the Undo titles, the
            // week's summary) reads the journal again; this screen reloads with it.
            if (count > 0)
                m_model.runsForgotten();
            else
                load();
        });
}

} // namespace sorv::app
