#pragma once
// What the welcome guide's buttons do. Each finishing button first finishes the guide
// (stores "onboarded" when there is an engine, then clears `AppModel::showOnboarding`) and
// then starts its own work: the demo folder, a quick-choice folder, or a chosen folder.
// "Choose…" asks first; a cancelled choice finishes nothing. The page shown is the
// guide's own view state. Main thread only.

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace sorv::app {

class AppModel;

namespace onboarding {

struct QuickChoice {
    QString name; // "Downloads" or "Desktop"
    QString path;
    bool operator==(const QuickChoice&) const = default;
};
/// Downloads then Desktop, as the desktop session names them under `home`, each only when
/// its folder exists.
std::vector<QuickChoice> quickChoices(const QString& home);

} // namespace onboarding

class OnboardingGuide : public QObject {
    Q_OBJECT
    QML_ELEMENT

    /// [{name, path, title}] of the first-folder page, read when the guide is made.
    Q_PROPERTY(QVariantList quickChoices READ quickChoices CONSTANT)

  public:
    explicit OnboardingGuide(QObject* parent = nullptr);
    explicit OnboardingGuide(AppModel& model, QObject* parent = nullptr);

    QVariantList quickChoices() const;

    /// Skip: finishes and does nothing more.
    Q_INVOKABLE void finish();
    Q_INVOKABLE void makeDemo();
    Q_INVOKABLE void addFolder(const QString& path);
    /// Asks for a folder; false (and nothing finished) when the user cancelled.
    Q_INVOKABLE bool chooseFolder();

  private:
    AppModel& m_model;
    std::vector<onboarding::QuickChoice> m_choices;
};

} // namespace sorv::app
