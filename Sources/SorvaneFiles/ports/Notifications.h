#pragma once
// The desktop's notifications: posting one, and hearing which of its actions the user chose.
// Posting never waits; without a notification server nothing is shown and nothing is said.
// Main thread only.

#include <QObject>
#include <QString>

#include <optional>

namespace sorv::app {

class Notifications : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    /// Posts one notification. With `undoRunID` it offers "Undo" for that run, where the
    /// server can show actions.
    virtual void post(const QString& title, const QString& body, const std::optional<QString>& undoRunID) = 0;

  signals:
    /// The user chose an action of a notification this process posted: "UNDO" or "default",
    /// with the run the notification was posted for (absent when it offered none).
    void responded(const QString& action, const std::optional<QString>& runID);
};

} // namespace sorv::app
