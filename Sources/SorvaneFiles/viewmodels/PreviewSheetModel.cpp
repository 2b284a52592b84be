/*
 * Derives what the preview sheet shows from the current PreviewState each time it is asked,
 * keeping no copies of texts or counts. The state name from state() drives the placeholder's
 * symbol, title and text, while the counts drive the subtitle and the footer. Changes in the
 * preview reach QML through signals that setPreview() relays or emits itself. Commands go the
 * other way, to the app model or its services. The preview is held by a QPointer and may vanish at
 * any time, so getters and commands have to cope with a null one.
 */
#include "viewmodels/PreviewSheetModel.h"

#include "model/AppModel.h"
#include "model/AppServices.h"
#include "model/Formatting.h"
#include "model/PlanItemsModel.h"
#include "model/PreviewState.h"
#include "ports/FileManager.h"
#include "ports/Workspace.h"

#include "values/PathText.h"
#include "values/TextKey.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace sorv::app {

namespace {
QString q(const std::string& text) {
    return QString::fromStdString(text);
}
// Time between closing the preview and starting the tidy, in milliseconds.
constexpr int kApprovalDelayMs = 350;
} // namespace

namespace previewtext {

// The first part is always there; the others appear only when their count is above zero. For
// example, (2, 5, 1, 0, 3, 0) gives "2 of 5 items will be tidied · 1 to the Trash · 3 already in
// place".
QString summary(int included, int total, int destructive, int unmatched, int alreadyInPlace, int skipped) {
    // The word follows the total, not the included count.
    QStringList parts{QStringLiteral("%1 of %2 %3 will be tidied")
                          .arg(included)
                          .arg(total)
                          .arg(total == 1 ? QStringLiteral("item") : QStringLiteral("items"))};
    if (destructive > 0) parts.append(QStringLiteral("%1 to the Trash").arg(destructive));
    if (unmatched > 0) parts.append(QStringLiteral("%1 stay (no rule)").arg(unmatched));
    if (alreadyInPlace > 0) parts.append(QStringLiteral("%1 already in place").arg(alreadyInPlace));
    if (skipped > 0) parts.append(QStringLiteral("%1 skipped").arg(skipped));
    return parts.join(QStringLiteral(" · "));
}

QString alreadyTidy(int unmatched) {
    if (unmatched < 1) return QStringLiteral("There’s nothing to tidy in this folder right now.");
    return QStringLiteral("No rule matches the ") + q(Plural::of(unmatched, "item")) +
           QStringLiteral(" here, so nothing would move. Add a rule or switch on more built-in rules.");
}

// With items for the Trash the noun is dropped and their number is shown in its place; otherwise
// the noun follows the included count.
QString tidyTitle(int included, int destructive) {
    if (destructive > 0) return QStringLiteral("Tidy %1 (%2 to Trash)").arg(included).arg(destructive);
    return QStringLiteral("Tidy %1 %2")
        .arg(included)
        .arg(included == 1 ? QStringLiteral("Item") : QStringLiteral("Items"));
}

QString trashQuestion(int destructive) {
    return QStringLiteral("Move %1 %2 to the Trash?")
        .arg(destructive)
        .arg(destructive == 1 ? QStringLiteral("item") : QStringLiteral("items"));
}

// Goes from the cheap tests to the costly one: permissions, then the name's ending, then the MIME
// type, which may need the file's content. One hit is enough to answer true.
bool mayRun(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir()) return false;
    constexpr auto anyExecute =
        QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther | QFileDevice::ExeUser;
    // One execute bit for anyone suffices: a file with mode 0755 stops here, one with 0644 goes on
    // to the tests below.
    if (info.permissions() & anyExecute) return true;
    // Launchers and app images count even without an execute bit. Lower case makes "Tool.AppImage"
    // match "appimage".
    const QString suffix = info.suffix().toLower();
    if (suffix == QLatin1String("desktop") || suffix == QLatin1String("appimage")) return true;
    static const QStringList programs{
        QStringLiteral("application/x-executable"),        QStringLiteral("application/x-pie-executable"),
        QStringLiteral("application/x-sharedlib"),         QStringLiteral("application/vnd.appimage"),
        QStringLiteral("application/x-shellscript"),       QStringLiteral("application/x-desktop"),
        QStringLiteral("application/x-ms-dos-executable"),
    };
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    // inherits() also accepts types derived from a listed one, so the list need not name each kind
    // of script or program.
    for (const QString& program : programs)
        if (type.inherits(program)) return true;
    return false;
}

} // namespace previewtext

