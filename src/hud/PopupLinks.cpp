/*
 * Reads the popups' web addresses from the current settings on each call, falling back to the
 * built-in defaults.
 */
#include "hud/PopupLinks.h"

#include "engine/platform/Settings.h"

namespace vexor::hud {

std::string PopupLinks::StorePage() {
    return engine::Settings::Current().GetString(kStorePageKey, kDefaultStorePage);
}

std::string PopupLinks::PrivacyPolicy() {
    return engine::Settings::Current().GetString(kPrivacyPolicyKey, kDefaultPrivacyPolicy);
}

}  // namespace vexor::hud
