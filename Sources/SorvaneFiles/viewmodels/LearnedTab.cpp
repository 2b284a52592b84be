#include "viewmodels/LearnedTab.h"

#include "model/AppModel.h"
#include "viewmodels/DateText.h"

#include "facade/Sorvane.h"
#include "journal/Learner.h"
#include "journal/Lesson.h"

#include <QJsonDocument>
#include <QJsonObject>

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

namespace {
// The model keeps its copies as JSON objects for QML; rows need them typed again. An
// entry that no longer reads is left out.
template <typename T> std::vector<T> decoded(const QVariantList& list) {
    std::vector<T> out;
    for (const QVariant& v : list) {
        try {
            const QByteArray text = QJsonDocument(QJsonObject::fromVariantMap(v.toMap())).toJson();
            out.push_back(json::as<T>(json::parse(text.toStdString())));
        } catch (const std::exception&) {
        }
    }
    return out;
}
} // namespace

LearnedTab::LearnedTab(QObject* parent) : LearnedTab(AppModel::shared(), parent) {}

LearnedTab::LearnedTab(AppModel& model, QObject* parent) : QObject(parent), m_model(model) {
    connect(&m_model, &AppModel::learningChanged, this, &LearnedTab::learningChanged);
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
    for (const RuleSuggestion& s : decoded<RuleSuggestion>(m_model.suggestionList())) {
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
    for (const Lesson& l : decoded<Lesson>(m_model.lessonList()))
        rows.append(QVariantMap{{QStringLiteral("id"), QString::fromStdString(l.id.text())},
                                {QStringLiteral("summary"), QString::fromStdString(l.summary())},
                                {QStringLiteral("detail"), learned::lessonDetail(l)},
                                {QStringLiteral("forgetLabel"), learned::forgetLabel(l)}});
    return rows;
}

bool LearnedTab::canReset() const {
    return !m_model.lessonList().isEmpty() || !m_model.suggestionList().isEmpty();
}

void LearnedTab::refresh() {
    m_model.refreshLearning();
}

std::optional<RuleSuggestion> LearnedTab::suggestion(const QString& id) const {
    for (const RuleSuggestion& s : decoded<RuleSuggestion>(m_model.suggestionList()))
        if (QString::fromStdString(s.id.text()) == id) return s;
    return std::nullopt;
}

void LearnedTab::acceptSuggestion(const QString& id) {
    if (const auto s = suggestion(id)) m_model.acceptSuggestion(*s);
}

void LearnedTab::dismissSuggestion(const QString& id) {
    if (const auto s = suggestion(id)) m_model.dismissSuggestion(*s);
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
