#pragma once
// The Ignore List tab's logic. The tab keeps the list being edited and the pattern
// field's text as its own view state; these functions say what each action makes of
// them, and the editor object stores the result and asks for paths.
//
// Entries that start with "/" or "~" are files or folders, anything else a name pattern.
// Every change replaces the whole stored list at once; without an engine nothing is read
// or stored. Main thread only.

#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace sorv::app {

class AppModel;
class PathChooser;

namespace ignorelist {

/// The text with spaces and tabs (not line breaks) taken off both ends.
QString trimBlanks(const QString& text);
/// Whether "Add" does anything for the field's text.
bool canAdd(const QString& newEntry);

struct Edit {
    QStringList entries;
    QString newEntry;
    bool changed = false; // whether the list changed (and so must be stored)
};
/// Adds the field's trimmed text; an empty text or one already listed with exactly the
/// same letters changes nothing and keeps the field's text.
Edit add(const QStringList& entries, const QString& newEntry);
/// Every element equal to `entry` removed, the rest in order.
QStringList removing(const QStringList& entries, const QString& entry);
/// A chosen item's path appended in its "~" form, even when already listed.
QStringList appendingChosen(const QStringList& entries, const QString& path, const QString& home);

/// How a row shows an entry: an absolute path in its "~" form, anything else as stored.
QString display(const QString& entry, const QString& home);
/// "folder" for a path entry, "textformat" for a name pattern.
QString symbol(const QString& entry);
/// The remove button's accessible name.
QString removeLabel(const QString& entry);

} // namespace ignorelist

class IgnoreListEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT

  public:
    /// On the shared model and chooser; tests hand in their own.
    explicit IgnoreListEditor(QObject* parent = nullptr);
    IgnoreListEditor(AppModel& model, PathChooser& chooser, QObject* parent = nullptr);

    /// The stored entries, in order; empty without an engine.
    Q_INVOKABLE QStringList load() const;
    /// Stores the list as it stands; does nothing without an engine.
    Q_INVOKABLE void save(const QStringList& entries);

    Q_INVOKABLE bool canAdd(const QString& newEntry) const { return ignorelist::canAdd(newEntry); }
    /// {entries, newEntry} after adding; stores the list when it changed.
    Q_INVOKABLE QVariantMap add(const QStringList& entries, const QString& newEntry);
    /// The list without `entry`, stored.
    Q_INVOKABLE QStringList remove(const QStringList& entries, const QString& entry);
    /// Asks for a file (`folder` false) or a folder; the list with it appended and stored,
    /// or unchanged when the user cancelled.
    Q_INVOKABLE QStringList choose(const QStringList& entries, bool folder);

    Q_INVOKABLE QString display(const QString& entry) const;
    Q_INVOKABLE QString symbol(const QString& entry) const { return ignorelist::symbol(entry); }
    Q_INVOKABLE QString removeLabel(const QString& entry) const { return ignorelist::removeLabel(entry); }

  private:
    AppModel& m_model;
    PathChooser& m_chooser;
};

} // namespace sorv::app
