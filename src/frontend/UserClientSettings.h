#pragma once

namespace vexor::frontend {

// Per-user client switches from the profile.
struct UserClientSettings {
    // Whether the main menu may open the rate-us popup on its own.
    bool TimedRateUsPopupEnabled = true;

    void ResetToDefaults() { TimedRateUsPopupEnabled = true; }
};

}  // namespace vexor::frontend
