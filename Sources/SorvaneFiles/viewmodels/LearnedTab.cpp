#include "viewmodels/LearnedTab.h"

#include "model/AppModel.h"
#include "viewmodels/DateText.h"

#include "facade/Sorvane.h"
#include "journal/Learner.h"
#include "journal/Lesson.h"

namespace sorv::app {

namespace learned {

QString suggestionDetail(const RuleSuggestion& suggestion, const std::optional<QString>& setupName) {
    QStringList examples;
    for (std::size_t i = 0; i < suggestion.examples.size() && i < 2; ++i)
        examples.append(QString::fromStdString(suggestion.examples[i]));
    return QStringLiteral("For “") + setupName.value_or(QStringLiteral("a folder")) +
           QStringLiteral("” · e.g. ") + examples.join(QStringLiteral(", "));
}

QString lessonDetail(const Lesson& lesson, const QLocale& locale) {
    return QString::fromStdString(lesson.because) + QStringLiteral(" · ") +
           abbreviatedDate(lesson.created, locale);
}

QString forgetLabel(const Lesson& lesson) {
    return QStringLiteral("Forget this: ") + QString::fromStdString(lesson.summary());
}

} // namespace learned

LearnedTab::LearnedTab(QObject* parent) : LearnedTab(AppModel::shared(), parent) {}

LearnedTab::LearnedTab(AppModel& model, QObject* parent) : QObject(parent), m_model(model) {
    connect(&m_model, &AppModel::learningChanged, this, &LearnedTab::learningChanged);
    // A suggestion's line names its setup: a renamed or removed setup changes it.
    connect(&m_model, &AppModel::profilesChanged, this, &LearnedTab::learningChanged);
}

bool LearnedTab::learningEnabled() const {
    const Sorvane* engine = m_model.engine();
    return engine ? engine->learner().enabled() : true;
}

void LearnedTab::setLearningEnabled(bool on) {
    if (Sorvane* engine = m_model.engine()) engine->learner().setEnabled(on);
    emit learningEnabledChanged();
}

QVariantList LearnedTab::suggestions() const {
    QVariantList rows;
    for (const RuleSuggestion& s : m_model.suggestions()) {
        const QString setupID = QString::fromStdString(s.profileID.text());
        const auto setup = m_model.profile(setupID);
        const auto name = setup ? std::optional<QString>(QString::fromStdString(setup->name)) : std::nullopt;
        rows.append(QVariantMap{{QStringLiteral("id"), QString::fromStdString(s.id.text())},
                                {QStringLiteral("summary"), QString::fromStdString(s.summary())},
                                {QStringLiteral("detail"), learned::suggestionDetail(s, name)}});
    }
    return rows;
}

QVariantList LearnedTab::lessons() const {
    QVariantList rows;
    for (const Lesson& l : m_model.lessons())
        rows.append(QVariantMap{{QStringLiteral("id"), QString::fromStdString(l.id.text())},
                                {QStringLiteral("summary"), QString::fromStdString(l.summary())},
                                {QStringLiteral("detail"), learned::lessonDetail(l)},
                                {QStringLiteral("forgetLabel"), learned::forgetLabel(l)}});
    return rows;
}

bool LearnedTab::canReset() const {
    return !m_model.lessons().empty() || !m_model.suggestions().empty();
}

void LearnedTab::refresh() {
    m_model.refreshLearning();
}

void LearnedTab::acceptSuggestion(const QString& id) {
    m_model.acceptSuggestion(id);
}

void LearnedTab::dismissSuggestion(const QString& id) {
    m_model.dismissSuggestion(id);
}

void LearnedTab::forget(const QString& lessonID) {
    Sorvane* engine = m_model.engine();
    const auto id = Uuid::parse(lessonID.toStdString());
    if (!engine || !id) return;
    engine->learner().remove(*id);
    m_model.refreshLearning();
}

void LearnedTab::reset() {
    Sorvane* engine = m_model.engine();
    if (!engine) return;
    engine->learner().reset();
    m_model.refreshLearning();
}

} // namespace sorv::app
