/*
 * Carries a launch from one process to another and turns it into actions. ofThisProcess() captures
 * it, encode() frames it as a length and JSON, decode() checks that JSON on the receiving side,
 * and LaunchActions::from() sorts the arguments into links, files and a folder selection. Paths
 * travel as they were given and are resolved only in from(), against the sender's working folder,
 * so a relative path keeps its meaning in the running instance.
 */
#include "app/LaunchRequest.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

namespace sorv::app {

namespace {
constexpr auto kArguments = "arguments";
constexpr auto kWorkingFolder = "workingFolder";
constexpr auto kActivationToken = "activationToken";

bool hasScheme(const QString& argument) {
    // "sorvanefiles://…", "file:///…"; a path never starts with a scheme and a colon.
    const qsizetype colon = argument.indexOf(':');
    if (colon <= 0) return false;
    for (qsizetype i = 0; i < colon; ++i) {
        const QChar c = argument[i];
        const bool ok = (c.isLetter() && c.unicode() < 128) ||
                        (i > 0 && (c.isDigit() || c == '+' || c == '-' || c == '.'));
        if (!ok) return false;
    }
    return true;
}
} // namespace

LaunchRequest LaunchRequest::ofThisProcess(const QStringList& arguments) {
    LaunchRequest request;
    request.arguments = arguments.mid(1);
    request.workingFolder = QDir::currentPath();
    request.activationToken = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    if (request.activationToken.isEmpty())
        request.activationToken = qEnvironmentVariable("DESKTOP_STARTUP_ID");
    return request;
}

QByteArray LaunchRequest::encode() const {
    QJsonObject object;
    object[kArguments] = QJsonArray::fromStringList(arguments);
    object[kWorkingFolder] = workingFolder;
    object[kActivationToken] = activationToken;
    const QByteArray body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // The length leaves out its own four bytes: a body of 300 bytes is preceded by 00 00 01 2C.
    QByteArray message(4, '\0');
    qToBigEndian<quint32>(quint32(body.size()), message.data());
    return message + body;
}

std::optional<LaunchRequest> LaunchRequest::decode(const QByteArray& body) {
    if (body.size() > kMaxBytes) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.key() != kArguments && it.key() != kWorkingFolder && it.key() != kActivationToken)
            return std::nullopt;
    const QJsonValue arguments = object.value(kArguments);
    const QJsonValue folder = object.value(kWorkingFolder);
    const QJsonValue token = object.value(kActivationToken);
    // A missing key reads as undefined. That is accepted for the token, which then stays empty,
    // but refuses the message for the arguments and the folder.
    if (!arguments.isArray() || !folder.isString() || !(token.isString() || token.isUndefined()))
        return std::nullopt;
    LaunchRequest request;
    for (const QJsonValue& argument : arguments.toArray()) {
        if (!argument.isString()) return std::nullopt;
        request.arguments.append(argument.toString());
    }
    request.workingFolder = folder.toString();
    request.activationToken = token.toString();
    // A relative working folder would make every relative path mean something else.
    if (!request.workingFolder.isEmpty() && !QDir::isAbsolutePath(request.workingFolder)) return std::nullopt;
    return request;
}

LaunchActions LaunchActions::from(const LaunchRequest& request) {
    LaunchActions actions;
    // decode() lets an empty working folder through; relative paths then start at the root, so
    // "a.txt" becomes "/a.txt".
    const QDir base(request.workingFolder.isEmpty() ? QDir::rootPath() : request.workingFolder);
    const QStringList& args = request.arguments;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& argument = args[i];
        if (argument == QLatin1String("--tidy-folder")) {
            // The rest is the file manager's selection; only its first item counts, but
            // a selection led by a file must still be told apart from one led by a folder.
            QStringList paths;
            for (qsizetype j = i + 1; j < args.size(); ++j) {
                const QUrl url(args[j]);
                paths.append(hasScheme(args[j]) && url.isLocalFile()
                                 ? url.toLocalFile()
                                 : QDir::cleanPath(base.absoluteFilePath(args[j])));
            }
            // Set even when no path follows: the empty list still counts as a request, which
            // service::tidyFolder answers with its alert.
            actions.tidyFolder = paths;
            break;
        }
        // Other options are skipped, not taken for file names.
        if (argument.isEmpty() || argument.startsWith('-')) continue;
        if (hasScheme(argument))
            actions.urls.append(QUrl(argument));
        else
            actions.urls.append(QUrl::fromLocalFile(QDir::cleanPath(base.absoluteFilePath(argument))));
    }
    return actions;
}

} // namespace sorv::app
