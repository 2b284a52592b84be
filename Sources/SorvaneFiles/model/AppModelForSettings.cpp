// What the settings window's Learned and General tabs ask of the model beyond its state:
// taking or withdrawing a rule suggestion, and checking for a newer version on request.

#include "model/AppModel.h"

#include "facade/Sorvane.h"
#include "journal/Learner.h"
#include "journal/Lesson.h"

namespace sorv::app {

void AppModel::dismissSuggestion(const RuleSuggestion& suggestion) {
    if (!m_engine) return;
    m_engine->learner().dismiss(suggestion);
    refreshLearning();
}

void AppModel::acceptSuggestion(const RuleSuggestion& suggestion) {
    if (!m_engine) return;
    std::optional<Profile> setup = profile(suggestion.profileID);
    if (!setup) return dismissSuggestion(suggestion);
    setup->rules.insert(setup->rules.begin(), suggestion.rule());
    save(*setup);
    dismissSuggestion(suggestion);
    setSelection(profileKey(setup->id));
}

// The update check itself comes with the automatic work (network, schedule); until then
// "Check Now" asks nothing.
void AppModel::checkForUpdates(bool manual) {
    (void)manual;
}

} // namespace sorv::app
