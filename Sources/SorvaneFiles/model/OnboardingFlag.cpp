/*
 * Reads and sets one boolean in the engine's store under a shared key, so isOnboarded sees what
 * markOnboarded stored.
 */
#include "model/OnboardingFlag.h"

#include "facade/Sorvane.h"
#include "journal/Store.h"

namespace sorv::app::onboarding {

bool isOnboarded(const Sorvane* engine) {
    if (!engine) return false;
    return engine->store().setting<bool>(kKey).value_or(false);
}

void markOnboarded(Sorvane* engine) {
    if (engine) engine->store().setSetting(kKey, true);
}

} // namespace sorv::app::onboarding
