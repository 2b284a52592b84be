/*
 * Carries out the welcome guide's choices through the app model. The quick choices are worked out
 * once, in the constructor, and handed to QML as a list of maps. The ways out of the guide all
 * pass through finish(), which records the onboarding and hides the guide before any further work
 * begins.
 */
#include "viewmodels/OnboardingGuide.h"

#include "model/AppModel.h"
#include "model/OnboardingFlag.h"

#include "platform/UserDirs.h"
#include "values/PathText.h"

#include <QFileInfo>
#include <QUrl>

namespace sorv::app {

namespace onboarding {

std::vector<QuickChoice> quickChoices(const QString& home) {
    const std::string h = home.toStdString();
    const QuickChoice all[] = {{QStringLiteral("Downloads"), QString::fromStdString(UserDirs::downloads(h))},
                               {QStringLiteral("Desktop"), QString::fromStdString(UserDirs::desktop(h))}};
    std::vector<QuickChoice> present;
    // A setup for a folder that is not there would only fail at its first preview.
    for (const QuickChoice& c : all)
        if (QFileInfo(c.path).isDir()) present.push_back(c);
    return present;
}

} // namespace onboarding

OnboardingGuide::OnboardingGuide(QObject* parent) : OnboardingGuide(AppModel::shared(), parent) {}

// The folders are looked up here and not again, which is what lets the QML property be CONSTANT: a
// folder created later does not appear until a new guide is made.
OnboardingGuide::OnboardingGuide(AppModel& model, QObject* parent)
    : QObject(parent), m_model(model),
      m_choices(onboarding::quickChoices(QString::fromStdString(path::homeDirectory()))) {}

QVariantList OnboardingGuide::quickChoices() const {
    QVariantList list;
    for (const auto& c : m_choices)
        list.append(QVariantMap{{QStringLiteral("name"), c.name},
                                {QStringLiteral("path"), c.path},
                                {QStringLiteral("title"), QStringLiteral("Add ") + c.name}});
    return list;
}

void OnboardingGuide::finish() {
    onboarding::markOnboarded(m_model.engine());
    m_model.setShowOnboarding(false);
}

void OnboardingGuide::makeDemo() {
    finish();
    m_model.makeDemo();
}

// Takes a plain local path, as given in a quick choice's "path" entry, not a URL; fromLocalFile()
// makes the URL.
void OnboardingGuide::addFolder(const QString& path) {
    finish();
    (void)m_model.addFolder(QUrl::fromLocalFile(path), true, true);
}

bool OnboardingGuide::chooseFolder() {
    const QUrl folder =
        m_model.chooseFolder(QStringLiteral("Choose"), QStringLiteral("Choose a folder to tidy"));
    // Must come before finish(), so that a cancelled dialog leaves the guide open.
    if (folder.isEmpty()) return false;
    finish();
    (void)m_model.addFolder(folder, true, true);
    return true;
}

} // namespace sorv::app
