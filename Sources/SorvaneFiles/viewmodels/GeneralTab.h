#pragma once
// The General settings tab's reads, writes and texts. The switches for opening at login
// and pausing bind to the model itself; this object covers what lives in the store's
// settings (history retention, the monthly update check) and the update texts.
//
// Without an engine the retention reads 90 and the update switch on, and neither is
// stored. Main thread only.

#include <QLocale>
#include <QObject>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace sorv {
struct DateTime;
struct UpdateInfo;
} // namespace sorv

namespace sorv::app {

class AppModel;
class Workspace;

namespace general {

inline constexpr const char* kCheckUpdatesKey = "checkUpdates";

struct RetentionChoice {
    const char* label;
    int days;
};
/// The retention picker's entries, in order.
inline constexpr RetentionChoice kRetentionChoices[] = {
    {"30 days", 30}, {"90 days", 90}, {"1 year", 365}, {"3 years", 1095}};
/// The picker row showing `days`; -1 when no entry has that many (nothing is picked then).
int retentionIndex(int days);

/// The update section's footer: the privacy sentence until a check has succeeded, then
/// only when it last did.
QString updateFooter(const std::optional<DateTime>& checkedAt, const QLocale& locale = QLocale());

struct DownloadLink {
    QString title;
    QUrl url;
};
/// The download link of an offer the model accepts, when its address is a valid https
/// address with a host.
std::optional<DownloadLink> downloadLink(const std::optional<UpdateInfo>& offer);

} // namespace general

class GeneralTab : public QObject {
    Q_OBJECT
    QML_ELEMENT

    /// [{label, days}] for the retention picker.
    Q_PROPERTY(QVariantList retentionChoices READ retentionChoices CONSTANT)
    Q_PROPERTY(bool checkUpdates READ checkUpdates WRITE setCheckUpdates NOTIFY checkUpdatesChanged)
    Q_PROPERTY(QString updateFooter READ updateFooter NOTIFY updateChanged)
    /// Empty while there is no offer to download.
    Q_PROPERTY(QString downloadTitle READ downloadTitle NOTIFY updateChanged)

  public:
    explicit GeneralTab(QObject* parent = nullptr);
    GeneralTab(AppModel& model, Workspace& workspace, QObject* parent = nullptr);

    QVariantList retentionChoices() const;
    Q_INVOKABLE int retentionIndex(int days) const { return general::retentionIndex(days); }
    /// The stored retention in days; 90 without an engine.
    Q_INVOKABLE int loadDays() const;
    /// Stores the retention; nothing is deleted until the engine next opens.
    Q_INVOKABLE void storeDays(int days);

    bool checkUpdates() const;
    void setCheckUpdates(bool on);
    QString updateFooter() const;
    QString downloadTitle() const;

    Q_INVOKABLE void checkNow();
    /// Opens the offer's download address (checked again first).
    Q_INVOKABLE void openDownload();
    Q_INVOKABLE void showWelcomeGuideAgain();

  signals:
    void checkUpdatesChanged();
    void updateChanged();

  private:
    AppModel& m_model;
    Workspace& m_workspace;
};

} // namespace sorv::app
