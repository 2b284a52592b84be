#include "viewmodels/IgnoreListEditor.h"

#include "model/AppModel.h"
#include "model/AppServices.h"
#include "model/Formatting.h"
#include "ports/PathChooser.h"

#include "facade/Sorvane.h"
#include "journal/Store.h"
#include "model/IgnoreList.h"
#include "values/PathText.h"

namespace sorv::app {

namespace ignorelist {

QString trimBlanks(const QString& text) {
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && blank(text[from]))
        ++from;
    while (to > from && blank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

bool canAdd(const QString& newEntry) {
    return !trimBlanks(newEntry).isEmpty();
}

Edit add(const QStringList& entries, const QString& newEntry) {
    const QString text = trimBlanks(newEntry);
    if (text.isEmpty() || entries.contains(text, Qt::CaseSensitive)) return {entries, newEntry, false};
    return {entries + QStringList{text}, QString(), true};
}

QStringList removing(const QStringList& entries, const QString& entry) {
    QStringList rest;
    for (const QString& e : entries)
        if (e != entry) rest.append(e);
    return rest;
}

QStringList appendingChosen(const QStringList& entries, const QString& path, const QString& home) {
    return entries + QStringList{fmt::tilde(path, home)};
}

QString display(const QString& entry, const QString& home) {
    return entry.startsWith(u'/') ? fmt::tilde(entry, home) : entry;
}

QString symbol(const QString& entry) {
    return entry.startsWith(u'/') || entry.startsWith(u'~') ? QStringLiteral("folder")
                                                            : QStringLiteral("textformat");
}

QString removeLabel(const QString& entry) {
    return QStringLiteral("Remove “") + entry + QStringLiteral("” from the ignore list");
}

} // namespace ignorelist

namespace {
QString home() {
    return QString::fromStdString(path::homeDirectory());
}
} // namespace

IgnoreListEditor::IgnoreListEditor(QObject* parent)
    : IgnoreListEditor(AppModel::shared(), AppModel::shared().services().paths(), parent) {}

IgnoreListEditor::IgnoreListEditor(AppModel& model, PathChooser& chooser, QObject* parent)
    : QObject(parent), m_model(model), m_chooser(chooser) {}

QStringList IgnoreListEditor::load() const {
    QStringList entries;
    if (Sorvane* engine = m_model.engine())
        for (const std::string& e : engine->store().ignoreList().entries)
            entries.append(QString::fromStdString(e));
    return entries;
}

void IgnoreListEditor::save(const QStringList& entries) {
    Sorvane* engine = m_model.engine();
    if (!engine) return;
    IgnoreList list;
    for (const QString& e : entries)
        list.entries.push_back(e.toStdString());
    engine->store().setIgnoreList(list);
}

QVariantMap IgnoreListEditor::add(const QStringList& entries, const QString& newEntry) {
    const ignorelist::Edit edit = ignorelist::add(entries, newEntry);
    if (edit.changed) save(edit.entries);
    return {{QStringLiteral("entries"), edit.entries}, {QStringLiteral("newEntry"), edit.newEntry}};
}

QStringList IgnoreListEditor::remove(const QStringList& entries, const QString& entry) {
    const QStringList rest = ignorelist::removing(entries, entry);
    save(rest);
    return rest;
}

QStringList IgnoreListEditor::choose(const QStringList& entries, bool folder) {
    const std::optional<QString> path = folder ? m_chooser.chooseFolder() : m_chooser.chooseFile();
    if (!path || path->isEmpty()) return entries;
    const QStringList grown = ignorelist::appendingChosen(entries, *path, home());
    save(grown);
    return grown;
}

QString IgnoreListEditor::display(const QString& entry) const {
    return ignorelist::display(entry, home());
}

} // namespace sorv::app
