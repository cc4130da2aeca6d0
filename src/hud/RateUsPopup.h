#pragma once

#include <string_view>

#include "hud/BasePopup.h"
#include "hud/PopupFrame.h"

namespace vexor::engine {
class Node;
}

namespace vexor::hud {

// Asks the player to rate the game on its store page.
class RateUsPopup final : public BasePopup {
  public:
    static constexpr std::string_view kRateUsDoneKey = "RateUsDone";
    static constexpr std::string_view kRateUsShownTimesKey = "RateUsShownTimes";
    static constexpr std::string_view kNumberOfGamesPlayedKey = "NumberOfGamesPlayed";

    RateUsPopup() : BasePopup(PopupManager::Popup::RateUs) {}

    static void BuildPrefab(engine::Node& root);

    // Whether the menu's timed request opens the popup now: not rated yet,
    // on games 1, 11, 21, ... and not yet shown at this count.
    static bool TimedRequestDue();

    // Also records the games played at which it was shown.
    void Show() override;

    void OnClickRateUs();
    void OnClickClose();

  private:
    PopupFrame _frame;
};

}  // namespace vexor::hud
