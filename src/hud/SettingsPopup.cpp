/*
 * Builds the settings popup's node tree in code and keeps its widgets in step with the stored
 * settings. BuildPrefab creates the widgets and a hidden controls page; Initialize and
 * ShowBindings then fill them from engine::Settings, and the handlers write changes back and
 * refresh what is shown. Widgets are kept as Refs, which later methods test before use. A
 * binding's button name is the key that joins a row, the stored binding and the HUD badge.
 */
#include "hud/SettingsPopup.h"

#include <algorithm>
#include <string>

#include "audio/SoundManager.h"
#include "engine/platform/PlatformServices.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Application.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "hud/ActionBindings.h"
#include "hud/GenericPopup.h"
#include "hud/PopupLinks.h"
#include "hud/UI.h"
#include "hud/UiKit.h"

namespace vexor::hud {

namespace {
void ClosePopup(PopupManager::Popup popup) {
    if (PopupManager* popups = PopupManager::i())
        popups->Close(popup);
}

void LoadMainMenu() {
    if (engine::Application* app = engine::Application::Current())
        app->Scenes().Load("MainMenu");
}

}  // namespace

void SettingsPopup::BuildPrefab(engine::Node& root) {
    using namespace kit;
    // Added before the widgets, because their handlers are bound to this component and their refs
    // are stored in it.
    auto& popup = *root.AddComponent<SettingsPopup>();
    popup._frame = PopupFrame::Build(root, {640, 560});
    engine::Node& body = *popup._frame.body.Get();
    Title(body, "Title", "Settings", {0, 220});
    popup._soundToggle =
        &MakeToggle(body, "Sound", "Sound", {0, 120}, Handler(popup, &SettingsPopup::ToggleSound));
    popup._fpsToggle = &MakeToggle(body, "Fps", "Battery Saver (30 FPS)", {0, 40},
                                   Handler(popup, &SettingsPopup::ToggleFps));
    popup._performanceNotice =
        &Label(body, "PerformanceNotice", "60 FPS uses more battery and may warm up your device.",
               {0, -20}, kSmallSize);
    ButtonRow(body, -100,
              {{"Privacy", "Privacy Policy", Handler(popup, &SettingsPopup::OnClickPrivacy)},
               {"Controls", "Controls", Handler(popup, &SettingsPopup::OnClickControls)}});
    ButtonRow(body, -200,
              {{"Back", "Back", Handler(popup, &SettingsPopup::OnClickBack)},
               {"Quit", "Quit", Handler(popup, &SettingsPopup::OnClickQuit)}});
    popup.BuildControls(body);
}

// Over the main page, with a back of its own that Escape finds first.
void SettingsPopup::BuildControls(engine::Node& body) {
    using namespace kit;
    engine::Node& page = Stretch(body, "ControlsPage");
    Backdrop(page, kPanelColour);
    Title(page, "Title", "Controls", {0, 236});
    const std::vector<ActionBinding> bindings = ActionBindings::Defaults();
    // Rows are 34 high and step down by 36, which leaves a gap of 2: the first sits at 180, the
    // second at 144, the third at 108.
    float y = 180;
    for (const ActionBinding& binding : bindings) {
        engine::Node& row = Box(page, binding.button, {0, y}, {600, 34});
        engine::Text& name = Label(row, "Action", binding.action, {-150, 0}, kSmallSize);
        name.GetNode().Rect().sizeDelta = {260, 34};
        name.alignment = engine::TextAlignment::Left;
        engine::Node& keyNode = Box(row, "Key", {70, 0}, {140, 32});
        Backdrop(keyNode, kTextColour);
        auto* field = keyNode.AddComponent<engine::InputField>();
        field->placeholder = "type a key";
        // Holds a Ref and its own copy of the name: the loop's binding is gone by the time the
        // player types, and the popup may be too.
        Bind(*field, [live = engine::Ref<SettingsPopup>(this),
                      button = binding.button](const std::string& typed) {
            if (SettingsPopup* popup = live.Get())
                popup->RemapKey(button, typed);
        });
        engine::Button& pad =
            MakeButton(row, "Pad", "", {220, 0},
                       [live = engine::Ref<SettingsPopup>(this), button = binding.button] {
                           if (SettingsPopup* popup = live.Get())
                               popup->NextPadButton(button);
                       });
        pad.GetNode().Rect().sizeDelta = {140, 32};
        engine::Text* padLabel = pad.GetNode().FindChild("Label")->GetComponent<engine::Text>();
        padLabel->fontSize = kSmallSize;
        _rows.push_back({binding.button, field, padLabel});
        y -= 36;
    }
    MakeButton(page, "Back", "Back", {0, -240},
               Handler(*this, &SettingsPopup::OnClickControlsBack));
    _controls = &page;
    page.SetActive(false);
}

// Sets the toggles without notifying, so ToggleSound and ToggleFps do not run and write back what
// was just read.
void SettingsPopup::Initialize(std::shared_ptr<PopupData>) {
    const engine::Settings& settings = engine::Settings::Current();
    // A missing value counts as 30 and turns the saver on; a stored number other than 30, such as
    // 60, turns it off and shows the notice.
    const bool fps30 = settings.GetInt(kFpsKey, kDefaultFps) == kDefaultFps;
    // The stored flag means muted, so the toggle shows its opposite: 1 gives off, a missing value
    // gives on.
    if (engine::Toggle* sound = _soundToggle.Get())
        sound->SetIsOnWithoutNotify(settings.GetInt(audio::SoundManager::kMuteSoundKey, 0) != 1);
    if (engine::Toggle* fps = _fpsToggle.Get())
        fps->SetIsOnWithoutNotify(fps30);
    SetNoticeShown(!fps30);
    ShowBindings();
}

void SettingsPopup::ShowBindings() {
    const std::vector<ActionBinding> bindings = ActionBindings::Load(engine::Settings::Current());
    for (ControlRow& row : _rows) {
        const auto bound =
            std::find_if(bindings.begin(), bindings.end(),
                         [&](const ActionBinding& b) { return b.button == row.button; });
        if (bound == bindings.end())
            continue;
        if (engine::InputField* key = row.key.Get())
            key->SetTextWithoutNotify(bound->key);
        if (engine::Text* pad = row.pad.Get())
            pad->text = bound->pad;
    }
    // The popup holds no pointer to the HUD, so every root is searched; finding none is fine.
    for (std::size_t i = 0; i < GetEngine().RootCount(); ++i) {
        for (UI* hud : GetEngine().Root(i)->GetComponentsInChildren<UI>(true))
            hud->ShowBindings(bindings);
    }
}

// With w stored, typing q hands over wq, and q is looked up. ShowBindings runs whether or not a
// key was stored, so a refused or emptied field goes back to the bound key.
void SettingsPopup::RemapKey(const std::string& button, const std::string& typed) {
    // The field holds the old key and what was typed after it.
    const std::string last = typed.empty() ? std::string() : typed.substr(typed.size() - 1);
    if (const auto key = ActionBindings::KeyFromTyped(last))
        ActionBindings::SetKey(engine::Settings::Current(), button, *key);
    ShowBindings();
}

// Steps from the stored pad button, not from the label's text, so each press moves one further
// along NextPad's order.
void SettingsPopup::NextPadButton(const std::string& button) {
    const std::vector<ActionBinding> bindings = ActionBindings::Load(engine::Settings::Current());
    const auto bound = std::find_if(bindings.begin(), bindings.end(),
                                    [&](const ActionBinding& b) { return b.button == button; });
    if (bound == bindings.end())
        return;
    ActionBindings::SetPad(engine::Settings::Current(), button,
                           ActionBindings::NextPad(bound->pad));
    ShowBindings();
}

void SettingsPopup::OnClickControls() {
    ShowBindings();
    if (engine::Node* page = _controls.Get())
        page->SetActive(true);
}

void SettingsPopup::OnClickControlsBack() {
    if (engine::Node* page = _controls.Get())
        page->SetActive(false);
}

// A reopened popup starts on its main page.
void SettingsPopup::Show() {
    OnClickControlsBack();
    BasePopup::Show();
    _frame.SlideIn();
}

void SettingsPopup::SetNoticeShown(bool shown) {
    if (engine::Text* notice = _performanceNotice.Get())
        notice->GetNode().SetActive(shown);
}

// The toggle means sound on while the manager expects muted, hence the negation.
void SettingsPopup::ToggleSound(bool on) {
    if (audio::SoundManager* sound = audio::SoundManager::Make())
        sound->MuteAllAudioSources(!on);
}

// On is the battery saver, so true gives 30 and false 60. The rate is both stored for the next
// Initialize and applied to the running engine.
void SettingsPopup::ToggleFps(bool on) {
    const int fps = on ? kDefaultFps : kHighFps;
    engine::Settings::Current().SetInt(kFpsKey, fps);
    GetEngine().SetTargetFrameRate(fps);
    SetNoticeShown(!on);
}

void SettingsPopup::OnClickPrivacy() {
    engine::PlatformServices::Current().OpenUrl(PopupLinks::PrivacyPolicy());
    ClosePopup(PopupManager::Popup::Settings);
}

void SettingsPopup::OnClickBack() {
    ClosePopup(PopupManager::Popup::Settings);
}

// A scene name starting with Game asks about leaving to the main menu; any other name, including
// the empty one used when there is no application, asks about quitting.
void SettingsPopup::OnClickQuit() {
    engine::Application* app = engine::Application::Current();
    const std::string scene = app ? app->Scenes().ActiveScene() : std::string();
    // YesNoData() is called here to fill the dialog and again below to pass it to Open, so both
    // calls have to return the same object. Both branches set the texts and the yes handler, so
    // nothing stays from an earlier question.
    GenericPopup::Data& data = *GenericPopup::YesNoData();
    if (scene.starts_with("Game")) {
        data.HeaderString = "Leave Room!";
        data.MessageString = "Are you sure you want to leave the room?";
        data.OnClickYes = [](GenericPopup&) { LoadMainMenu(); };
    } else {
        data.HeaderString = "Quit Game";
        data.MessageString = "Are you sure you want to quit the game?";
        data.OnClickYes = [](GenericPopup&) { engine::PlatformServices::Current().RequestQuit(); };
    }
    data.OnClickNo = [](GenericPopup&) { ClosePopup(PopupManager::Popup::Generic); };
    if (PopupManager* popups = PopupManager::i())
        popups->Open(PopupManager::Popup::Generic, GenericPopup::YesNoData());
}

}  // namespace vexor::hud
