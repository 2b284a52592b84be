#pragma once
// What one launch of the program asks for: its arguments, the folder it was started in
// and the desktop's activation token. A second launch sends it to the running instance
// as one message: a 4-byte big-endian length, then that many bytes of a JSON object
// with exactly the known keys ("arguments": array of texts, "workingFolder": text,
// "activationToken": text). Anything else is refused whole: the socket only takes
// connections of this user, but whatever arrives on it is still outside input.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace sorv::app {

struct LaunchRequest {
    QStringList arguments; // without the program's own name
    QString workingFolder;
    QString activationToken;

    /// A message may not exceed this (arguments of a selection of many files fit easily).
    static constexpr qsizetype kMaxBytes = 1 << 20;

    /// The request of this process: its arguments, working folder and the token the
    /// desktop left in XDG_ACTIVATION_TOKEN or DESKTOP_STARTUP_ID.
    static LaunchRequest ofThisProcess(const QStringList& arguments);

    /// The framed message (length included).
    QByteArray encode() const;
    /// The request in a message body (the bytes after the length); absent when it is not
    /// one.
    static std::optional<LaunchRequest> decode(const QByteArray& body);

    bool operator==(const LaunchRequest&) const = default;
};

/// What the arguments ask of the app.
struct LaunchActions {
    /// Links and files to hand to the app model, in the order given. A plain path is
    /// taken relative to the launch's working folder.
    QList<QUrl> urls;
    /// The file-manager entry's selection ("--tidy-folder PATH…"), when it was used.
    std::optional<QStringList> tidyFolder;

    static LaunchActions from(const LaunchRequest& request);
};

} // namespace sorv::app
