/*
 * Builds the panel that takes an invite code and turns the field's text into a room lookup. Build
 * wires the buttons to the handlers, and both handlers reach the input field through the Ref it
 * fills in. A code of acceptable length goes to UserManager, which sends the request and later
 * closes the wait popup opened here if the room is refused.
 */
#include "frontend/PrivateRoomUI.h"

#include "common/Log.h"
#include "engine/platform/PlatformServices.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "frontend/ErrorPopup.h"
#include "frontend/InviteCode.h"
#include "frontend/UserManager.h"
#include "hud/PopupManager.h"
#include "hud/UiKit.h"

namespace vexor::frontend {

namespace kit = hud::kit;

PrivateRoomUI& PrivateRoomUI::Build(engine::Node& parent) {
    engine::Node& panel = kit::Stretch(parent, "PrivateRoom");
    kit::Backdrop(panel, kit::kPanelColour);
    auto& ui = *panel.AddComponent<PrivateRoomUI>();
    kit::Title(panel, "Title", "Join a private room", {0, 250});
    kit::Label(panel, "Caption", "Invite code", {0, 130}, kit::kSmallSize);
    engine::Node& field = kit::Box(panel, "JoinCode", {-60, 70}, {380, 64});
    kit::Backdrop(field, kit::kTextColour);
    auto* input = field.AddComponent<engine::InputField>();
    input->placeholder = "type or paste the code";
    // Room for a pasted code with spaces; the join says when it is too long.
    input->characterLimit = kFieldLimit;
    ui._joinCodeInputField = input;
    kit::MakeButton(panel, "Paste", "Paste", {250, 70},
                    kit::Handler(ui, &PrivateRoomUI::OnPastButtonClicked))
        .GetNode()
        .Rect()
        .sizeDelta = {140, 64};
    // Hide belongs to the base class, so the handler names SlidingPanel explicitly; Join binds to
    // this class's own method.
    kit::ButtonRow(panel, -200,
                   {{"Back", "Back", kit::Handler<SlidingPanel>(ui, &SlidingPanel::Hide)},
                    {"Join", "Join", kit::Handler(ui, &PrivateRoomUI::OnJoinButtonClicked)}});
    // Starts off screen and inactive, matching the base's _shown = false, so the first Show slides
    // it in from the right.
    panel.Rect().anchoredPosition = kHiddenAt;
    panel.SetActive(false);
    return ui;
}

void PrivateRoomUI::OnPastButtonClicked() {
    if (engine::InputField* field = _joinCodeInputField.Get())
        field->SetText(engine::PlatformServices::Current().ClipboardText());
}

void PrivateRoomUI::OnJoinButtonClicked() {
    engine::InputField* field = _joinCodeInputField.Get();
    // A field that is gone counts as empty text. The length check runs on the normalised code, not
    // on what was typed.
    const std::string code = InviteCode::Normalise(field ? field->Text() : std::string());
    if (!InviteCode::HasValidLength(code))
        return ShowErrorPopup("error", "Invite code length must be between 5-10 characters!");
    auto* user = UserManager::i();
    // Leaves before the wait popup opens, since without a UserManager no request goes out and no
    // answer would close it.
    if (!user)
        return;
    Log::Info("client", "joining room ", code);
    user->FindRoom(code);
    if (auto* popups = hud::PopupManager::i())
        popups->Open(hud::PopupManager::Popup::Wait);
}

}  // namespace vexor::frontend
