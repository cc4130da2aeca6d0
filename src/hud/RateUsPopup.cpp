#include "hud/RateUsPopup.h"

#include <cstdint>

#include "engine/platform/PlatformServices.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Node.h"
#include "hud/PopupLinks.h"
#include "hud/PopupWidgets.h"

namespace vexor::hud {

namespace {
std::function<void()> On(RateUsPopup& popup, void (RateUsPopup::*handler)()) {
    return [target = engine::Ref<RateUsPopup>(&popup), handler] {
        if (RateUsPopup* live = target.Get())
            (live->*handler)();
    };
}
}  // namespace

void RateUsPopup::BuildPrefab(engine::Node& root) {
    using namespace widgets;
    auto& popup = *root.AddComponent<RateUsPopup>();
    Backdrop(Stretch(root, "Overlay"), {0, 0, 0, 0.7f});
    engine::Node& body = Box(root, "Body", {0, 0}, {640, 420});
    Backdrop(body, kPanelColour);
    popup._body = &body;
    popup._restPosition = body.AnchoredPosition();
    Label(body, "Title", "Enjoying VEXOR?", {0, 140}, 40);
    Label(body, "Message", "Rate us on the store and help the crew grow!", {0, 20});
    MakeButton(body, "RateUs", "Rate Us", {-120, -140}, On(popup, &RateUsPopup::OnClickRateUs));
    MakeButton(body, "Close", "Close", {120, -140}, On(popup, &RateUsPopup::OnClickClose));
}

bool RateUsPopup::TimedRequestDue() {
    const engine::Settings& settings = engine::Settings::Current();
    // Wide enough that no stored value can overflow the arithmetic.
    const std::int64_t done = settings.GetInt(kRateUsDoneKey, 0);
    const std::int64_t played = settings.GetInt(kNumberOfGamesPlayedKey, 0);
    const std::int64_t shown = settings.GetInt(kRateUsShownTimesKey, 0);
    return done == 0 && (played - 1) % 10 == 0 && shown < played;
}

void RateUsPopup::Show() {
    BasePopup::Show();
    if (engine::Node* body = _body.Get())
        widgets::SlideIn(*body, _restPosition);
    engine::Settings& settings = engine::Settings::Current();
    settings.SetInt(kRateUsShownTimesKey, settings.GetInt(kNumberOfGamesPlayedKey, 0));
}

void RateUsPopup::OnClickRateUs() {
    engine::PlatformServices::Current().OpenUrl(PopupLinks::StorePage());
    engine::Settings::Current().SetInt(kRateUsDoneKey, 1);
    OnClickClose();
}

void RateUsPopup::OnClickClose() {
    if (PopupManager* popups = PopupManager::i())
        popups->Close(PopupManager::Popup::RateUs);
}

}  // namespace vexor::hud
