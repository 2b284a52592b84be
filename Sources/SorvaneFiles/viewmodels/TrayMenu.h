#pragma once
// The tray icon's menu as data: a pure function of the values it shows. The tray lays the
// items out as a menu and rebuilds it only when these values change (every rebuild is sent
// over the bus to the panel).

#include <QList>
#include <QString>

#include <optional>

namespace sorv::app {
class AppModel;
}

namespace sorv::app::traymenu {

/// Everything the menu shows.
struct Values {
    struct Setup {
        QString id, name;
        bool operator==(const Setup&) const = default;
    };
    struct Offer {
        QString version, url;
        bool operator==(const Offer&) const = default;
    };

    std::optional<QString> lastResult;
    std::optional<QString> weekSummary;
    std::optional<Offer> update;
    bool automationPaused = false;
    int automatedSetups = 0; // setups that watch their folder or have a schedule
    QList<Setup> setups;     // in list order (none without an engine)
    std::optional<QString> undoTitle;
    std::optional<QString> undoRunID; // the run the undo item puts back
    bool operator==(const Values&) const = default;
};

enum class Kind { text, button, toggle, separator };
enum class Action { none, openUpdate, preview, undo, togglePause, history, open, quit };

struct Item {
    Kind kind = Kind::separator;
    QString text;
    Action action = Action::none;
    QString argument; // the offer's address, the setup's id or the run's id
    bool checked = false;
    bool operator==(const Item&) const = default;
};

/// "Automatic tidying is paused", "… is on for N folder(s)" or "… is off".
QString automationLine(bool paused, int automatedSetups);
/// Whether an offer's address may be opened: a valid https address.
bool isOpenableOffer(const QString& url);
/// What the menu shows of the model now.
Values valuesOf(const AppModel& model);
/// The menu's items, top to bottom.
QList<Item> items(const Values& values);

} // namespace sorv::app::traymenu
