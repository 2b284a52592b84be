#pragma once
// The Learned settings tab: the learning switch, the model's rule suggestions and lessons
// as rows, forgetting one lesson and resetting everything learned.
//
// Rows come from the model's copies (`AppModel::lessons`, `suggestions`) and follow them.
// Without an engine the switch reads on and is not stored, and forgetting and resetting do
// nothing. Main thread only.

#include <QLocale>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace sorv {
struct Lesson;
struct RuleSuggestion;
} // namespace sorv

namespace sorv::app {

class AppModel;

namespace learned {

/// A suggestion's second line: the setup's name ("a folder" when it is gone) and the first
/// two examples.
QString suggestionDetail(const RuleSuggestion& suggestion, const std::optional<QString>& setupName);
/// A lesson's second line: how it was learned and when.
QString lessonDetail(const Lesson& lesson, const QLocale& locale = QLocale());
QString forgetLabel(const Lesson& lesson);

} // namespace learned

class LearnedTab : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(
        bool learningEnabled READ learningEnabled WRITE setLearningEnabled NOTIFY learningEnabledChanged)
    /// [{id, summary, detail}], in the model's order.
    Q_PROPERTY(QVariantList suggestions READ suggestions NOTIFY learningChanged)
    /// [{id, summary, detail, forgetLabel}], in the model's order.
    Q_PROPERTY(QVariantList lessons READ lessons NOTIFY learningChanged)
    /// Whether there is anything to reset.
    Q_PROPERTY(bool canReset READ canReset NOTIFY learningChanged)

  public:
    explicit LearnedTab(QObject* parent = nullptr);
    explicit LearnedTab(AppModel& model, QObject* parent = nullptr);

    bool learningEnabled() const;
    void setLearningEnabled(bool on);
    QVariantList suggestions() const;
    QVariantList lessons() const;
    bool canReset() const;

    /// Reads what was learned meanwhile (by automatic runs, undos, another window).
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void acceptSuggestion(const QString& id);
    Q_INVOKABLE void dismissSuggestion(const QString& id);
    Q_INVOKABLE void forget(const QString& lessonID);
    Q_INVOKABLE void reset();

  signals:
    void learningEnabledChanged();
    void learningChanged();

  private:
    AppModel& m_model;
};

} // namespace sorv::app
