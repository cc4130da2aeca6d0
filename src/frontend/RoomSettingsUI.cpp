/*
 * Builds the panel that chooses the settings of a new private room and keeps its labels in step
 * with the choices. Toggles write the Vexor count and refresh the player range beside it, while
 * the speed button steps through the speeds and relabels itself. The create button runs the
 * callback given to Build, so this code sends no request itself.
 */
#include "frontend/RoomSettingsUI.h"

#include <string>
#include <utility>

#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "hud/UiKit.h"

namespace vexor::frontend {

namespace kit = hud::kit;

RoomSettingsUI& RoomSettingsUI::Build(engine::Node& parent, std::function<void()> onCreate) {
    engine::Node& panel = kit::Stretch(parent, "RoomSettings");
    kit::Backdrop(panel, kit::kPanelColour);
    auto& ui = *panel.AddComponent<RoomSettingsUI>();
    kit::Title(panel, "Title", "Create a private room", {0, 250});

    kit::Label(panel, "VexorsCaption", "Vexors", {0, 150}, kit::kSmallSize);
    engine::Node& counts = kit::Box(panel, "VexorCount", {0, 90}, {500, 64});
    auto* group = counts.AddComponent<engine::ToggleGroup>();
    // Both toggles come from one loop: count 1 sits at x = -120 and count 2 at x = 120, sharing a
    // group so that one choice replaces the other.
    for (const int count : {1, 2}) {
        engine::Toggle& toggle =
            kit::MakeToggle(counts, "Vexors" + std::to_string(count),
                            count == 1 ? "1 Vexor" : "2 Vexors", {count == 1 ? -120.0f : 120.0f, 0},
                            [live = engine::Ref<RoomSettingsUI>(&ui), count](bool on) {
                                // Reports of a toggle going off are ignored, so only the newly
                                // chosen one sets the count. The Ref makes a late callback
                                // harmless once the panel is gone.
                                if (RoomSettingsUI* self = live.Get(); self && on)
                                    self->OnVexorCountSelected(count);
                            });
        toggle.GetNode().Rect().sizeDelta = {220, 64};
        toggle.SetGroup(group);
        // Set without notifying because VexorCount already starts at 1 and the player label below
        // is created with the text for 1. Changing one default means changing all three.
        toggle.SetIsOnWithoutNotify(count == 1);
    }

    kit::Label(panel, "PlayersCaption", "Players", {-150, 20}, kit::kSmallSize);
    ui._totalPlayerLabel = &kit::Label(panel, "TotalPlayers", PlayerCountText(1), {-150, -30});
    kit::Label(panel, "SpeedCaption", "Speed", {150, 20}, kit::kSmallSize);
    engine::Button& speed =
        kit::MakeButton(panel, "Speed", SpeedName(ui._speed), {150, -30},
                        kit::Handler(ui, &RoomSettingsUI::OnSpeedButtonClicked));
    // Relies on the button keeping its text in a child named "Label"; OnSpeedButtonClicked
    // rewrites that text on each press.
    ui._playerSpeedLabel = speed.GetNode().FindChild("Label")->GetComponent<engine::Text>();

    kit::ButtonRow(panel, -200,
                   {{"Back", "Back", kit::Handler<SlidingPanel>(ui, &SlidingPanel::Hide)},
                    {"Create", "Create", std::move(onCreate)}});
    panel.Rect().anchoredPosition = kHiddenAt;
    panel.SetActive(false);
    return ui;
}

std::string_view RoomSettingsUI::PlayerCountText(int vexorCount) {
    // Every count other than 1 gets the larger range, so 2 gives "8-10".
    return vexorCount == 1 ? "5-7" : "8-10";
}

std::string_view RoomSettingsUI::SpeedName(PlayerSpeed speed) {
    switch (speed) {
        case PlayerSpeed::Slow:
            return "slow";
        case PlayerSpeed::Normal:
            return "normal";
        case PlayerSpeed::Fast:
            return "fast";
    }
    // Reached only by a value outside the enum; the button's cycle stays within 0 to 2.
    return "normal";
}

void RoomSettingsUI::OnVexorCountSelected(int count) {
    VexorCount = count;
    if (engine::Text* label = _totalPlayerLabel.Get())
        label->text = std::string(PlayerCountText(count));
}

void RoomSettingsUI::OnSpeedButtonClicked() {
    // Steps Slow, Normal, Fast and back: Normal is 1, so (1 + 1) % 3 = 2 is Fast, then (2 + 1) % 3
    // = 0 is Slow. The 3 must match the number of speeds, which must stay numbered from 0 without
    // gaps.
    _speed = static_cast<PlayerSpeed>((static_cast<int>(_speed) + 1) % 3);
    if (engine::Text* label = _playerSpeedLabel.Get())
        label->text = std::string(SpeedName(_speed));
}

}  // namespace vexor::frontend
