#pragma once
// What the Qt Quick Tests of the settings window and the welcome guide put into, and read
// back from, the shared model's temporary data folder. QML reaches it as `fixture`.

#include <QObject>
#include <QStringList>
#include <QVariant>

namespace sorv::app {
class FakeDialogs;
}

namespace sorv::app::test {

class SettingsFixture : public QObject {
    Q_OBJECT
  public:
    /// On the dialogs the shared model asks.
    SettingsFixture(FakeDialogs& dialogs, QObject* parent) : QObject(parent), m_dialogs(dialogs) {}

    /// Forgets every stored setting and folder setup, and what the model copied of them.
    Q_INVOKABLE void clear();
    /// A stored setting as JSON text; empty when absent.
    Q_INVOKABLE QString setting(const QString& key) const;
    Q_INVOKABLE void setSetting(const QString& key, const QString& json);
    Q_INVOKABLE QStringList ignoreList() const;
    /// A keep-out lesson for the rule on names like `pattern`, learned `because`.
    Q_INVOKABLE void addLesson(const QString& rule, const QString& pattern, const QString& because);
    /// A suggestion to move files with the extension into `folder`, for a stored setup
    /// named `setup` (none when empty), with these examples.
    Q_INVOKABLE void addSuggestion(const QString& setup, const QString& extension, const QString& folder,
                                   const QStringList& examples);
    /// The number of rules of the stored setup named `setup`.
    Q_INVOKABLE int ruleCount(const QString& setup) const;
    Q_INVOKABLE void refreshModel();
    /// Makes a folder in the (test's) home folder; gives its path.
    Q_INVOKABLE QString makeHomeFolder(const QString& name);
    /// Makes empty files of these names in `folder` (made when missing).
    Q_INVOKABLE void makeFiles(const QString& folder, const QStringList& names);
    /// The rule file the next open dialog answers; empty cancels it.
    Q_INVOKABLE void setRuleFileAnswer(const QString& path);
    /// Forces the app's appearance ("light" or "dark"); empty follows the desktop again.
    Q_INVOKABLE void setAppearance(const QString& appearance);
    /// The folder the next folder dialogs answer; empty cancels them.
    Q_INVOKABLE void setFolderAnswer(const QString& path);
    /// How many folder dialogs were asked so far.
    Q_INVOKABLE int folderQuestions() const;

  private:
    FakeDialogs& m_dialogs;
};

} // namespace sorv::app::test
