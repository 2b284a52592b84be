/*
 * Builds the tray menu in two steps: `valuesOf` copies what is needed out of the model, and
 * `items` turns that copy into rows without touching the model again. Because `Values` compares by
 * content, two snapshots can be checked for a difference before a menu is laid out. Optional
 * fields decide whether their row appears, and a button carries its target in `argument`.
 */
#include "viewmodels/TrayMenu.h"

#include "model/AppModel.h"
#include "model/Formatting.h"

#include <QUrl>

namespace sorv::app::traymenu {

QString automationLine(bool paused, int automatedSetups) {
    if (paused) return QStringLiteral("Automatic tidying is paused");
    if (automatedSetups > 0)
        return QStringLiteral("Automatic tidying is on for %1 %2")
            .arg(automatedSetups)
            .arg(automatedSetups == 1 ? QStringLiteral("folder") : QStringLiteral("folders"));
    return QStringLiteral("Automatic tidying is off");
}

bool isOpenableOffer(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    // The host check matters because a text such as "https:name" has the right scheme but names no
    // server.
    return parsed.isValid() && parsed.scheme() == QLatin1String("https") && !parsed.host().isEmpty();
}

QList<Item> items(const Values& v) {
    QList<Item> out;
    const auto text = [&](const QString& t) { out.append(Item{Kind::text, t, Action::none, {}, false}); };
    const auto button = [&](const QString& t, Action a, const QString& arg = {}) {
        out.append(Item{Kind::button, t, a, arg, false});
    };
    // A default `Item` is a separator, so changing the default of `kind` would change these rows.
    const auto separator = [&] { out.append(Item{}); };

    if (v.lastResult) text(*v.lastResult);
    if (v.weekSummary) text(*v.weekSummary);
    // An offer whose address fails the check gets no row at all, not even its version as text.
    if (v.update && isOpenableOffer(v.update->url))
        button(QStringLiteral("Sorvane File %1 is available…").arg(v.update->version), Action::openUpdate,
               v.update->url);
    text(automationLine(v.automationPaused, v.automatedSetups));
    separator();
    for (const auto& setup : v.setups)
        button(QStringLiteral("Preview & Tidy %1…").arg(fmt::shown(setup.name)), Action::preview, setup.id);
    separator();
    // Without a run id the undo item still appears, with an empty argument.
    if (v.undoTitle) button(*v.undoTitle, Action::undo, v.undoRunID.value_or(QString()));
    out.append(Item{Kind::toggle,
                    QStringLiteral("Pause Automatic Tidying"),
                    Action::togglePause,
                    {},
                    v.automationPaused});
    button(QStringLiteral("History & Undo…"), Action::history);
    button(QStringLiteral("Open Sorvane File"), Action::open);
    separator();
    button(QStringLiteral("Quit Sorvane File"), Action::quit);
    return out;
}

Values valuesOf(const AppModel& model) {
    Values v;
    // Empty text becomes an absent value, so `items` leaves the row out instead of adding a blank
    // one.
    const auto present = [](const QString& s) {
        return s.isEmpty() ? std::nullopt : std::optional<QString>(s);
    };
    v.lastResult = present(model.lastResult());
    v.weekSummary = present(model.weekSummary());
    if (const auto& offer = model.update())
        v.update = Values::Offer{QString::fromStdString(offer->version), QString::fromStdString(offer->url)};
    v.automationPaused = model.automationPaused();
    for (const Profile& p : model.profiles()) {
        // Counts the automated setups while every setup is listed: three setups with one automated
        // give three preview buttons and "on for 1 folder".
        if (p.automation.isOn()) ++v.automatedSetups;
        v.setups.append({QString::fromStdString(p.id.text()), QString::fromStdString(p.name)});
    }
    v.undoTitle = present(model.undoTitle());
    v.undoRunID = present(model.lastUndoableRunID());
    return v;
}

} // namespace sorv::app::traymenu
