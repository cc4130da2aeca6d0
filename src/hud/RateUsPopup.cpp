/*
 * Builds the rating popup and decides when it is due, using three stored settings: rated or not,
 * games played, and the game count at the last showing. Show updates the last of these, which
 * keeps TimedRequestDue false until more games are played.
 */
#include "hud/RateUsPopup.h"

#include <cstdint>

#include "engine/platform/PlatformServices.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Node.h"
#include "hud/PopupLinks.h"
#include "hud/UiKit.h"

namespace vexor::hud {

void RateUsPopup::BuildPrefab(engine::Node& root) {
    using namespace kit;
    auto& popup = *root.AddComponent<RateUsPopup>();
    popup._frame = PopupFrame::Build(root, {640, 420});
    engine::Node& body = *popup._frame.body.Get();
    Title(body, "Title", "Enjoying VEXOR?", {0, 140});
    Label(body, "Message", "Rate us on the store and help the crew grow!", {0, 20});
    ButtonRow(body, -140,
              {{"RateUs", "Rate Us", Handler(popup, &RateUsPopup::OnClickRateUs)},
               {"Close", "Close", Handler(popup, &RateUsPopup::OnClickClose)}});
}

bool RateUsPopup::TimedRequestDue() {
    const engine::Settings& settings = engine::Settings::Current();
    // Wide enough that no stored value can overflow the arithmetic.
    const std::int64_t done = settings.GetInt(kRateUsDoneKey, 0);
    const std::int64_t played = settings.GetInt(kNumberOfGamesPlayedKey, 0);
    const std::int64_t shown = settings.GetInt(kRateUsShownTimesKey, 0);
    // With 11 games played and 1 recorded, 10 % 10 is 0 and 1 < 11, so it is due; once shown, 11 <
    // 11 fails. With no games, -1 % 10 is -1, so it is not due.
    return done == 0 && (played - 1) % 10 == 0 && shown < played;
}

void RateUsPopup::Show() {
    BasePopup::Show();
    _frame.SlideIn();
    engine::Settings& settings = engine::Settings::Current();
    // Stores the current game count, not the number of showings.
    settings.SetInt(kRateUsShownTimesKey, settings.GetInt(kNumberOfGamesPlayedKey, 0));
}

void RateUsPopup::OnClickRateUs() {
    engine::PlatformServices::Current().OpenUrl(PopupLinks::StorePage());
    engine::Settings::Current().SetInt(kRateUsDoneKey, 1);
    OnClickClose();
}

// Closes through the manager so that the popup also leaves its list of open ones.
void RateUsPopup::OnClickClose() {
    if (PopupManager* popups = PopupManager::i())
        popups->Close(PopupManager::Popup::RateUs);
}

}  // namespace vexor::hud
