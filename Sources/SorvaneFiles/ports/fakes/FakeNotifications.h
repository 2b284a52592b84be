#pragma once
// Notifications a test reads back, and answers it gives by hand.

#include "ports/Notifications.h"

#include <QList>

namespace sorv::app {

class FakeNotifications : public Notifications {
    Q_OBJECT
  public:
    struct Posted {
        QString title, body;
        std::optional<QString> undoRunID;
    };
    void post(const QString& title, const QString& body, const std::optional<QString>& undoRunID) override {
        posted.append({title, body, undoRunID});
    }
    void respond(const QString& action, const std::optional<QString>& runID) {
        emit responded(action, runID);
    }

    QList<Posted> posted;
};

} // namespace sorv::app
