/*
 * Builds the main menu in code and runs it from the first loading view to the hand-over to the
 * game scene. Build makes the nodes and wires the buttons, and Awake subscribes to the event bus;
 * from then on clicks send requests through UserManager and the answers come back as events. A
 * known profile fills the bar and opens the main view, and an assigned room brings the loading
 * view back while LevelLoader holds the scene. _profileAnnounced, _loadingScene and _joinRoom
 * record how far this has got and decide what a late or repeated event may still change.
 */
#include "frontend/MainMenuUI.h"

#include <algorithm>
#include <array>
#include <utility>

#include "audio/SoundClips.h"
#include "audio/SoundManager.h"
#include "common/Log.h"
#include "core/AnalyticsKeys.h"
#include "core/EventManager.h"
#include "core/EventNames.h"
#include "core/GameEvents.h"
#include "engine/platform/Platform.h"
#include "engine/platform/PlatformServices.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Application.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "frontend/ErrorPopup.h"
#include "frontend/InviteCode.h"
#include "frontend/LevelLoader.h"
#include "frontend/PrivateRoomUI.h"
#include "frontend/RoomSettingsUI.h"
#include "frontend/UserManager.h"
#include "hud/PopupManager.h"
#include "hud/UiKit.h"
#include "match/GameplayManager.h"
#include "net/router/Network.h"
#include "net/router/PlatformManager.h"

