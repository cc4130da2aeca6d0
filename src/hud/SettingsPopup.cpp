#include "hud/SettingsPopup.h"

#include <string>

#include "audio/SoundManager.h"
#include "engine/platform/PlatformServices.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Application.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "hud/GenericPopup.h"
#include "hud/PopupLinks.h"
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
              {{"Privacy", "Privacy Policy", Handler(popup, &SettingsPopup::OnClickPrivacy)}});
    ButtonRow(body, -200,
              {{"Back", "Back", Handler(popup, &SettingsPopup::OnClickBack)},
               {"Quit", "Quit", Handler(popup, &SettingsPopup::OnClickQuit)}});
}

void SettingsPopup::Initialize(std::shared_ptr<PopupData>) {
    const engine::Settings& settings = engine::Settings::Current();
    const bool fps30 = settings.GetInt(kFpsKey, kDefaultFps) == kDefaultFps;
    if (engine::Toggle* sound = _soundToggle.Get())
        sound->SetIsOnWithoutNotify(settings.GetInt(audio::SoundManager::kMuteSoundKey, 0) != 1);
    if (engine::Toggle* fps = _fpsToggle.Get())
        fps->SetIsOnWithoutNotify(fps30);
    SetNoticeShown(!fps30);
}

void SettingsPopup::Show() {
    BasePopup::Show();
    _frame.SlideIn();
}

void SettingsPopup::SetNoticeShown(bool shown) {
    if (engine::Text* notice = _performanceNotice.Get())
        notice->GetNode().SetActive(shown);
}

void SettingsPopup::ToggleSound(bool on) {
    if (audio::SoundManager* sound = audio::SoundManager::Make())
        sound->MuteAllAudioSources(!on);
}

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

void SettingsPopup::OnClickQuit() {
    engine::Application* app = engine::Application::Current();
    const std::string scene = app ? app->Scenes().ActiveScene() : std::string();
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
