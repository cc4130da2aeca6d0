/*
 * Shows a message box whose single node tree serves six kinds of request. BuildPrefab makes one
 * backdrop panel per type, plus a dialog shared by YesNo and ServerError. Initialize stores the
 * request, and Show then reads it to pick the panel, fill the texts and animate in, so Initialize
 * has to run before Show for a new request to appear. Buttons run the request's actions or close
 * the popup through PopupManager. Hide animates out and leaves BasePopup::Hide to the end of the
 * slide.
 */
#include "hud/GenericPopup.h"

#include "engine/anim/Tween.h"
#include "engine/platform/PlatformServices.h"
#include "engine/scene/Application.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "hud/PopupLinks.h"
#include "hud/UiKit.h"

namespace vexor::hud {

namespace {
constexpr std::string_view kServerErrorHeader = "Server Error";
constexpr std::string_view kServerErrorMessage =
    "Something went wrong on our side. Please try again later.";
constexpr std::string_view kErrorTitle = "oops!";
constexpr std::string_view kErrorMessage = "Something went wrong...";
constexpr std::string_view kNewUpdateMessage = "A new version of VEXOR is available.";
constexpr std::string_view kNewUpdateTitle = "New Update";
constexpr std::string_view kDisconnectedTitle = "Disconnected";
constexpr std::string_view kDisconnectedMessage = "You lost the connection to the room.";
constexpr std::string_view kUpdateTitle = "Update Required";
constexpr std::string_view kUpdateMessage =
    "A new version of VEXOR is out. Please update to keep playing.";

// Indexed by the value of GenericPopupType, so the order must follow the enum: entry 4 is "Error"
// because GenericPopupType::Error is 4. A new type needs an entry here and a larger _panels array.
constexpr std::array<std::string_view, 6> kPanelNames = {"Disconnected", "YesNo", "Update",
                                                         "ServerError",  "Error", "NewUpdate"};

std::shared_ptr<GenericPopup::Data> Preset(GenericPopupType type) {
    return std::make_shared<GenericPopup::Data>(type);
}

// Absent, empty and whitespace-only texts all give the fallback: " \n" yields it, while " sorry "
// comes back unchanged, spaces included, because the text is tested but not trimmed.
std::string OrDefault(const std::optional<std::string>& text, std::string_view fallback) {
    const bool blank = !text || text->find_first_not_of(" \t\r\n") == std::string::npos;
    return blank ? std::string(fallback) : *text;
}

void SetText(engine::Text* label, std::string text) {
    if (label)
        label->text = std::move(text);
}

void ShowButton(engine::Button* button, bool shown) {
    if (button)
        button->GetNode().SetActive(shown);
}

// The caption is a Text on the button's child node "Label"; if the button, the child or the Text
// is absent, nothing changes.
void SetButtonLabel(engine::Button* button, std::string_view label) {
    engine::Node* node = button ? button->GetNode().FindChild("Label") : nullptr;
    if (engine::Text* text = node ? node->GetComponent<engine::Text>() : nullptr)
        text->text = std::string(label);
}

// Closing goes through the manager rather than calling Hide directly; without a manager the
// request is dropped.
void CloseGeneric() {
    if (PopupManager* popups = PopupManager::i())
        popups->Close(PopupManager::Popup::Generic);
}
}  // namespace

// The static local is created on the first call and every later call returns the same object, so a
// change made through the pointer stays for the next user. The preset carries only its type, which
// leaves the wording to TextsOf.
const std::shared_ptr<GenericPopup::Data>& GenericPopup::UpdateData() {
    static const std::shared_ptr<Data> data = Preset(GenericPopupType::Update);
    return data;
}

const std::shared_ptr<GenericPopup::Data>& GenericPopup::ServerErrorData() {
    static const std::shared_ptr<Data> data = Preset(GenericPopupType::ServerError);
    return data;
}

const std::shared_ptr<GenericPopup::Data>& GenericPopup::DisconnectedData() {
    static const std::shared_ptr<Data> data = Preset(GenericPopupType::Disconnected);
    return data;
}

// Because this object is reused, an action left from an earlier question would still show its
// button and run when pressed; set or clear both actions each time.
const std::shared_ptr<GenericPopup::Data>& GenericPopup::YesNoData() {
    static const std::shared_ptr<Data> data = Preset(GenericPopupType::YesNo);
    return data;
}

void GenericPopup::BuildPrefab(engine::Node& root) {
    using namespace kit;
    auto& popup = *root.AddComponent<GenericPopup>();
    popup._frame = PopupFrame::Build(root, {640, 420}, PopupFrame::Panel::OnChildren);
    engine::Node& body = *popup._frame.body.Get();
    engine::Node& panels = Stretch(body, "Panels");
    // Each panel lands at the index of its type, which is what lets Panel() find it below. YesNo
    // and ServerError get nothing but this backdrop, as their contents live in the dialog.
    for (std::size_t i = 0; i < kPanelNames.size(); ++i) {
        engine::Node& panel = Stretch(panels, std::string(kPanelNames[i]));
        Backdrop(panel, kPanelColour);
        popup._panels[i] = &panel;
    }

    engine::Node& disconnected = *popup.Panel(GenericPopupType::Disconnected);
    Title(disconnected, "Title", kDisconnectedTitle, {0, 140});
    popup._disconnectedMessage = &Label(disconnected, "Message", kDisconnectedMessage, {0, 20});
    ButtonRow(disconnected, -140, {{"Home", "Home", Handler(popup, &GenericPopup::OnClickHome)}});

    engine::Node& update = *popup.Panel(GenericPopupType::Update);
    Title(update, "Title", kUpdateTitle, {0, 140});
    Label(update, "Message", kUpdateMessage, {0, 20});
    ButtonRow(update, -140,
              {{"Update", "Update", Handler(popup, &GenericPopup::OnClickUpdate)},
               {"Quit", "Quit", Handler(popup, &GenericPopup::OnClickQuit)}});

    engine::Node& error = *popup.Panel(GenericPopupType::Error);
    popup._errorTitle = &Title(error, "Title", kErrorTitle, {0, 140});
    popup._errorMessage = &Label(error, "Message", kErrorMessage, {0, 20});
    // OK runs OnClickYes, so an Error request can supply its own action, whereas "Later" on the
    // NewUpdate panel goes straight to Back and ignores the request's actions.
    ButtonRow(error, -140, {{"Ok", "OK", Handler(popup, &GenericPopup::OnClickYes)}});

    engine::Node& newUpdate = *popup.Panel(GenericPopupType::NewUpdate);
    Title(newUpdate, "Title", kNewUpdateTitle, {0, 140});
    popup._newUpdateMessage = &Label(newUpdate, "Message", kNewUpdateMessage, {0, 20});
    ButtonRow(newUpdate, -140,
              {{"Update", "Update", Handler(popup, &GenericPopup::OnClickUpdate)},
               {"Later", "Later", Handler(popup, &GenericPopup::Back)}});

    engine::Node& dialog = Stretch(body, "Dialog");
    popup._dialog = &dialog;
    popup._header = &Title(dialog, "Header", "", {0, 140});
    popup._message = &Label(dialog, "Message", "", {0, 20});
    // The buttons come back in the order listed, so index 0 is Yes and index 1 is No; reordering
    // the row means changing the two assignments below.
    const auto answers = ButtonRow(dialog, -140,
                                   {{"Yes", "Yes", Handler(popup, &GenericPopup::OnClickYes)},
                                    {"No", "No", Handler(popup, &GenericPopup::OnClickNo)}});
    popup._yes = answers[0];
    popup._no = answers[1];
}

// The cast to an unsigned index lets one comparison reject both ends: 6 is too large, and -1
// becomes a huge value that also fails, so either gives null.
engine::Node* GenericPopup::Panel(GenericPopupType type) const {
    const auto index = static_cast<std::size_t>(type);
    return index < _panels.size() ? _panels[index].Get() : nullptr;
}

void GenericPopup::Initialize(std::shared_ptr<PopupData> data) {
    _data = std::dynamic_pointer_cast<Data>(std::move(data));
}

void GenericPopup::Show() {
    BasePopup::Show();
    engine::Tweens& tweens = engine::Tweens::Of(GetEngine());
    _frame.SlideIn();
    if (engine::Image* overlay = _frame.overlay.Get()) {
        // A fade-out from Hide may still be running, so it is stopped before the alpha is reset;
        // otherwise both tweens would drive the same overlay.
        tweens.Kill(*overlay);
        overlay->SetAlpha(0);
        tweens.Fade(*overlay, kOverlayAlpha, kAnimationSeconds);
    }
    ShowPanel();
    FillTexts();
}

const GenericPopup::Data& GenericPopup::Shown() const {
    // A request replayed after a scene load comes without data: it shows
    // the error panel's own texts, which the player can dismiss.
    static const Data replayed(GenericPopupType::Error);
    return _data ? *_data : replayed;
}

void GenericPopup::ShowPanel() {
    // The same tree is shown again for different types, so every panel is switched off before the
    // current one is switched on.
    for (auto& panel : _panels) {
        if (engine::Node* node = panel.Get())
            node->SetActive(false);
    }
    const GenericPopupType type = Shown().Type;
    if (engine::Node* panel = Panel(type))
        panel->SetActive(true);
    // The dialog is not a child of the panels, so it needs its own switch: a ServerError shows
    // panel 3 and the dialog, an Error shows panel 4 alone.
    const bool dialog = type == GenericPopupType::YesNo || type == GenericPopupType::ServerError;
    if (engine::Node* node = _dialog.Get())
        node->SetActive(dialog);
}

GenericPopup::Texts GenericPopup::TextsOf(const Data& data) {
    switch (data.Type) {
        case GenericPopupType::YesNo:
            // A question has no default wording, so absent texts become empty strings here.
            return {data.HeaderString.value_or(""), data.MessageString.value_or("")};
        case GenericPopupType::ServerError:
            return {OrDefault(data.HeaderString, kServerErrorHeader),
                    OrDefault(data.MessageString, kServerErrorMessage)};
        case GenericPopupType::Error:
            return {OrDefault(data.HeaderString, kErrorTitle),
                    OrDefault(data.MessageString, kErrorMessage)};
        // For NewUpdate and Disconnected the title is fixed and HeaderString is ignored; only the
        // message can be replaced.
        case GenericPopupType::NewUpdate:
            return {std::string(kNewUpdateTitle), OrDefault(data.MessageString, kNewUpdateMessage)};
        case GenericPopupType::Disconnected:
            return {std::string(kDisconnectedTitle),
                    OrDefault(data.MessageString, kDisconnectedMessage)};
        case GenericPopupType::Update:
            break;
    }
    return {std::string(kUpdateTitle), std::string(kUpdateMessage)};
}

void GenericPopup::FillTexts() {
    const Data& data = Shown();
    Texts texts = TextsOf(data);
    switch (data.Type) {
        case GenericPopupType::YesNo:
            SetText(_header.Get(), std::move(texts.header));
            SetText(_message.Get(), std::move(texts.message));
            // Yes is shared with ServerError, which relabels it "OK", so the caption and both
            // buttons' visibility are set again on every show.
            SetButtonLabel(_yes.Get(), "Yes");
            // A button appears only if its action is set: a question with just OnClickYes shows
            // Yes alone.
            ShowButton(_yes.Get(), static_cast<bool>(data.OnClickYes));
            ShowButton(_no.Get(), static_cast<bool>(data.OnClickNo));
            break;
        case GenericPopupType::ServerError:
            SetText(_header.Get(), std::move(texts.header));
            SetText(_message.Get(), std::move(texts.message));
            // A notice, not a question: its one button acknowledges it.
            SetButtonLabel(_yes.Get(), "OK");
            ShowButton(_yes.Get(), true);
            ShowButton(_no.Get(), false);
            break;
        case GenericPopupType::Error:
            SetText(_errorTitle.Get(), std::move(texts.header));
            SetText(_errorMessage.Get(), std::move(texts.message));
            break;
        case GenericPopupType::NewUpdate:
            SetText(_newUpdateMessage.Get(), std::move(texts.message));
            break;
        case GenericPopupType::Disconnected:
            SetText(_disconnectedMessage.Get(), std::move(texts.message));
            break;
        // The Update panel keeps the texts BuildPrefab gave it.
        case GenericPopupType::Update:
            break;
    }
}

void GenericPopup::Hide() {
    engine::Tweens& tweens = engine::Tweens::Of(GetEngine());
    if (engine::Image* overlay = _frame.overlay.Get()) {
        tweens.Kill(*overlay);
        tweens.Fade(*overlay, 0, kAnimationSeconds);
    }
    engine::Node* body = _frame.body.Get();
    // Without a body there is no slide to wait for, so the base hide runs at once.
    if (!body) {
        BasePopup::Hide();
        return;
    }
    // Stops a slide still moving the body, so that only the outgoing move sets its position.
    tweens.Kill(*body);
    const Vec2 away{_frame.rest.x, _frame.rest.y + PopupFrame::kSlideDistance};
    tweens.AnchorMove(*body, away, kAnimationSeconds)
        .SetSnapping()
        .OnComplete([popup = engine::Ref<GenericPopup>(this)] {
            if (GenericPopup* live = popup.Get())
                live->BasePopup::Hide();
        });
}

void GenericPopup::OnClickYes() {
    // Keep the data alive through an action that reopens the popup.
    const std::shared_ptr<Data> data = _data;
    // A supplied action replaces the default close, so it must close the popup itself if that is
    // wanted. With no data or no action, the press just goes Back.
    if (data && data->OnClickYes)
        data->OnClickYes(*this);
    else
        Back();
}

void GenericPopup::OnClickNo() {
    const std::shared_ptr<Data> data = _data;
    if (data && data->OnClickNo)
        data->OnClickNo(*this);
    else
        Back();
}

void GenericPopup::OnClickUpdate() {
    // The store page is requested before the quit.
    engine::PlatformServices::Current().OpenUrl(PopupLinks::StorePage());
    OnClickQuit();
}

void GenericPopup::OnClickQuit() {
    engine::PlatformServices::Current().RequestQuit();
}

void GenericPopup::OnClickHome() {
    // The popup is closed before the scene load is requested; without an Application the press
    // only closes it.
    Back();
    if (engine::Application* app = engine::Application::Current())
        app->Scenes().Load("MainMenu");
}

void GenericPopup::Back() {
    CloseGeneric();
}

}  // namespace vexor::hud
