#pragma once
// The duplicates screen's logic: the folder, the options, the search in the background
// with its progress, Stop, the error line, the copy to keep per set, and "Move n Extra
// Copies to Trash", which checks the sets again and hands a Trash plan to the model to run
// as an undoable `duplicates` run.
//
// Each search and each check before trashing is one generation of `LatestOnly` and
// carries the folder it was started for: a result that is no longer the newest is
// dropped, and the plan is built for the folder the sets came from. Progress texts are
// thinned on the search's own thread to one every 0.1 s before they are posted to the
// main thread. Main thread only.

#include "viewmodels/DuplicatesGroups.h"

#include "model/CancelFlag.h"
#include "model/LatestOnly.h"

#include "automation/Duplicates.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace sorv::app {

class AppModel;

namespace duplicates {

/// The number field's text in the locale: a whole number (group separators allowed) that
/// saturates at the 64-bit limits instead of failing; absent for text that is no number.
std::optional<std::int64_t> parseKB(const QString& text, const QLocale& locale = QLocale());
/// The finder's smallest size in bytes: KB taken as at least 0 and at most what fits once
/// multiplied by 1000, and at least 1 byte, so empty files never count.
std::int64_t minSizeBytes(std::int64_t kb);
QString trashButtonText(int extras);
QString confirmTitle(int extras);
QString sectionHeader(int sets, std::int64_t wasted);
QString droppedAlert(int dropped);

} // namespace duplicates

class DuplicatesScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT

    /// The folder searched (a path); empty until one is chosen.
    Q_PROPERTY(QString folder READ folder NOTIFY folderChanged)
    /// "Choose Folder…", or the folder with "~" for home.
    Q_PROPERTY(QString folderTitle READ folderTitle NOTIFY folderChanged)
    Q_PROPERTY(bool recursive READ recursive WRITE setRecursive NOTIFY recursiveChanged)
    /// The smallest size in KB, and as the field shows it.
    Q_PROPERTY(qint64 minSizeKB READ minSizeKB NOTIFY minSizeChanged)
    Q_PROPERTY(QString minSizeText READ minSizeText NOTIFY minSizeChanged)
    Q_PROPERTY(bool scanning READ scanning NOTIFY scanningChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool scanned READ scanned NOTIFY resultsChanged)
    /// The last failed search's message; empty when none.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(sorv::app::DuplicateGroupsModel* groups READ groups CONSTANT)
    Q_PROPERTY(bool hasGroups READ hasGroups NOTIFY resultsChanged)
    Q_PROPERTY(int extras READ extras NOTIFY resultsChanged)
    Q_PROPERTY(QString sectionHeader READ sectionHeader NOTIFY resultsChanged)
    Q_PROPERTY(QString trashButtonText READ trashButtonText NOTIFY resultsChanged)
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY resultsChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY resultsChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY resultsChanged)

  public:
    using Finder = std::function<std::vector<DuplicateGroup>(
        const std::string& folder, bool recursive, std::int64_t minSize, const IgnoreList& ignore,
        const Duplicates::Progress& progress, const Duplicates::IsCancelled& isCancelled)>;

    explicit DuplicatesScreen(QObject* parent = nullptr);
    /// On `model`, searching with `finder` (the core's finder when empty).
    explicit DuplicatesScreen(AppModel& model, Finder finder = {}, QObject* parent = nullptr);
    ~DuplicatesScreen() override;

    QString folder() const { return m_folder; }
    QString folderTitle() const;
    bool recursive() const { return m_recursive; }
    void setRecursive(bool recursive);
    qint64 minSizeKB() const { return m_minSizeKB; }
    QString minSizeText() const;
    /// Takes what the number field holds; text that is no number keeps the value.
    Q_INVOKABLE void setMinSizeText(const QString& text);
    bool scanning() const { return m_scanning; }
    QString status() const { return m_status; }
    bool scanned() const { return m_scanned; }
    QString error() const { return m_error; }
    DuplicateGroupsModel* groups() { return &m_groups; }
    bool hasGroups() const { return !m_groups.groups().empty(); }
    int extras() const;
    std::int64_t wasted() const;
    QString sectionHeader() const;
    QString trashButtonText() const { return duplicates::trashButtonText(extras()); }
    QString confirmTitle() const { return duplicates::confirmTitle(extras()); }
    QString emptyTitle() const;
    QString emptyText() const;
    /// How many progress texts reached the main thread so far.
    int statusUpdates() const { return m_statusUpdates; }

    /// Asks for the folder; a chosen one clears the results (and drops a search still going).
    Q_INVOKABLE void chooseFolder();
    /// Sets the folder as `chooseFolder` does with an answer.
    void setFolder(const QString& path);
    Q_INVOKABLE void scan();
    Q_INVOKABLE void stop();
    /// Keeps file `file` of set `group`.
    Q_INVOKABLE void choose(int group, int file);
    /// Checks the sets again and has the model move the extra copies to the Trash.
    Q_INVOKABLE void trashExtras();

  signals:
    void folderChanged();
    void recursiveChanged();
    void minSizeChanged();
    void scanningChanged();
    void statusChanged();
    void resultsChanged();
    void errorChanged();

  private:
    // Where the search's thread posts its progress texts while the screen lives.
    struct StatusSink {
        std::mutex lock;
        DuplicatesScreen* owner = nullptr;
    };

    void setScanning(bool scanning);
    void setStatus(const QString& status);
    void setError(const QString& error);
    void setResults(std::vector<DuplicateGroup> groups, std::string folder, bool scanned);
    void dropWork();

    AppModel& m_model;
    Finder m_finder;
    QString m_folder;
    bool m_recursive = true;
    qint64 m_minSizeKB = 1;
    bool m_scanning = false;
    QString m_status;
    bool m_scanned = false;
    QString m_error;
    DuplicateGroupsModel m_groups;
    std::unique_ptr<CancelFlag> m_cancel;
    std::shared_ptr<StatusSink> m_sink;
    // Raised with every search, check and folder choice; progress of an older one is dropped.
    std::uint64_t m_generation = 0;
    int m_statusUpdates = 0;
    LatestOnly m_work;
};

} // namespace sorv::app