PreviewSheetModel::PreviewSheetModel(QObject* parent) : PreviewSheetModel(AppModel::shared(), parent) {}

PreviewSheetModel::PreviewSheetModel(AppModel& model, QObject* parent)
    : QObject(parent), m_model(model), m_rows(new PlanItemsModel(this)) {}

// Moves the sheet to another preview, or to none. The old preview is disconnected first, so its
// later changes no longer reach this sheet, and the four signals at the end make QML read
// everything again.
void PreviewSheetModel::setPreview(PreviewState* preview) {
    if (preview == m_preview) return;
    if (m_preview) disconnect(m_preview, nullptr, this, nullptr);
    m_preview = preview;
    if (m_preview) {
        // Both signals are needed: the subtitle and the footer depend on the plan and the error
        // too, but their properties listen to countsChanged only.
        connect(m_preview, &PreviewState::changed, this, [this] {
            emit stateChanged();
            emit countsChanged();
        });
        connect(m_preview, &PreviewState::includedCountChanged, this, &PreviewSheetModel::countsChanged);
        connect(m_preview, &PreviewState::isTemporaryChanged, this, &PreviewSheetModel::temporaryChanged);
        // QPointers are already cleared when destroyed() is emitted, so the getters that QML calls
        // in response see no preview and return their empty answers.
        connect(m_preview, &QObject::destroyed, this, [this] {
            emit previewChanged();
            emit stateChanged();
            emit countsChanged();
            emit temporaryChanged();
        });
    }
    m_rows->setPreview(preview);
    emit previewChanged();
    emit stateChanged();
    emit countsChanged();
    emit temporaryChanged();
}

// The order of the tests matters: an error wins over a plan, and "planned" or "empty" is given
// only once a plan exists. Without a preview the answer is "looking".
QString PreviewSheetModel::state() const {
    if (!m_preview) return QStringLiteral("looking");
    if (!m_preview->error().isEmpty())
        return m_preview->needsAccess() ? QStringLiteral("needsAccess") : QStringLiteral("failed");
    if (!m_preview->hasPlan()) return QStringLiteral("looking");
    return m_preview->itemCount() > 0 ? QStringLiteral("planned") : QStringLiteral("empty");
}

QString PreviewSheetModel::title() const {
    return m_preview ? QStringLiteral("Preview: ") + fmt::shown(m_preview->profileName()) : QString();
}

QString PreviewSheetModel::subtitle() const {
    if (!m_preview || !m_preview->error().isEmpty()) return {};
    // With a plan the line sums it up; until then it names the folder being looked through.
    if (const auto& plan = m_preview->plan())
        return previewtext::summary(m_preview->includedCount(), m_preview->itemCount(),
                                    m_preview->destructiveCount(), plan->unmatched, plan->alreadyInPlace,
                                    m_preview->skippedCount());
    const QString folder = q(path::lastComponent(m_preview->profile().sourceURL()));
    return QStringLiteral("Looking through “") + fmt::shown(folder) + QStringLiteral("”…");
}

QString PreviewSheetModel::placeholderSymbol() const {
    const QString s = state();
    if (s == QLatin1String("needsAccess")) return QStringLiteral("lock.shield");
    if (s == QLatin1String("failed")) return QStringLiteral("exclamationmark.triangle");
    if (s == QLatin1String("empty")) return QStringLiteral("checkmark.circle");
    return {};
}

QString PreviewSheetModel::placeholderTitle() const {
    const QString s = state();
    if (s == QLatin1String("needsAccess")) return QStringLiteral("Sorvane File needs access");
    if (s == QLatin1String("failed")) return QStringLiteral("Can’t tidy this folder");
    if (s == QLatin1String("empty")) return QStringLiteral("Already tidy");
    return {};
}

QString PreviewSheetModel::placeholderText() const {
    const QString s = state();
    if (s == QLatin1String("needsAccess") || s == QLatin1String("failed"))
        return fmt::shown(m_preview->error());
    // state() gives "empty" only for a preview that has a plan, so neither needs checking here.
    if (s == QLatin1String("empty")) return previewtext::alreadyTidy(m_preview->plan()->unmatched);
    return {};
}

