/*
 * Reads and changes the store and the learner of the shared model's engine directly, and sets what
 * the fake dialogs will answer. Most writes go past the model, so a test calls refreshModel()
 * after adding lessons or suggestions to have the model take them in. The engine must exist before
 * any of the stored data is touched.
 */
#include "SettingsFixture.h"

#include "model/AppModel.h"
#include "ports/fakes/FakeDialogs.h"
#include "theme/Appearance.h"

#include <QDir>
#include <QFile>

#include "facade/Sorvane.h"
#include "journal/Learner.h"
#include "journal/Lesson.h"
#include "journal/SQLite.h"
#include "journal/Store.h"
#include "values/PathText.h"

namespace sorv::app::test {

namespace {
Sorvane& engine() {
    Sorvane* e = AppModel::shared().engine();
    Q_ASSERT(e);
    return *e;
}
} // namespace

// The store is emptied first and the model reloaded after, since the other way round it would copy
// the old data again. The dialogs' answers and their count stay as they are.
void SettingsFixture::clear() {
    Store& store = engine().store();
    store.db().exec("DELETE FROM settings");
    for (const Profile& p : store.profiles())
        store.deleteProfile(p.id);
    AppModel::shared().reload();
    AppModel::shared().refreshLearning();
}

QString SettingsFixture::setting(const QString& key) const {
    const auto value = engine().store().settingJson(key.toStdString());
    // The text is JSON, so a stored string comes back with its quotes.
    return value ? QString::fromStdString(json::dump(*value)) : QString();
}

void SettingsFixture::setSetting(const QString& key, const QString& json) {
    engine().store().setSettingJson(key.toStdString(), json::parse(json.toStdString()));
}

QStringList SettingsFixture::ignoreList() const {
    QStringList out;
    for (const auto& e : engine().store().ignoreList().entries)
        out.append(QString::fromStdString(e));
    return out;
}

void SettingsFixture::addLesson(const QString& rule, const QString& pattern, const QString& because) {
    Learner& learner = engine().learner();
    // The learner takes whole lists, so the present lessons are read, added to and set again;
    // setting the new one alone would drop the others.
    auto lessons = learner.lessons();
    lessons.emplace_back(Lesson::Kind::keepOut, std::nullopt, rule.toStdString(), pattern.toStdString(),
                         because.toStdString());
    learner.setLessons(lessons);
}

void SettingsFixture::addSuggestion(const QString& setup, const QString& extension, const QString& folder,
                                    const QStringList& examples) {
    RuleSuggestion s;
    s.id = Uuid::random();
    // Without a setup name this random id stays, and the suggestion belongs to no stored setup.
    // With one, a setup is saved first and its id is used: "Photos" gets the source "~/Photos",
    // though no such folder is made here.
    s.profileID = Uuid::random();
    if (!setup.isEmpty()) {
        Profile p;
        p.name = setup.toStdString();
        p.sourcePath = "~/" + setup.toStdString();
        AppModel::shared().save(p);
        s.profileID = p.id;
    }
    s.match = "extension";
    s.value = extension.toStdString();
    s.folder = folder.toStdString();
    for (const QString& e : examples)
        s.examples.push_back(e.toStdString());
    s.created = DateTime::now();
    Learner& learner = engine().learner();
    auto all = learner.suggestions();
    all.push_back(s);
    learner.setSuggestions(all);
}

int SettingsFixture::ruleCount(const QString& setup) const {
    for (const Profile& p : engine().store().profiles())
        if (p.name == setup.toStdString()) return int(p.rules.size());
    // -1 tells a setup that isn't there from one with no rules, which gives 0.
    return -1;
}

void SettingsFixture::refreshModel() {
    AppModel::shared().refreshLearning();
}

QString SettingsFixture::makeHomeFolder(const QString& name) {
    const QString path = QString::fromStdString(path::homeDirectory()) + "/" + name;
    QDir().mkpath(path);
    return path;
}

void SettingsFixture::makeFiles(const QString& folder, const QStringList& names) {
    QDir().mkpath(folder);
    for (const QString& name : names) {
        QFile file(folder + "/" + name);
        if (file.open(QIODevice::WriteOnly)) file.write("x");
    }
}

void SettingsFixture::setRuleFileAnswer(const QString& path) {
    m_dialogs.openAnswer = path;
}

void SettingsFixture::setFolderAnswer(const QString& path) {
    m_dialogs.folderAnswer = path;
}

// The count runs on through the whole life of the dialogs, so a test compares it before and after
// a step.
int SettingsFixture::folderQuestions() const {
    return int(m_dialogs.folderPrompts.size());
}

void SettingsFixture::setAppearance(const QString& appearance) {
    Appearance::shared().applyOverride(appearance.toLatin1());
}

} // namespace sorv::app::test