namespace vexor::frontend {

namespace Names = core::EventNames;
namespace Keys = core::AnalyticsKeys;
namespace kit = hud::kit;
using hud::PopupManager;
using Popup = PopupManager::Popup;
using engine::Node;

namespace {

constexpr std::string_view kTag = "client";
constexpr std::string_view kGameScene = "Game";
constexpr std::string_view kGameSDScene = "GameSD";
constexpr Color kBarBack{0.2f, 0.23f, 0.4f, 1};
constexpr Color kHintColour{1, 0.45f, 0.4f, 1};
constexpr Color kDimText{0.7f, 0.74f, 0.85f, 1};

// The name is both the toggle's label and its node name. Start finds the toggle again through
// LanguageName, so the names here and there must stay the same.
struct LanguageToggle {
    std::string_view name;
    MainMenuUI::ChatLanguage language;
};
constexpr std::array<LanguageToggle, 4> kLanguages = {{
    {"English", MainMenuUI::ChatLanguage::English},
    {"Spanish", MainMenuUI::ChatLanguage::Spanish},
    {"Portuguese", MainMenuUI::ChatLanguage::Portuguese},
    {"Russian", MainMenuUI::ChatLanguage::Russian},
}};

// ASCII only, so an accented letter fails. Empty text passes, which is why the callers test for it
// separately.
bool LettersAndDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

void OpenPopup(Popup popup) {
    if (auto* popups = PopupManager::i())
        popups->Open(popup);
}

void ClosePopup(Popup popup) {
    if (auto* popups = PopupManager::i())
        popups->Close(popup);
}

engine::Button& SizedButton(Node& parent, std::string name, std::string_view label, Vec2 at,
                            Vec2 size, std::function<void()> onClick) {
    engine::Button& button =
        kit::MakeButton(parent, std::move(name), label, at, std::move(onClick));
    button.GetNode().Rect().sizeDelta = size;
    return button;
}

}  // namespace

// Expects the bare two-letter code: "pt" gives Portuguese, but "pt-BR" matches nothing and falls
// through to English.
MainMenuUI::ChatLanguage MainMenuUI::GetSystemLanguage(std::string_view languageCode) {
    if (languageCode == "pt")
        return ChatLanguage::Portuguese;
    if (languageCode == "ru")
        return ChatLanguage::Russian;
    if (languageCode == "es")
        return ChatLanguage::Spanish;
    return ChatLanguage::English;
}

// Takes the number as it is stored in the settings. A number that is no known language is named
// English, so the result is never empty.
std::string_view MainMenuUI::LanguageName(int language) {
    switch (static_cast<ChatLanguage>(language)) {
        case ChatLanguage::Spanish:
            return "Spanish";
        case ChatLanguage::Portuguese:
            return "Portuguese";
        case ChatLanguage::Russian:
            return "Russian";
        case ChatLanguage::English:
            break;
    }
    return "English";
}

MainMenuUI& MainMenuUI::Build(engine::Engine& engine) {
    Node& root = *engine.CreateNode("MainMenu");
    root.SetLayer(engine.NameToLayer("UI"));
    root.AddComponent<engine::Canvas>();
    Node& screen = kit::Stretch(root, "Backdrop");
    kit::Backdrop(screen, kit::kScreenColour);
    auto& menu = *root.AddComponent<MainMenuUI>();
    kit::Label(root, "Title", "VEXOR", {0, 280}, 72, kit::kAccentColour);
    menu.m_Version = &kit::Label(root, "Version", "", {480, -330}, kit::kSmallSize, kDimText);

    Node& main = kit::Stretch(root, "MainView");
    menu.m_MainView = &main;
    Node& nameView = kit::Box(main, "NameView", {0, 190}, {800, 64});
    menu.m_NameView = &nameView;
    menu._nameLabel = &kit::Label(nameView, "name", "", {0, 0}, kit::kTitleSize);
    SizedButton(nameView, "Edit", "Edit", {270, 0}, {120, 52},
                kit::Handler(menu, &MainMenuUI::OnClickEdit));

    // Sits in the same place as NameView. OnClickEdit and OnClickBack swap the two, and Start
    // hides this one.
    Node& nameEdit = kit::Box(main, "NameChangeView", {0, 190}, {800, 64});
    menu.m_NameChangeView = &nameEdit;
    Node& fieldNode = kit::Box(nameEdit, "Field", {0, 0}, {360, 56});
    kit::Backdrop(fieldNode, kit::kTextColour);
    auto* field = fieldNode.AddComponent<engine::InputField>();
    field->characterLimit = kNameLimit;
    field->placeholder = "your name";
    kit::Bind(*field, kit::Handler(menu, &MainMenuUI::OnNameChanged));
    menu.m_NamechangeField = field;
    menu._nameSubmit = &SizedButton(fieldNode, "Button", "Save", {260, 0}, {120, 52},
                                    kit::Handler(menu, &MainMenuUI::OnSubmitName))
                            .GetNode();
    SizedButton(nameEdit, "Back", "Back", {-260, 0}, {120, 52},
                kit::Handler(menu, &MainMenuUI::OnClickBack));
    menu._nameHint = &kit::Label(nameEdit, "Text (TMP)_1", "Letters and digits only", {0, -48},
                                 kit::kSmallSize, kHintColour)
                          .GetNode();

    menu._playButton = &SizedButton(main, "Play", "Play", {0, 80}, {320, 80},
                                    kit::Handler(menu, &MainMenuUI::OnClickPlay));
    SizedButton(main, "CreateRoom", "Create room", {-170, -20}, {300, 64},
                kit::Handler(menu, &MainMenuUI::OnClickCreatePanel));
    SizedButton(main, "JoinRoom", "Join room", {170, -20}, {300, 64},
                kit::Handler(menu, &MainMenuUI::OnClickJoinPanel));

    kit::Label(main, "LanguageCaption", "Chat language", {0, -100}, kit::kSmallSize, kDimText);
    Node& languages = kit::Box(main, "Languages", {0, -150}, {960, 56});
    menu._languageSelection = &languages;
    auto* group = languages.AddComponent<engine::ToggleGroup>();
    // Four toggles 240 apart land at -360, -120, 120 and 360, centred on the row; at 220 wide they
    // leave gaps of 20. Another language needs a new start and step.
    float x = -360;
    for (const LanguageToggle& language : kLanguages) {
        engine::Toggle& toggle =
            kit::MakeToggle(languages, std::string(language.name), language.name, {x, 0},
                            [live = engine::Ref<MainMenuUI>(&menu),
                             lang = static_cast<int>(language.language)](bool on) {
                                // Choosing a language also turns another toggle of the group off,
                                // and that call must not store the language being left. The weak
                                // reference covers a menu that is already gone.
                                if (MainMenuUI* self = live.Get(); self && on)
                                    self->SetChatLanguage(lang);
                            });
        toggle.GetNode().Rect().sizeDelta = {220, 56};
        // The box sits at the left: the name goes right of it.
        engine::Node* label = toggle.GetNode().FindChild("Label");
        label->Rect().anchoredPosition = {24, 0};
        label->GetComponent<engine::Text>()->fontSize = kit::kSmallSize;
        toggle.SetGroup(group);
        x += 240;
    }

    // The bottom row, centred: the chat server's button only with a link.
    const bool chatServer = !ChatServerLink.empty();
    // With a link the three buttons stand at -250, 0 and 250. Without one the remaining two stand
    // at -130 and 130, and the chat button is built but inactive.
    const float step = chatServer ? 250 : 130;
    SizedButton(main, "Settings", "Settings", {-step, -260}, {220, 56},
                kit::Handler(menu, &MainMenuUI::ShowSettingPopup));
    engine::Button& rateUs =
        SizedButton(main, "RateUs", "Rate us", {chatServer ? 0 : step, -260}, {220, 56},
                    kit::Handler(menu, &MainMenuUI::OnClickRateUsButton));
    SizedButton(main, "ChatServer", "Chat server", {step, -260}, {220, 56},
                kit::Handler(menu, &MainMenuUI::OnClickChatServer))
        .GetNode()
        .SetActive(chatServer);
    Node& attention = kit::Box(rateUs.GetNode(), "Attention", {100, 22}, {22, 22});
    kit::Backdrop(attention, {0.9f, 0.2f, 0.2f, 1});
    menu._rateUsAttention = &attention;

    Node& loading = kit::Stretch(root, "LoadingView");
    menu.m_LoadingView = &loading;
    kit::Label(loading, "Caption", "Loading...", {0, 40});
    Node& loader = kit::Box(loading, "loader", {0, -20}, {600, 24});
    kit::Backdrop(loader, kBarBack);
    Node& bar = *loader.CreateChild("loader_2");
    bar.Rect().anchorMin = {0, 0};
    bar.Rect().anchorMax = {0, 1};
    // The pivot on the left edge makes the bar grow to the right when its x scale changes: 0.4
    // covers 240 of the 600 units.
    bar.Rect().pivot = {0, 0.5f};
    bar.Rect().sizeDelta = {600, 0};
    kit::Backdrop(bar, kit::kAccentColour);
    bar.SetLocalScale({0, 1, 1});
    menu._loadingBar = &bar;
    menu._loadingViewLangFilter =
        &kit::Label(loading, "LanguageFilter", "", {0, -80}, kit::kSmallSize, kDimText);

    menu._privateRoomSettings =
        &RoomSettingsUI::Build(root, kit::Handler(menu, &MainMenuUI::OnClickCreateButton));
    menu._privateRoom = &PrivateRoomUI::Build(root);
    // Built on its loading view: the profile is awaited.
    main.SetActive(false);
    return menu;
}

// One list serves both adding and removing, so a listener added in Awake is also taken off in
// OnDestroy. A new event needs a line here and nowhere else.
void MainMenuUI::Subscribe(bool listen) {
    auto* bus = core::EventManager::i();
    if (!bus)
        return;
    // The method is a template argument, which a lambda call cannot deduce; hence the explicit
    // operator() calls below.
    const auto on = [&]<auto Method>(std::string_view name) {
        if (listen)
            bus->Listen<Method>(name, this);
        else
            bus->RemoveListener<Method>(name, this);
    };
    on.template operator()<&MainMenuUI::OnRoomJoinFailure>(Names::RoomJoinFailed);
    on.template operator()<&MainMenuUI::OnGameLoaded>(Names::GameLoaded);
    on.template operator()<&MainMenuUI::OnUDPConnectionAcked>(Names::GameConnected);
    on.template operator()<&MainMenuUI::LoadGameScene>(Names::StartGameLoad);
    on.template operator()<&MainMenuUI::OnFindRoomFailure>(Names::FindRoomFailed);
    on.template operator()<&MainMenuUI::OnDynamicLink>(Names::DeepLinkReceived);
}

// Listening from the scene's build on: a launch link delivered on the
// first frames still finds the menu.
void MainMenuUI::Awake() {
    Subscribe(true);
}

void MainMenuUI::Start() {
    // The profile may have been announced since the build.
    if (!_profileAnnounced) {
        // The order matters: ShowMainView lights the Play button but also turns the main view on,
        // and ShowLoadingView then hides that view again.
        ShowMainView();
        ShowLoadingView();
        // The bar waits at 0.4 until OnGameLoaded takes it to the end.
        AnimateBar(0.4f, 0.5);
    }
    // The hint and the Save button start hidden; OnNameChanged turns them on to suit the text.
    if (Node* hint = _nameHint.Get())
        hint->SetActive(false);
    if (Node* submit = _nameSubmit.Get())
        submit->SetActive(false);
    if (Node* editor = m_NameChangeView.Get())
        editor->SetActive(false);
    // Back from a match: the next one starts from nothing (the world took
    // the transport and the snapshots with it, the state machine is emptied),
    // and the router session the match closed opens again; its
    // acknowledgement announces the profile already known.
    if (auto* user = UserManager::i(); user && user->IsUserGetDone()) {
        if (auto* match = match::GameplayManager::i())
            match->ResetMatch();
        net::router::Network::Connect();
    }
    if (engine::Text* version = m_Version.Get())
        version->text = "v" + std::string(engine::Platform::Version());

    engine::Settings& settings = engine::Settings::Current();
    // 0: none chosen yet, the system's language.
    const int stored = settings.GetIntOf(kChatLanguageKey, 0, {0, 2, 4, 8, 16});
    // The enum's values are what is stored, so changing them would change the meaning of saved
    // settings.
    _chatLanguage = stored == 0 ? GetSystemLanguage(engine::Platform::Language())
                                : static_cast<ChatLanguage>(stored);
    if (Node* languages = _languageSelection.Get())
        if (Node* toggle = languages->FindChild(LanguageName(static_cast<int>(_chatLanguage))))
            toggle->GetComponent<engine::Toggle>()->SetIsOn(true);
    // Nothing set in this run would outlive it: the player hears it once.
    if (const std::string failure = settings.TakeWriteFailure(); !failure.empty())
        ShowErrorPopup("not saved", "Settings cannot be saved (" + failure +
                                        "). Changes last until the game closes.");
    // Once the player has rated, the mark goes for good. Otherwise it pulses without end, as -1
    // loops means forever, until HideRateUsAttention kills the tween.
    if (settings.GetInt(kRateUsDoneKey, 0) == 1)
        HideRateUsAttention();
    else if (Node* attention = _rateUsAttention.Get(); attention && !_rateUsPulse.IsActive())
        _rateUsPulse =
            engine::Tweens::Of(GetEngine())
                .Scale(*attention, {kRateUsPulseScale, kRateUsPulseScale, 1}, kRateUsPulseSeconds)
                .SetLoops(-1, engine::LoopType::Yoyo);
}

// The listeners go first, so no event reaches a menu that is being destroyed. A negative ambience
// id means that no music was started here.
void MainMenuUI::OnDestroy() {
    Subscribe(false);
    if (auto* sounds = audio::SoundManager::i(); sounds && _ambienceEffectID >= 0)
        sounds->StopMusic(_ambienceEffectID);
}

// Both views are checked, because the main view can be active while the loading view still lies
// over it.
bool MainMenuUI::MainViewShown() const {
    const Node* main = m_MainView.Get();
    const Node* loading = m_LoadingView.Get();
    return main && main->ActiveSelf() && !(loading && loading->ActiveSelf());
}

bool MainMenuUI::LoadingViewShown() const {
    const Node* loading = m_LoadingView.Get();
    return loading && loading->ActiveSelf();
}

// Leaves the loading view alone, so callers hide that themselves. Relighting Play here also covers
// a return after a failed load or join.
void MainMenuUI::ShowMainView() {
    if (Node* main = m_MainView.Get())
        main->SetActive(true);
    if (engine::Button* play = _playButton.Get())
        play->interactable = true;
}

void MainMenuUI::ShowLoadingView() {
    if (Node* bar = _loadingBar.Get())
        bar->SetLocalScale({0, 1, 1});
    if (Node* loading = m_LoadingView.Get())
        loading->SetActive(true);
    if (Node* main = m_MainView.Get())
        main->SetActive(false);
}

void MainMenuUI::AnimateBar(float scale, double seconds) {
    Node* bar = _loadingBar.Get();
    if (!bar)
        return;
    // The running tween is stopped first, or two of them would pull the same scale to different
    // targets.
    _barTween.Kill();
    _barTween = engine::Tweens::Of(GetEngine()).Scale(*bar, {scale, 1, 1}, seconds);
}

void MainMenuUI::OnGameLoaded(const core::EventDataPtr&) {
    auto* user = UserManager::i();
    if (!user)
        return;
    if (engine::Text* name = _nameLabel.Get())
        name->text = user->CurrentUser.Name;
    // A reconnect while the game scene loads only redraws the name.
    if (_loadingScene)
        return;
    // If this comes before Start, Start sees the flag and leaves the views and the bar alone.
    // Otherwise it would replace the tween whose completion opens the menu.
    _profileAnnounced = true;
    AnimateBar(1, 2);
    // The menu may be destroyed during these two seconds, so the callback holds a weak reference
    // and not a bare this.
    _barTween.OnComplete([live = engine::Ref<MainMenuUI>(this)] {
        if (MainMenuUI* menu = live.Get())
            menu->OnProfileShown();
    });
}

void MainMenuUI::OnProfileShown() {
    // A room may have been assigned while the bar was filling. The loading view then belongs to
    // the scene load and has to stay.
    if (_loadingScene)
        return;
    HideLoadingView();
    ShowMainView();
    auto* sounds = audio::SoundManager::i();
    // The profile can be announced more than once, after a reconnect for example; music that is
    // still playing is not started again.
    if (sounds && (_ambienceEffectID < 0 || !sounds->IsMusicPlaying(_ambienceEffectID)))
        _ambienceEffectID = sounds->PlayMusic(audio::SoundClips::kMenuAmbience, true, kMusicVolume);
    // Comes last: an invite link that arrived behind the loading view has been waiting for this
    // moment.
    checkJoinRoom();
}

// The timed rate-us request: every tenth game from the first on, while the
// player has not rated and has not been asked that often.
void MainMenuUI::HideLoadingView() {
    if (Node* loading = m_LoadingView.Get())
        loading->SetActive(false);
    const engine::Settings& settings = engine::Settings::Current();
    const int rated = settings.GetInt(kRateUsDoneKey, 0);
    const int games = settings.GetInt(kGamesPlayedKey, 0);
    const int shown = settings.GetInt(kRateUsShownKey, 0);
    auto* user = UserManager::i();
    // With the timed request switched off for this user, the mark on the button goes as well and
    // no popup opens.
    if (user && !user->CurrentUser.ClientSettings.TimedRateUsPopupEnabled) {
        HideRateUsAttention();
        return;
    }
    // Games 1, 11 and 21 qualify, since (11 - 1) % 10 is 0. With 11 games played and 1 request
    // shown the popup opens; with 11 shown it does not.
    if (rated == 0 && games != 0 && (games - 1) % 10 == 0 && shown < games) {
        HideRateUsAttention();
        OpenPopup(Popup::RateUs);
    }
}

void MainMenuUI::HideRateUsAttention() {
    _rateUsPulse.Kill();
    if (Node* attention = _rateUsAttention.Get())
        attention->SetActive(false);
}

// Asks for a public match: the false passed to StartNewGame is true in OnClickCreateButton. The
// main view stays up while the answer is awaited.
void MainMenuUI::OnClickPlay() {
    auto* user = UserManager::i();
    if (!user)
        return;
    RoomID.clear();
    core::GameEvents::LogAnalyticsEvent(Keys::PlayClicked);
    // One request at a time: the answer or a refusal lights it again.
    if (engine::Button* play = _playButton.Get())
        play->interactable = false;
    Log::Info(kTag, "asking for a public match");
    user->StartNewGame(_vexorCount, false, _chatLanguage);
}

void MainMenuUI::OnClickCreateButton() {
    auto* user = UserManager::i();
    RoomSettingsUI* settings = _privateRoomSettings.Get();
    if (!user || !settings)
        return;
    // The language filter says nothing about a private room. LoadGameScene decides again from the
    // room id whether to show it.
    if (engine::Text* filter = _loadingViewLangFilter.Get())
        filter->GetNode().SetActive(false);
    core::GameEvents::LogAnalyticsEvent(Keys::CreateClicked);
    Log::Info(kTag, "creating a private room");
    user->StartNewGame(settings->VexorCount, true, _chatLanguage);
    // Stays open until a room is assigned, when LoadGameScene closes it.
    OpenPopup(Popup::Wait);
}

void MainMenuUI::OnClickCreatePanel() {
    if (RoomSettingsUI* panel = _privateRoomSettings.Get())
        panel->Show();
}

void MainMenuUI::OnClickJoinPanel() {
    if (PrivateRoomUI* panel = _privateRoom.Get())
        panel->Show();
}

// The panels hang from the root and not from the main view, so hiding that view does not hide them
// and they are closed here.
void MainMenuUI::HidePanels() {
    if (RoomSettingsUI* panel = _privateRoomSettings.Get())
        panel->Hide();
    if (PrivateRoomUI* panel = _privateRoom.Get())
        panel->Hide();
}

void MainMenuUI::OnClickEdit() {
    auto* user = UserManager::i();
    engine::InputField* field = m_NamechangeField.Get();
    if (!field)
        return;
    // Each edit starts from the current name, so text left over from an abandoned edit does not
    // come back.
    field->SetText(user ? user->CurrentUser.Name : std::string());
    if (Node* view = m_NameView.Get())
        view->SetActive(false);
    if (Node* editor = m_NameChangeView.Get())
        editor->SetActive(true);
}

void MainMenuUI::OnClickBack() {
    if (Node* editor = m_NameChangeView.Get())
        editor->SetActive(false);
    if (Node* view = m_NameView.Get())
        view->SetActive(true);
}

// Empty text shows neither the hint nor Save: nothing is wrong with it yet, but there is nothing
// to submit. "Ann7" shows Save, and "Ann 7" shows the hint because of the space.
void MainMenuUI::OnNameChanged(const std::string& text) {
    const bool valid = LettersAndDigits(text);
    if (Node* submit = _nameSubmit.Get())
        submit->SetActive(!text.empty() && valid);
    if (Node* hint = _nameHint.Get())
        hint->SetActive(!valid);
}

void MainMenuUI::OnSubmitName() {
    engine::InputField* field = m_NamechangeField.Get();
    auto* user = UserManager::i();
    // The rules are tested again here, so that a submit does not depend on the Save button having
    // been hidden in time.
    if (!field || !user || field->Text().empty() || !LettersAndDigits(field->Text()))
        return;
    user->UpdateUserName(field->Text());
    // The label changes at once without waiting for an answer; the next OnGameLoaded writes the
    // name held by UserManager over it.
    if (engine::Text* name = _nameLabel.Get())
        name->text = field->Text();
    OnClickBack();
}

void MainMenuUI::OnClickRateUsButton() {
    core::GameEvents::LogAnalyticsEvent(Keys::RateUsClicked);
    OpenPopup(Popup::RateUs);
    HideRateUsAttention();
}

void MainMenuUI::OnClickChatServer() {
    // An empty link is caught before the platform is asked, and ends in the same warning as a link
    // that fails to open.
    if (ChatServerLink.empty() || !engine::PlatformServices::Current().OpenUrl(ChatServerLink))
        Log::Warning(kTag, "the chat server link could not be opened");
}

void MainMenuUI::ShowSettingPopup() {
    OpenPopup(Popup::Settings);
}

// Here lang is the enum's value and not a position in the row. It is saved at once, and the filter
// text is made ready for the next loading view.
void MainMenuUI::SetChatLanguage(int lang) {
    _chatLanguage = static_cast<ChatLanguage>(lang);
    engine::Settings::Current().SetInt(kChatLanguageKey, lang);
    if (engine::Text* filter = _loadingViewLangFilter.Get())
        filter->text = "Matchmaking filter set to " + std::string(LanguageName(lang));
}

// Counts for public matches only; a private room takes its count from the room settings panel.
void MainMenuUI::SetVexorCount(int count) {
    _vexorCount = count;
}

void MainMenuUI::OnDynamicLink(const core::EventDataPtr& data) {
    auto link = core::EventCast<core::EventDataString>(data);
    // A link event without a text becomes an empty code, which fails the length check and ends in
    // the error popup.
    const std::string code = InviteCode::Normalise(link ? link->value : std::string());
    if (!InviteCode::HasValidLength(code))
        return ShowErrorPopup("error", "Invite code is invalid!");
    RoomID = code;
    _joinRoom = true;
    OpenPopup(Popup::Wait);
    // Joins at once only when the profile is known and the main view is in front. Otherwise
    // _joinRoom stays set and OnProfileShown picks it up; a second link before then replaces the
    // code.
    if (auto* user = UserManager::i(); user && user->IsUserGetDone() && MainViewShown())
        checkJoinRoom();
}

void MainMenuUI::checkJoinRoom() {
    if (!_joinRoom)
        return;
    // Cleared before the request, so one link leads to one request at most and a later return to
    // the main view does not repeat it.
    _joinRoom = false;
    if (auto* user = UserManager::i()) {
        Log::Info(kTag, "joining room ", RoomID);
        user->FindRoom(RoomID);
    }
}

// No view has to change back, as OnClickPlay left the main view up; only the button it darkened is
// lit again.
void MainMenuUI::OnFindRoomFailure(const core::EventDataPtr&) {
    if (engine::Button* play = _playButton.Get())
        play->interactable = true;
}

void MainMenuUI::LoadGameScene(const core::EventDataPtr& data) {
    auto room = core::EventCast<core::EventDataString>(data);
    RoomID = room ? room->value : std::string();
    ClosePopup(Popup::Wait);
    // A room id of invite-code length is taken for a private room, where the language filter does
    // not apply: 6 characters hide the label, while none or 12 show it.
    if (engine::Text* filter = _loadingViewLangFilter.Get())
        filter->GetNode().SetActive(!InviteCode::HasValidLength(RoomID));
    HidePanels();
    ShowLoadingView();
    Log::Info(kTag, "room ", RoomID, " assigned; loading the game scene");
    LevelLoader* loader = LevelLoader::i();
    auto* app = engine::Application::Current();
    // The lighter scene is used only if it exists; a low-end device without it gets the full scene
    // instead of a failed load.
    const bool lowEnd =
        net::router::PlatformManager::LowEndDevice && app && app->Scenes().Has(kGameSDScene);
    const Status loading = loader ? loader->Load(lowEnd ? kGameSDScene : kGameScene)
                                  : Status::Fail("no level loader in the menu scene");
    if (!loading) {
        Log::Error(kTag, loading.error());
        HideLoadingView();
        ShowMainView();
        return;
    }
    // Set only once the load is accepted. From here Update drives the bar, and a repeated profile
    // announcement no longer brings the main view back.
    _loadingScene = true;
}

// The bar follows the load; the loader lets the scene in once connected.
void MainMenuUI::Update() {
    // A running tween is left to finish before the next target is read, so the bar moves in steps
    // of 0.1 seconds and is not restarted on every frame.
    if (!_loadingScene || _barTween.IsActive())
        return;
    LevelLoader* loader = LevelLoader::i();
    // Once the loader has let the scene in, nothing is pending and the bar stays where it is;
    // reading the fraction then would send it back to 0.
    if (!loader || !loader->Pending())
        return;
    const float target = loader->LoadedFraction();
    AnimateBar(target, 0.1);
}

void MainMenuUI::OnRoomJoinFailure(const core::EventDataPtr& data) {
    auto reason = core::EventCast<core::EventDataString>(data);
    const std::string why = reason ? reason->value : std::string();
    // Without this reset OnGameLoaded and OnProfileShown would go on holding back the main view,
    // and Update would keep moving the bar.
    _loadingScene = false;
    HideLoadingView();
    ShowMainView();
    RoomID.clear();
    if (why == "invalid-room")
        return ShowErrorPopup("error", "Could not find room, Please check the invite code once!");
    if (why == "room-full")
        return ShowErrorPopup("sorry", "The room you are trying to join is already full.");
    if (why == "room-started")
        return ShowErrorPopup("oops!", "The game has been started in room!");
    if (why == "unassigned-room")
        return ShowErrorPopup("oops!", "Something went wrong...");
    // An unknown or absent reason passes no texts, so the popup keeps its own.
    ShowErrorPopup(std::nullopt, std::nullopt);
}

}  // namespace vexor::frontend