// Follows the included count, not the item count: with 5 items planned and none included, Tidy is
// hidden and cancelTitle() turns to "Close".
bool PreviewSheetModel::showTidy() const {
    return m_preview && m_preview->hasPlan() && m_preview->includedCount() > 0;
}

QString PreviewSheetModel::cancelTitle() const {
    return showTidy() ? QStringLiteral("Cancel") : QStringLiteral("Close");
}

QString PreviewSheetModel::tidyTitle() const {
    return m_preview ? previewtext::tidyTitle(m_preview->includedCount(), m_preview->destructiveCount())
                     : QString();
}

bool PreviewSheetModel::tidyDestructive() const {
    return m_preview && m_preview->destructiveCount() > 0;
}

bool PreviewSheetModel::tidyOnReturn() const {
    return m_preview && !m_preview->fromOutside();
}

QString PreviewSheetModel::trashQuestion() const {
    return m_preview ? previewtext::trashQuestion(m_preview->destructiveCount()) : QString();
}

bool PreviewSheetModel::showSaveAsSetup() const {
    return m_preview && m_preview->isTemporary();
}

void PreviewSheetModel::cancel() {
    m_model.setPreview(nullptr);
}

// Everything the tidy needs is taken from the preview before setPreview(nullptr) closes it, since
// m_preview may be null from then on.
void PreviewSheetModel::go() {
    if (!m_preview || !m_preview->plan()) return;
    // Only the service trigger is kept; a preview started in any other way is run as manual,
    // because the user approved it here.
    const RunTrigger trigger =
        m_preview->runTrigger() == RunTrigger::service ? RunTrigger::service : RunTrigger::manual;
    // Nobody changes the plan once approved: the tidy takes it as it is, without a copy.
    std::shared_ptr<const Plan> plan = m_preview->sharedPlan();
    const QString title = QStringLiteral("Tidying “") + q(plan->profileName) + QStringLiteral("”");
    m_model.setPreview(nullptr);
    // The lambda captures this pointer and not the sheet model, which may be gone when the timer
    // fires.
    AppModel* model = &m_model;
    QTimer::singleShot(kApprovalDelayMs, model,
                       [model, plan, title, trigger] { model->execute(plan, title, trigger); });
}

void PreviewSheetModel::tryAgain() {
    if (!m_preview) return;
    // A copy, so that the profile stays valid if startPreview() replaces the preview it came from.
    const Profile profile = m_preview->profile();
    m_model.startPreview(profile, m_preview->runTrigger(), m_preview->isTemporary(), false);
}

void PreviewSheetModel::grantAccess() {
    m_model.openPrivacySettings();
}

void PreviewSheetModel::saveAsSetup() {
    if (!m_preview) return;
    const QString folder = q(m_preview->profile().sourceURL());
    (void)m_model.addFolder(QUrl::fromLocalFile(folder), true, true);
    // The model is asked for its open preview after the folder is added, and there may be none.
    // Clearing the temporary mark is what takes the save button away.
    if (PreviewState* open = m_model.preview()) open->setIsTemporary(false);
}

// Gives an empty path for a missing preview or plan and for an index outside the plan, which the
// item commands take as "do nothing". With 5 items, 0 to 4 are valid.
QString PreviewSheetModel::itemPath(int item) const {
    if (!m_preview || !m_preview->hasPlan() || item < 0 || item >= m_preview->itemCount()) return {};
    return q(m_preview->item(item).item.url);
}

void PreviewSheetModel::reveal(int item) {
    const QString path = itemPath(item);
    if (!path.isEmpty()) m_model.services().fileManager().reveal(path);
}

void PreviewSheetModel::quickLook(int item) {
    const QString path = itemPath(item);
    if (path.isEmpty()) return;
    // Something that could run is shown in the file manager instead of being opened; folders and
    // ordinary documents go to the desktop's handler.
    if (previewtext::mayRun(path))
        m_model.services().fileManager().reveal(path);
    else
        m_model.services().workspace().openUrl(QUrl::fromLocalFile(path));
}

void PreviewSheetModel::alwaysLeaveAlone(int item) {
    const QString path = itemPath(item);
    if (path.isEmpty()) return;
    m_model.alwaysLeaveAlone(path);
    // The path was fetched before the model call, and the preview is checked again after it. The
    // item is then taken out of the current plan's selection as well, so this tidy leaves it too.
    if (m_preview) m_preview->setInclude({path}, false);
}

} // namespace sorv::app
