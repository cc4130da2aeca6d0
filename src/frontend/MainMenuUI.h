#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/Constants.h"
#include "core/EventData.h"
#include "engine/anim/Tween.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace vexor::engine {
class Button;
class Engine;
class InputField;
class Node;
class Text;
}  // namespace vexor::engine

namespace vexor::frontend {

class PrivateRoomUI;
class RoomSettingsUI;

// The screen between matches: waits on its loading view for the profile,
// then shows the player's name (editable), Play, the private-room panels
// and the chat-language choice; once the matchmaker assigns a room it loads
// the game scene through the LevelLoader. Every refusal is a popup over a
// menu that stays usable. Main thread.
class MainMenuUI final : public engine::Behaviour {
  public:
    using ChatLanguage = core::Game::Constants::ChatLanguage;

    static constexpr std::string_view kChatLanguageKey = "ChatLanguage";
    static constexpr std::string_view kRateUsDoneKey = "RateUsDone";
    static constexpr std::string_view kGamesPlayedKey = "NumberOfGamesPlayed";
    static constexpr std::string_view kRateUsShownKey = "RateUsShownTimes";
    static constexpr std::size_t kNameLimit = 12;
    static constexpr float kMusicVolume = 0.3f;
    // The rate-us badge's attention: it swells to this scale and back.
    static constexpr float kRateUsPulseScale = 1.3f;
    static constexpr double kRateUsPulseSeconds = 0.6;

    // The players' chat server invite link (a deployment setting); its
    // button shows only when there is one.
    static inline std::string ChatServerLink;

    // The menu's node tree, in the scene being built (beside its LevelLoader).
    static MainMenuUI& Build(engine::Engine& engine);

    static ChatLanguage GetSystemLanguage(std::string_view languageCode);
    static std::string_view LanguageName(int language);

    void OnClickPlay();
    void OnClickCreateButton();
    void OnClickEdit();
    void OnClickBack();
    void OnClickRateUsButton();
    void ShowSettingPopup();
    // Opens the players' chat server (ChatServerLink) in the browser.
    void OnClickChatServer();
    void SetChatLanguage(int lang);
    void SetVexorCount(int count);
    void OnClickCreatePanel();
    void OnClickJoinPanel();

    std::string RoomID;
    ChatLanguage GetChatLanguage() const { return _chatLanguage; }
    bool MainViewShown() const;
    bool LoadingViewShown() const;
    RoomSettingsUI* RoomSettings() const { return _privateRoomSettings.Get(); }
    PrivateRoomUI* PrivateRoom() const { return _privateRoom.Get(); }

  protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void Subscribe(bool listen);
    void OnRoomJoinFailure(const core::EventDataPtr& data);
    void OnGameLoaded(const core::EventDataPtr& data);
    void OnUDPConnectionAcked(const core::EventDataPtr&) {}
    void LoadGameScene(const core::EventDataPtr& data);
    void OnFindRoomFailure(const core::EventDataPtr& data);
    void OnDynamicLink(const core::EventDataPtr& data);

    void ShowMainView();
    void ShowLoadingView();
    void HideLoadingView();
    void OnProfileShown();
    void checkJoinRoom();
    void HideRateUsAttention();
    void HidePanels();
    void AnimateBar(float scale, double seconds);
    void OnNameChanged(const std::string& text);
    void OnSubmitName();

    engine::Ref<engine::Node> m_MainView;
    engine::Ref<engine::Node> m_LoadingView;
    engine::Ref<engine::Node> m_NameView;
    engine::Ref<engine::Node> m_NameChangeView;
    engine::Ref<engine::InputField> m_NamechangeField;
    engine::Ref<engine::Text> _nameLabel;
    engine::Ref<engine::Node> _nameSubmit;
    engine::Ref<engine::Node> _nameHint;
    engine::Ref<engine::Node> _loadingBar;
    engine::Ref<engine::Text> m_Version;
    engine::Ref<engine::Button> _playButton;
    // The rate-us button's attention badge.
    engine::Ref<engine::Node> _rateUsAttention;
    engine::Ref<engine::Text> _loadingViewLangFilter;
    engine::Ref<RoomSettingsUI> _privateRoomSettings;
    engine::Ref<PrivateRoomUI> _privateRoom;
    engine::Ref<engine::Node> _languageSelection;

    int _ambienceEffectID = -1;
    ChatLanguage _chatLanguage = ChatLanguage::English;
    int _vexorCount = 1;
    bool _joinRoom = false;
    bool _loadingScene = false;
    bool _profileAnnounced = false;
    engine::TweenHandle _barTween;
    engine::TweenHandle _rateUsPulse;
};

}  // namespace vexor::frontend
