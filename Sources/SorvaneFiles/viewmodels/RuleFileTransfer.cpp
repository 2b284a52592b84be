/*
 * Moves a setup's rules in and out of rule files for a page that holds the setup as JSON. Both
 * invokable methods parse that JSON into a `Profile`, ask for a path through the dialog port and
 * hand over to the free functions in `rulefiles`, which do the file work without dialogs or a
 * model. An import returns the changed setup as JSON and leaves an alert on the model; an export
 * reports only a failure. Neither changes a stored setup here: what an import adds exists only in
 * the text it returns.
 */
#include "viewmodels/RuleFileTransfer.h"

#include "model/AppModel.h"
#include "model/AppServices.h"
#include "ports/Dialogs.h"

#include "model/RuleFile.h"
#include "values/TextKey.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace sorv::app {

namespace {

QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Any exception from parsing or converting becomes an absent value, so both callers stop on
// malformed JSON before a dialog opens.
std::optional<Profile> readSetup(const QString& text) {
    try {
        return json::as<Profile>(json::parse(text.toStdString()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

namespace rulefiles {

QString suggestedName(const std::string& setupName) {
    QString name = QString::fromUtf8(setupName.data(), static_cast<qsizetype>(setupName.size()));
    // A "/" would be taken as a folder separator in the suggested path: "Work/Home" becomes
    // "Work-Home rules." plus the extension.
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.replace(QChar(u'\0'), QLatin1Char('-'));
    return name + QStringLiteral(" rules.") + q(RuleFile::kFileExtension);
}

QString addedText(std::size_t count) {
    if (count == 0) return QStringLiteral("That file had no custom rules.");
    return QStringLiteral("Added ") + QString::number(count) +
           (count == 1 ? QStringLiteral(" rule") : QStringLiteral(" rules")) +
           QStringLiteral(u" at the top. They\u2019re switched on; check their order.");
}

Imported importFile(const Profile& draft, const QString& path) {
    const QFileInfo info(path);
    // Opening a pipe or a device would wait for a writer; such a thing is no rule file.
    if (info.exists() && !info.isFile())
        return {std::nullopt, q(RuleFile::ImportError::notARuleFile().what())};
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) return {std::nullopt, in.errorString()};
    // Asking for one byte over the limit tells a file that just fits from one too large: 1048576
    // bytes pass, while 1048577 or more fill the extra byte and are refused.
    const QByteArray bytes = in.read(kMaxBytes + 1);
    if (bytes.size() > kMaxBytes) return {std::nullopt, q(RuleFile::ImportError::notARuleFile().what())};
    // `read` gives back an empty array on failure as well as at the end of a file, so only `error`
    // tells the two apart.
    if (in.error() != QFileDevice::NoError) return {std::nullopt, in.errorString()};
    RuleFile file;
    try {
        file = RuleFile::decode(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const RuleFile::ImportError& error) {
        return {std::nullopt, q(error.what())};
    }
    // The rules go into a copy, so the caller's draft stays as it was on every path.
    Profile changed = draft;
    const std::size_t added = RuleFile::importRules(file, changed);
    if (added == 0) return {std::nullopt, addedText(0)};
    return {std::move(changed), addedText(added)};
}

std::optional<QString> exportFile(const Profile& setup, const QString& path) {
    std::string bytes;
    try {
        // Encoded in full before the output is opened, so a setup that cannot be encoded never
        // touches the disk.
        bytes = RuleFile(setup.rules, setup).encoded();
    } catch (const std::exception& error) {
        return q(error.what());
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return out.errorString();
    if (out.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        // Taken before `cancelWriting`, which puts its own error text in place of the cause.
        const QString error = out.errorString();
        out.cancelWriting();
        return error;
    }
    // Data still in the buffer is flushed here, so a write error can first show at this point.
    if (!out.commit()) return out.errorString();
    return std::nullopt;
}

} // namespace rulefiles

RuleFileTransfer::RuleFileTransfer(QObject* parent) : RuleFileTransfer(AppModel::shared(), parent) {}

RuleFileTransfer::RuleFileTransfer(AppModel& model, QObject* parent) : QObject(parent), m_model(model) {}

QString RuleFileTransfer::importRules(const QString& setupJson) {
    const auto draft = readSetup(setupJson);
    if (!draft) return {};
    const QString path = m_model.services().dialogs().chooseRuleFileToOpen();
    if (path.isEmpty()) return {};
    const rulefiles::Imported imported = rulefiles::importFile(*draft, path);
    // Set after a successful import too, where it carries the count; a cancelled dialog returned
    // earlier and leaves the model's alert alone.
    m_model.setAlert(imported.alert);
    return imported.draft ? q(json::dump(toJson(*imported.draft))) : QString();
}

void RuleFileTransfer::exportRules(const QString& setupJson) {
    const auto setup = readSetup(setupJson);
    if (!setup) return;
    const QString path =
        m_model.services().dialogs().chooseRuleFileToSave(rulefiles::suggestedName(setup->name));
    if (path.isEmpty()) return;
    if (const auto error = rulefiles::exportFile(*setup, path)) m_model.setAlert(*error);
}

} // namespace sorv::app
