#pragma once
// Whether the user has been through the welcome guide: the settings key "onboarded", a
// true/false JSON value. Only the guide's own finishing buttons store it, and only ever
// true; a guide closed any other way leaves it as it was, so the guide shows again at the
// next launch.
//
// Main thread (the store serialises its own access). Without an engine nothing is stored
// and the guide counts as not seen.

namespace sorv {
class Sorvane;
}

namespace sorv::app::onboarding {

inline constexpr const char* kKey = "onboarded";

/// True only when the key holds true; false when it is absent, unreadable or there is
/// no engine.
bool isOnboarded(const Sorvane* engine);
/// Stores true; does nothing without an engine.
void markOnboarded(Sorvane* engine);

} // namespace sorv::app::onboarding
