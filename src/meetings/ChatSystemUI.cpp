/*
 * Runs a meeting from its banner to the ejection scene and carries the chat of both the meeting
 * and the waiting room. ShowChatUI builds the cards and starts StartVoting, which waits for the
 * banner to close; StartVotingSession then opens the vote, and ShowVotingResult replaces the
 * running routine with the tally, which ends in ShowEjectionUI. The EjectionFinished event closes
 * the screen. The flags m_PreVoteisDone, m_VoteisDone and _hasVoted gate voting, _messaging gates
 * the meeting list, and _meetingUp gates the per-frame timer. Player statuses outlive a meeting,
 * so the next one can tell new deaths from old.
 */
#include "meetings/ChatSystemUI.h"

#include <algorithm>

#include "core/AnalyticsKeys.h"
#include "core/Constants.h"
#include "core/Ease.h"
#include "core/EventManager.h"
#include "core/EventNames.h"
#include "engine/anim/Tween.h"
#include "engine/platform/Analytics.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "hud/UI.h"
#include "hud/UiKit.h"
#include "match/GameplayManager.h"
#include "match/World.h"
#include "meetings/BannerUI.h"
#include "meetings/ChatList.h"
#include "meetings/ChatText.h"
#include "meetings/EjectionUI.h"
#include "meetings/MeetingParts.h"
#include "protocol/PacketHelper.h"

namespace vexor::meetings {

namespace {

namespace Names = core::EventNames;
using Constants = core::Game::Constants;
using match::GamePlayer;
using match::GameplayManager;

constexpr Color kLeftColour{1, 0, 0, 1};
constexpr std::uint8_t kEjectionReason = 1;
// A marker of one voter, in a card's "vote_result" row.
constexpr float kMarkerSize = 18;

// Points into the match's player list, so callers fetch it anew instead of keeping it. Null
// without a match or when no entry is current.
GamePlayer* LocalPlayer() {
    auto* gm = GameplayManager::i();
    if (!gm)
        return nullptr;
    for (auto& player : gm->PlayersList)
        if (player.IsCurrent)
            return &player;
    return nullptr;
}

GamePlayer* Player(int number) {
    auto* gm = GameplayManager::i();
    return gm ? gm->GetPlayer(number) : nullptr;
}

// Without a local player this is false, so the voting built on it stays shut.
bool LocalAlive() {
    const GamePlayer* me = LocalPlayer();
    return me && !me->Dead && !me->Left;
}

// Names and lines from the network are shown as plain characters; a name
// longer than any the menu lets one choose is cut.
std::string ShownName(const GamePlayer& player) {
    return ChatText::Displayable(player.Name, ChatText::kNameLimit);
}

std::string Tag(const GamePlayer& player) {
    // Player 3 called Ann becomes "3.Ann".
    return std::to_string(player.Number) + "." + ShownName(player);
}

void Dispatch(std::string_view name, const core::EventDataPtr& data = nullptr) {
    if (auto* bus = core::EventManager::i())
        data ? bus->Dispatch(name, data) : bus->Dispatch(name);
}

engine::Text* TextOf(engine::Node* node, std::string_view path) {
    engine::Node* part = node ? node->Find(path) : nullptr;
    return part ? part->GetComponent<engine::Text>() : nullptr;
}

}  // namespace

// ---- Lifecycle ------------------------------------------------------------------

void ChatSystemUI::Awake() {
    // The first live instance keeps the slot; OnDestroy clears it only for its owner.
    if (!instance)
        instance = this;
    if (auto* bus = core::EventManager::i()) {
        bus->Listen<&ChatSystemUI::OnEjectionFinished>(Names::EjectionFinished, this);
        bus->Listen<&ChatSystemUI::OnGameStarted>(Names::GameStarted, this);
    }
    WireInputs();
    WireLobbyInputs();
}

void ChatSystemUI::OnDestroy() {
    if (auto* bus = core::EventManager::i()) {
        bus->RemoveListener<&ChatSystemUI::OnEjectionFinished>(Names::EjectionFinished, this);
        bus->RemoveListener<&ChatSystemUI::OnGameStarted>(Names::GameStarted, this);
    }
    // Does nothing unless a meeting is still listening.
    ListenDisconnects(false);
    if (instance == this)
        instance = nullptr;
}

// The handlers hold a Ref, not a plain this, because the widgets may outlive the screen; each
// looks it up again when it fires. Sending stays open until m_VoteisDone, which ShowVoting sets
// two seconds after the result arrives.
void ChatSystemUI::WireInputs() {
    if (auto* field = _parts.chatText.Get()) {
        field->characterLimit = Constants::CharacterLimitForMessage;
        // Return is the keyboard's done; leaving the field otherwise keeps the line.
        field->onSubmit.Add([self = engine::Ref<ChatSystemUI>(this)](const std::string& text) {
            if (auto* ui = self.Get(); ui && !ui->m_VoteisDone)
                ui->SendMessage(text, false);
        });
    }
    if (auto* button = _parts.chatButton.Get())
        hud::kit::Bind(*button, [self = engine::Ref<ChatSystemUI>(this)] {
            auto* ui = self.Get();
            auto* field = ui ? ui->_parts.chatText.Get() : nullptr;
            if (ui && field && !ui->m_VoteisDone)
                ui->SendMessage(field->Text(), false);
        });
    if (auto* skip = _parts.skipButton.Get()) {
        auto self = engine::Ref<ChatSystemUI>(this);
        if (auto* press = skip->GetComponent<engine::Button>())
            hud::kit::Bind(*press, [self] {
                auto* ui = self.Get();
                if (ui && ui->ShowVoteTip())
                    parts::SetActive(ui->_parts.skipButton, "tip", true);
            });
        if (auto* yes = skip->Find("tip/yes_btn"))
            hud::kit::Bind(*yes->GetComponent<engine::Button>(), [self] {
                if (auto* ui = self.Get()) {
                    // -1 is the skip vote.
                    ui->VoteProfile(-1);
                    ui->CloseSkipTip();
                }
            });
        if (auto* no = skip->Find("tip/no_btn"))
            hud::kit::Bind(*no->GetComponent<engine::Button>(), [self] {
                if (auto* ui = self.Get())
                    ui->CloseSkipTip();
            });
    }
}

// The panel's line goes out only while in-match chat is open to the local
// player; else it stays typed.
void ChatSystemUI::WireLobbyInputs() {
    if (auto* field = _parts.lobbyChatText.Get()) {
        field->characterLimit = Constants::CharacterLimitForMessage;
        field->onEndEdit.Add([self = engine::Ref<ChatSystemUI>(this)](const std::string&) {
            if (auto* ui = self.Get())
                ui->SendFromLobby();
        });
    }
    auto self = engine::Ref<ChatSystemUI>(this);
    if (auto* button = _parts.lobbyChatButton.Get())
        hud::kit::Bind(*button, [self] {
            if (auto* ui = self.Get())
                ui->SendFromLobby();
        });
    if (auto* close = _parts.lobbyClose.Get())
        hud::kit::Bind(*close, [self] {
            if (auto* ui = self.Get())
                ui->HideLobbyChat();
        });
}

void ChatSystemUI::SendFromLobby() {
    auto* field = _parts.lobbyChatText.Get();
    auto* gm = GameplayManager::i();
    // SendMessage empties the field, so when the end of editing and the button both fire for one
    // line, the second call stops here.
    if (!field || field->Text().empty() || !gm || !gm->IsInGameChatAvailable())
        return;
    SendMessage(field->Text(), true);
    // The player goes on typing while the panel is up.
    if (LobbyChatShown())
        field->ActivateInputField();
}

void ChatSystemUI::ShowLobbyChat() {
    engine::Node* panel = _parts.lobbyChat.Get();
    if (!panel)
        return;
    panel->SetActive(true);
    if (auto* list = _parts.lobbyList.Get())
        list->OnVisible();
    // Opening the panel counts as reading, so the HUD's mark is cleared.
    NotifyLobbyChat(false);
    if (auto* field = _parts.lobbyChatText.Get())
        field->ActivateInputField();
    if (engine::AnalyticsSink* analytics = engine::Analytics::Sink())
        analytics->LogEvent(core::AnalyticsKeys::LobbyChat);
}

void ChatSystemUI::HideLobbyChat() {
    if (engine::Node* panel = _parts.lobbyChat.Get())
        panel->SetActive(false);
    NotifyLobbyChat(false);
}

bool ChatSystemUI::LobbyChatShown() const {
    const engine::Node* panel = _parts.lobbyChat.Get();
    return panel && panel->ActiveSelf();
}

void ChatSystemUI::NotifyLobbyChat(bool notify) {
    auto* world = match::World::i();
    // A HUD of another type, or none, is left alone.
    if (auto* hud = world ? dynamic_cast<hud::UI*>(world->GetGameUI()) : nullptr)
        hud->NotifyLobbyChat(notify);
}

// The waiting room's talk ends with it.
void ChatSystemUI::OnGameStarted(const core::EventDataPtr&) {
    HideLobbyChat();
    if (auto* list = _parts.lobbyList.Get())
        list->NewChatSytem();
}

void ChatSystemUI::Init() {
    HideLobbyChat();
    if (auto* ejection = _parts.ejection.Get(); ejection && ejection->View())
        ejection->View()->SetActive(false);
    if (auto* base = _parts.base.Get())
        base->SetActive(false);
}

void ChatSystemUI::ListenDisconnects(bool listen) {
    auto* bus = core::EventManager::i();
    // The flag lets calls repeat without effect: a second meeting does not register the listener
    // twice, and both OnEjectionFinished and OnDestroy may switch it off. Without a bus it stays
    // unchanged.
    if (!bus || listen == _listeningDisconnects)
        return;
    _listeningDisconnects = listen;
    if (listen)
        bus->Listen<&ChatSystemUI::OnPlayerDisconnect>(Names::PlayerDisconnected, this);
    else
        bus->RemoveListener<&ChatSystemUI::OnPlayerDisconnect>(Names::PlayerDisconnected, this);
}

// ---- Start of a meeting ---------------------------------------------------------

void ChatSystemUI::ShowChatUI(bool reportBody, std::uint8_t killedPlayerNum,
                              std::uint8_t reporterPlayerNum, int prevotingTime) {
    HideLobbyChat();
    SetChatInteractive(false);
    parts::CloseTaskAndEmergencyPopup();
    if (auto* world = match::World::i())
        if (auto* hud = world->GetGameUI()) {
            hud->ReleaseConsoles();
            hud->CloseCameraView();
            hud->CloseSensorsMap();
        }
    // Cleared before anything else of the new meeting starts, so votes stay shut until
    // StartVotingSession and the meeting list until StartVoting.
    _messaging = _hasVoted = m_PreVoteisDone = m_VoteisDone = false;
    if (auto* skipBg = _parts.skipBg.Get())
        skipBg->SetActive(false);
    if (auto* skip = _parts.skipButton.Get())
        skip->SetActive(false);
    std::vector<ChatSystemProfile> profiles = BuildProfiles(killedPlayerNum, reporterPlayerNum);
    // Set before the banner and the cards, which both read it.
    m_ReportBody = reportBody;
    // Must precede ShowBanner: with no banner view that call sets the flag at once, and clearing
    // it afterwards would leave StartVoting waiting for ever.
    _callback = false;
    ShowBanner(profiles, killedPlayerNum, reporterPlayerNum);
    ListenDisconnects(true);
    // The countdown starts here, hidden, so the banner and the opening message use up part of the
    // time; StartVoting shows what is left.
    SetTimerText(true, static_cast<float>(prevotingTime));
    SetTimerVisible(false);
    // ShowBanner is done with the profiles by now, having copied what its delayed callback needs,
    // so they can be moved.
    CreateProfiles(std::move(profiles));
    // A routine left over from an earlier meeting would otherwise go on beside the new one.
    StopRoutine(_flow);
    _flow = StartRoutine(StartVoting());
    _meetingUp = true;
}

std::vector<ChatSystemProfile> ChatSystemUI::BuildProfiles(int killed, int reporter) {
    std::vector<ChatSystemProfile> profiles;
    auto* gm = GameplayManager::i();
    for (const GamePlayer& player : gm ? gm->GetPlayers() : std::vector<GamePlayer>{}) {
        ProfileStatus status;
        // The status stored at the last meeting separates new deaths from old. Someone alive then
        // and dead now is RecentDeath; that is stored, so at the next meeting the same player is
        // Dead. A dead player with no entry also counts as recent.
        auto known = m_PlayerStatus.find(player.Number);
        // Checked first, since an ejected player is also flagged dead and may have left as well.
        if (known != m_PlayerStatus.end() && known->second == ProfileStatus::Ejected)
            status = ProfileStatus::Ejected;
        else if (player.Left)
            status = ProfileStatus::Left;
        else if (!player.Dead)
            status = ProfileStatus::Alive;
        else if (known == m_PlayerStatus.end() || known->second == ProfileStatus::Alive)
            status = ProfileStatus::RecentDeath;
        else
            status = ProfileStatus::Dead;
        m_PlayerStatus[player.Number] = status;
        profiles.push_back({.PlayerNumber = player.Number,
                            .PlayerName = ShownName(player),
                            .Color = player.ColorIndex,
                            .HatNumber = player.HatNumber,
                            .Status = status,
                            .Self = player.IsCurrent,
                            .Reporter = player.Number == reporter,
                            .KilledPerson = player.Number == killed});
    }
    return profiles;
}

void ChatSystemUI::ShowBanner(const std::vector<ChatSystemProfile>& profiles, int killed,
                              int reporter) {
    BannerUI* banner = _parts.banner.Get();
    if (!banner || !banner->View())
        return OpenAfterBannerNow();
    // Stands in when a number matches no profile: empty name, colour 0, no hat.
    const ChatSystemProfile none{};
    auto find = [&](int number) -> const ChatSystemProfile& {
        auto it = std::find_if(profiles.begin(), profiles.end(),
                               [&](const auto& p) { return p.PlayerNumber == number; });
        return it == profiles.end() ? none : *it;
    };
    const ChatSystemProfile& caller = find(reporter);
    const ChatSystemProfile& second = find(killed);
    const std::string heading =
        caller.PlayerName + (m_ReportBody ? " has reported Body!" : " has called a Meeting!");
    const BannerUIType type =
        m_ReportBody ? BannerUIType::DeadBodyReport : BannerUIType::EmergencyMeeting;
    // Values are captured by copy because the call may come many frames later, when the profile
    // list has been moved into the cards.
    auto show = [self = engine::Ref<ChatSystemUI>(this), banner = engine::Ref<BannerUI>(banner),
                 type, number = caller.PlayerNumber, c1 = caller.Color, c2 = second.Color,
                 h1 = caller.HatNumber, h2 = second.HatNumber, heading] {
        BannerUI* b = banner.Get();
        if (!b || !b->View() || !self.Get())
            return;
        b->View()->SetActive(true);
        b->ShowBannerUI(type, number, c1, c2, h1, h2, heading, [self, banner] {
            if (auto* shown = banner.Get())
                shown->View()->SetActive(false);
            if (auto* ui = self.Get())
                ui->OpenAfterBannerNow();
        });
    };
    // A kill banner still on screen plays to its end first.
    if (banner->View()->ActiveSelf())
        StartRoutine(WaitForBanner(std::move(show)));
    else
        show();
}

// The callback is taken by value so that the coroutine owns it across its suspension.
engine::Routine ChatSystemUI::WaitForBanner(std::function<void()> show) {
    co_await engine::WaitUntil([banner = _parts.banner] {
        return !banner.Get() || !banner.Get()->View() || !banner.Get()->View()->ActiveSelf();
    });
    show();
}

void ChatSystemUI::OpenAfterBannerNow() {
    if (auto* base = _parts.base.Get())
        base->SetActive(true);
    // Releases StartVoting, which waits on this flag.
    _callback = true;
}

// ---- Cards ----------------------------------------------------------------------

void ChatSystemUI::CreateProfiles(std::vector<ChatSystemProfile> profiles) {
    // Only the built copies are destroyed; the original card stays and serves as card 0 in each
    // meeting.
    for (auto& copy : m_Temps)
        if (auto* node = copy.Get())
            node->Destroy();
    m_Temps.clear();
    _profileViews.clear();
    engine::Node* card = _parts.profile.Get();
    if (!card || !card->Parent())
        return;
    // The local player sorts first and so gets the original card.
    SortByLogic(profiles);
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        engine::Node* node = card;
        if (i > 0) {
            node = &ChatProfileView::BuildCard(*card->Parent(), "profile" + std::to_string(i));
            m_Temps.emplace_back(node);
        }
        // Two columns, top to bottom.
        const Vec2 origin = card->AnchoredPosition();
        // Card 3 has column 1 and row 1: 316 to the right of the first and 84 below it.
        if (i > 0)
            node->SetAnchoredPosition(
                {origin.x + static_cast<float>(i % 2) * (ChatProfileView::kWidth + 16),
                 origin.y - static_cast<float>(i / 2) * (ChatProfileView::kHeight + 12)});
        // The constructor clears the button handlers, so the actions are attached after it.
        _profileViews.emplace_back(*node, std::move(profiles[i]), m_ReportBody);
        _profileViews.back().SetBgSprite(GetSprite(ChatProfileView::Active));
        _profileViews.back().Fill();
        AttachCardActions(i);
    }
}

void ChatSystemUI::AttachCardActions(std::size_t index) {
    ChatProfileView& view = _profileViews[index];
    engine::Button* press = view.ClickButton();
    // Null for players who are not alive, whose cards get no handlers.
    if (!press)
        return;
    // Handlers keep the number, not the view, as the views are rebuilt for each meeting and may
    // move while the list grows.
    const int number = view.PlayerNumber();
    auto self = engine::Ref<ChatSystemUI>(this);
    hud::kit::Bind(*press, [self, number] {
        if (auto* ui = self.Get())
            ui->PressCard(number);
    });
    for (bool yes : {true, false})
        if (auto* node = view.Part(yes ? "selected/yes_btn" : "selected/no_btn"))
            hud::kit::Bind(*node->GetComponent<engine::Button>(), [self, number, yes] {
                if (auto* ui = self.Get())
                    ui->AnswerCard(number, yes);
            });
}

// The pointer holds until CreateProfiles rebuilds the list.
ChatProfileView* ChatSystemUI::View(int playerNum) {
    for (auto& view : _profileViews)
        if (view.PlayerNumber() == playerNum)
            return &view;
    return nullptr;
}

void ChatSystemUI::PressCard(int playerNum) {
    ChatProfileView* view = View(playerNum);
    // ShowVoteTip comes last because it closes other open confirmations: pressing a card that
    // cannot be voted for leaves them as they are.
    if (view && view->ChatProfile().Status == ProfileStatus::Alive && ShowVoteTip())
        view->OpenSelection(GetSprite(ChatProfileView::Clicked));
}

void ChatSystemUI::AnswerCard(int playerNum, bool yes) {
    ChatProfileView* view = View(playerNum);
    if (!view)
        return;
    if (yes)
        VoteProfile(playerNum);
    // Closes whether or not the vote was accepted. After a no the colour depends on
    // IsDiscussionDone.
    view->CloseSelection(
        GetSprite(yes || IsDiscussionDone() ? ChatProfileView::Selected : ChatProfileView::Active));
}

// Returns a tint; a value other than Selected or Clicked gets the active colour.
Color ChatSystemUI::GetSprite(int spr) {
    switch (spr) {
        case ChatProfileView::Selected:
            return kSelectedProfileBG;
        case ChatProfileView::Clicked:
            return kClickedProfileBG;
        default:
            return kActiveProfileBG;
    }
}

ProfileStatus ChatSystemUI::StatusOf(int playerNumber) const {
    auto it = m_PlayerStatus.find(playerNumber);
    // A player no meeting has listed yet counts as alive.
    return it == m_PlayerStatus.end() ? ProfileStatus::Alive : it->second;
}

// ---- Discussion -----------------------------------------------------------------

engine::Routine ChatSystemUI::StartVoting() {
    co_await engine::WaitUntil([this] { return _callback; });
    co_await engine::Wait(2);
    ShowOverlayMessage(m_ReportBody ? "WHO DID IT?" : "SOMETHING STRANGE!");
    co_await engine::Wait(2);
    SetChatInteractive(true);
    // Must come before the element below: a non-bubble added while this is false is dropped.
    _messaging = true;
    AddGOToScroll(ChatElement::Of(ChatElementKind::letsDiscuss), false);
    std::vector<ChatSystemProfile> recent;
    const ChatSystemProfile* reporter = nullptr;
    auto& tweens = engine::Tweens::Of(GetEngine());
    for (const auto& view : _profileViews) {
        if (view.ChatProfile().Reporter)
            reporter = &view.ChatProfile();
        if (view.ChatProfile().Status != ProfileStatus::RecentDeath)
            continue;
        // Copied, as the loop that uses them waits between lines and the views could be rebuilt
        // meanwhile.
        recent.push_back(view.ChatProfile());
        if (engine::Node* dead = view.Part("white_bg/profile_dp/dead")) {
            dead->SetActive(true);
            // The mark pops up from nothing to 1.5 times its size, then settles at 1, each step
            // taking 0.1 s. Fill left it hidden for these players.
            dead->SetLocalScale({0, 0, 1});
            tweens.Scale(*dead, {1.5f, 1.5f, 1}, 0.1).OnComplete([dead = engine::Ref(dead)] {
                if (auto* mark = dead.Get())
                    engine::Tweens::Of(mark->GetEngine()).Scale(*mark, {1, 1, 1}, 0.1);
            });
        }
    }
    // A meeting without a known reporter falls back to an empty profile.
    const ChatSystemProfile caller = reporter ? *reporter : ChatSystemProfile{};
    const std::string callerTag = std::to_string(caller.PlayerNumber) + "." + caller.PlayerName;
    for (const auto& dead : recent) {
        const std::string tag = std::to_string(dead.PlayerNumber) + "." + dead.PlayerName;
        // With a reported body, player 4 Bo found by 2 Ann gives the pair "4.Bo was killed,
        // reported by" and "2.Ann"; other fresh deaths get a plain line. A killed person of a
        // called meeting gets none, as the call itself is announced below.
        if (!dead.KilledPerson)
            Notify(tag + " was" + " killed", dead.Color);
        else if (m_ReportBody)
            AddGOToScroll(ChatElement::Report(dead.Color, tag + " was killed, reported by",
                                              caller.Color, callerTag),
                          false);
        co_await engine::Wait(0.1);
    }
    if (!m_ReportBody)
        Notify(callerTag + " has called a meeting", caller.Color);
    SetTimerVisible(true);
}

void ChatSystemUI::SetChatInteractive(bool interactive) {
    if (auto* field = _parts.chatText.Get())
        field->interactable = interactive;
    if (auto* button = _parts.chatButton.Get())
        button->interactable = interactive;
}

void ChatSystemUI::Notify(std::string text, int color, Color textColor) {
    // Marked as not in-game, so it reaches the meeting list alone, and only while _messaging is
    // set.
    AddGOToScroll(ChatElement::Notification(std::move(text), color, textColor), false);
}

// ---- Timer and overlay ----------------------------------------------------------

void ChatSystemUI::SetTimerText(bool prevoting, float time) {
    engine::Node* timer = _parts.timer.Get();
    // Set before the widget checks, so the countdown runs even without a timer node.
    m_IsTimer = true;
    m_CurrTime = time;
    if (!timer)
        return;
    if (auto* caption = TextOf(timer, "Text"))
        caption->text = prevoting ? "Voting Starts in" : "Voting Ends in";
    engine::Node* secs = timer->Find("secs");
    auto* number = TextOf(timer, "secs");
    if (!secs || !number)
        return;
    auto& tweens = engine::Tweens::Of(GetEngine());
    // An earlier pulse may still be running; it is stopped and its start values restored so that
    // pulses do not pile up.
    tweens.Kill(*secs);
    tweens.Kill(*number);
    secs->SetLocalScale({1, 1, 1});
    number->color = hud::kit::kTextColour;
    // Second half of the pulse, for both size and colour. One completion is enough, as both first
    // halves last 0.3 s.
    auto back = [secs = engine::Ref(secs), number = engine::Ref(number)] {
        if (!secs.Get() || !number.Get())
            return;
        auto& again = engine::Tweens::Of(secs->GetEngine());
        again.Scale(*secs, {1, 1, 1}, 0.3).SetEase(core::Utils::Ease::CubicIn);
        again.Colour(*number, hud::kit::kTextColour, 0.3).SetEase(core::Utils::Ease::CubicIn);
    };
    tweens.Scale(*secs, {1.5f, 1.5f, 1}, 0.3).SetEase(core::Utils::Ease::CubicIn).OnComplete(back);
    tweens.Colour(*number, Constants::ChatTimerColor, 0.3).SetEase(core::Utils::Ease::CubicIn);
}

void ChatSystemUI::SetTimerVisible(bool visible) {
    if (auto* timer = _parts.timer.Get())
        timer->SetActive(visible);
}

void ChatSystemUI::ShowOverlayMessage(std::string text) {
    // A new message cuts off the one on screen.
    StopRoutine(_overlay);
    _overlay = StartRoutine(OverlaySequence(std::move(text)));
}

engine::Routine ChatSystemUI::OverlaySequence(std::string text) {
    engine::Node* overlay = _parts.overlay.Get();
    engine::Node* line = overlay ? overlay->Find("Text") : nullptr;
    if (!line)
        co_return;
    auto& tweens = engine::Tweens::Of(GetEngine());
    // A slide begun by a stopped sequence may still be moving the line.
    tweens.Kill(*line);
    overlay->SetActive(true);
    line->GetComponent<engine::Text>()->text = std::move(text);
    line->SetAnchoredPosition({-kOverlaySlide, 0});
    tweens.AnchorMove(*line, {0, 0}, 0.3).SetEase(core::Utils::Ease::SineOut);
    // The slide in takes 0.3 s and the text then rests for 1.4 s; with the slide out the message
    // lasts 2 s.
    co_await engine::Wait(0.3 + 1.4);
    tweens.AnchorMove(*line, {kOverlaySlide, 0}, 0.3).SetEase(core::Utils::Ease::SineIn);
    co_await engine::Wait(0.3);
    overlay->SetActive(false);
}

void ChatSystemUI::Update() {
    if (!_meetingUp)
        return;
    const float dt = GetEngine().DeltaTime();
    if (m_IsTimer) {
        // Whole seconds are shown, cut off rather than rounded: 9.8 reads as 9.
        if (auto* number = TextOf(_parts.timer.Get(), "secs"))
            number->text = std::to_string(static_cast<int>(m_CurrTime));
        m_CurrTime -= dt;
        if (m_CurrTime <= 0)
            m_IsTimer = false;
    }
    // A game decided during the meeting is announced before the screen
    // closes, once the countdown (at most kGameEndDelayCap) has run out.
    auto* gm = GameplayManager::i();
    // A negative _deadTime means nothing is pending, a positive one is counting down, and zero
    // means announced, which keeps this test false so that GameEnded is not sent again. Ends with
    // kEjectionReason are not announced from here.
    if (_deadTime < 0 && gm && gm->GetState() == GameplayManager::State::Finished &&
        gm->GameEndData && gm->GameEndData->Reason != kEjectionReason)
        _deadTime = std::min(m_CurrTime, kGameEndDelayCap);
    if (_deadTime > 0) {
        _deadTime -= dt;
        if (_deadTime <= 0) {
            _deadTime = 0;
            if (gm && gm->GameEndData)
                Dispatch(Names::GameEnded, gm->GameEndData);
        }
    }
}

// ---- Voting ---------------------------------------------------------------------

void ChatSystemUI::StartVotingSession(int votingTime) {
    // Dead players, and those who left, see the vote but get no skip button.
    const bool alive = LocalAlive();
    ShowOverlayMessage(alive ? "CAST YOUR VOTE!" : "VOTING STARTS!");
    if (auto* skip = _parts.skipButton.Get()) {
        skip->SetActive(alive);
        parts::SetActive(_parts.skipButton, "tip", false);
    }
    for (auto& view : _profileViews) {
        // Other cards stay dimmed as Fill left them, including those of players who left during
        // the discussion.
        if (view.ChatProfile().Status != ProfileStatus::Alive)
            continue;
        view.SetImagesActive();
        view.SetBgSprite(GetSprite(ChatProfileView::Selected));
    }
    SetTimerText(false, static_cast<float>(votingTime));
    SetTimerVisible(true);
    // From here VoteProfile and ShowVoteTip accept votes.
    m_PreVoteisDone = true;
    m_IsTimer = true;
}

// Closes whatever confirmation is open, then tells whether the local player may still vote. Both
// PressCard and the skip button go through it, so one confirmation at most is open.
bool ChatSystemUI::ShowVoteTip() {
    if (!LocalAlive())
        return false;
    // Answering no closes the card without a vote.
    for (auto& view : _profileViews)
        if (view.SelectionOpen())
            AnswerCard(view.PlayerNumber(), false);
    if (m_PreVoteisDone)
        CloseSkipTip();
    return !_hasVoted && m_PreVoteisDone && !m_VoteisDone;
}

void ChatSystemUI::CloseSkipTip() {
    parts::SetActive(_parts.skipButton, "tip", false);
}

// A vote outside the voting period is not sent; one vote per meeting.
void ChatSystemUI::VoteProfile(int playerNum) {
    const GamePlayer* me = LocalPlayer();
    if (_hasVoted || !me || !m_PreVoteisDone || m_VoteisDone)
        return;
    // The cast wraps -1, the skip, to 255 on the way out; the votes handed to ShowVotingResult
    // hold skips as -1.
    protocol::PacketHelper::SendVote(me->Number, static_cast<std::uint8_t>(playerNum));
    // Set on sending, without waiting for an answer, so a second press cannot send again.
    _hasVoted = true;
    if (ChatProfileView* own = View(me->Number))
        own->ShowVoted();
}

void ChatSystemUI::ShowVote(std::uint8_t playerNumber, int changedTimer) {
    if (ChatProfileView* view = View(playerNumber))
        view->ShowVoted();
    if (const GamePlayer* voter = Player(playerNumber))
        Notify(Tag(*voter) + " has Voted", voter->ColorIndex, Constants::ChatVoteColor);
    // Whole seconds are compared, so a timer at 14.6 is left alone for 14 and restarted, with its
    // pulse, for 10.
    if (static_cast<int>(m_CurrTime) != changedTimer)
        SetTimerText(false, static_cast<float>(changedTimer));
}

void ChatSystemUI::ShowVotingResult(std::span<const int> votes, bool vexor) {
    ShowOverlayMessage("VOTING ENDED");
    // Stopped first, or Update would write the seconds over "Ended".
    m_IsTimer = false;
    if (auto* number = TextOf(_parts.timer.Get(), "secs"))
        number->text = "Ended";
    AddGOToScroll(ChatElement::Of(ChatElementKind::endofSession), false);
    StopRoutine(_flow);
    // The votes are copied because a span does not own its data and the routine runs long after
    // this call returns.
    _flow = StartRoutine(ShowVoting(std::vector<int>(votes.begin(), votes.end()), vexor));
}

std::pair<int, bool> ChatSystemUI::Leader(const std::vector<ChatProfileView>& cards,
                                          std::span<const int> votes) {
    // Starting at 0 lets candidates without votes tie, so leaders has an entry as soon as the
    // first candidate is tallied, and front() is valid even with no cards, as skips are tallied
    // too.
    int highest = 0;
    std::vector<int> leaders;
    auto tally = [&](int candidate) {
        int count = 0;
        // The index is the voter's number and entry 0 is not counted. Votes {0, 3, 3, -1} with
        // cards 1, 2 and 3 give player 3 two votes against one skip: {3, true}. Votes {0, 2, 1}
        // tie players 1 and 2 and give {1, false}.
        for (std::size_t voter = 1; voter < votes.size(); ++voter)
            count += votes[voter] == candidate;
        if (count > highest) {
            highest = count;
            leaders = {candidate};
        } else if (count == highest) {
            leaders.push_back(candidate);
        }
    };
    for (const auto& card : cards)
        tally(card.PlayerNumber());
    tally(-1);
    // A lead of the skips, or a tie of a player with them, ejects nobody.
    return {leaders.front(), leaders.size() == 1 && leaders.front() > 0};
}

void ChatSystemUI::AddVoterMarker(engine::Node& container, int voter) {
    const GamePlayer* player = Player(voter);
    const Color colour = parts::Character(player ? player->ColorIndex : 0);
    // The child count before adding is the marker's position. In a row 200 wide the first sits at
    // -100 + 9 = -91 and the second at -69.
    const float x = static_cast<float>(container.ChildCount()) * (kMarkerSize + 4) -
                    container.Rect().sizeDelta.x / 2 + kMarkerSize / 2;
    engine::Node& marker =
        hud::kit::Box(container, "profile_bg", {x, 0}, {kMarkerSize, kMarkerSize});
    hud::kit::Backdrop(marker, colour).sprite = "circle";
    engine::Node& profile = hud::kit::Box(marker, "profile", {0, 0}, {12, 14});
    hud::kit::Backdrop(profile, colour).sprite = "avatar";
}

// Each voter's marker lands on the card of the player they voted for, one
// every half second; then the skips.
engine::Routine ChatSystemUI::ShowVoting(std::vector<int> votes, bool vexor) {
    co_await engine::Wait(2);
    // From here on chat sending and votes are refused.
    m_VoteisDone = true;
    for (std::size_t card = 0; card < _profileViews.size(); ++card) {
        ChatProfileView& view = _profileViews[card];
        view.ShowReporterMarks(false);
        for (std::size_t voter = 1; voter < votes.size(); ++voter) {
            if (votes[voter] != view.PlayerNumber())
                continue;
            if (engine::Node* results = view.VotingResult())
                AddVoterMarker(*results, static_cast<int>(voter));
            // Waits only after a marker, so cards without votes pass at once.
            co_await engine::Wait(0.5);
        }
    }
    if (engine::Node* skipBg = _parts.skipBg.Get()) {
        skipBg->SetActive(true);
        if (engine::Node* results = skipBg->Find("vote_result")) {
            for (std::size_t i = 0; i < results->ChildCount(); ++i)
                results->Child(i)->Destroy();
            for (std::size_t voter = 1; voter < votes.size(); ++voter) {
                if (votes[voter] != -1)
                    continue;
                AddVoterMarker(*results, static_cast<int>(voter));
                co_await engine::Wait(0.5);
            }
        }
    }
    if (engine::Node* timer = _parts.timer.Get()) {
        if (auto* caption = TextOf(timer, "Text"))
            caption->text = "Voting Ended";
        if (auto* number = TextOf(timer, "secs"))
            number->text.clear();
    }
    // The tally decides who goes; vexor came with the result and only shapes the message and the
    // animation.
    const auto [leader, ejected] = Leader(_profileViews, votes);
    co_await ShowEjectionUI(leader, vexor, ejected);
}

// ---- Ejection and closing -------------------------------------------------------

std::string ChatSystemUI::EjectionText(std::string_view name, bool vexor) {
    // The screen's line is rich text: the name's own markup goes first.
    std::string text = ChatText::Displayable(ChatText::StripHTML(name), ChatText::kNameLimit);
    text += "  was";
    // Gives "Ann  was a VEXOR", with the last word red, or "Ann  was not the VEXOR". Nothing
    // follows the open colour tag, so it affects that word alone.
    text +=
        vexor ? std::string(" a") + " <color=#FF0000>VEXOR" : std::string(" not the") + " VEXOR";
    return text;
}

engine::Routine ChatSystemUI::ShowEjectionUI(int player, bool vexor, bool ejected) {
    co_await engine::Wait(3);
    EjectionUI* ejection = _parts.ejection.Get();
    if (ejection && ejection->View())
        ejection->View()->SetActive(true);
    if (auto* world = match::World::i()) {
        world->ResetWorld();
        world->RemoveAllDeadbodies();
    }
    Dispatch(Names::WorldReset);
    // Looked up after the wait, as a pointer into the player list should not be held across one. A
    // number the match no longer knows ends like a tie, with nobody ejected.
    GamePlayer* gone = ejected ? Player(player) : nullptr;
    if (!gone) {
        if (ejection)
            ejection->PlayNoEjectionAnimation();
        co_return;
    }
    if (ejection) {
        ejection->SetMessage(EjectionText(gone->Name, vexor), player);
        ejection->SetCharacterColor(gone->ColorIndex);
    }
    // Makes the next BuildProfiles list this player as Ejected instead of a recent death.
    m_PlayerStatus[player] = ProfileStatus::Ejected;
    if (ejection)
        ejection->PlayEjectionAnimation(vexor, gone->HatNumber);
    // Set before the event, so its listeners already find the player dead.
    gone->Dead = true;
    Dispatch(Names::PlayerEjected,
             std::make_shared<core::EventKillPlayerData>(static_cast<std::uint8_t>(player)));
}

void ChatSystemUI::OnEjectionFinished(const core::EventDataPtr&) {
    // Ignores an event outside a meeting, or a second one for the same meeting.
    if (!_meetingUp)
        return;
    _meetingUp = false;
    if (auto* base = _parts.base.Get())
        base->SetActive(false);
    ListenDisconnects(false);
    // The base node is hidden already; the ejection view stays two seconds longer, and only then
    // does ChatUIHidden go out.
    StartRoutine(HideUI());
}

engine::Routine ChatSystemUI::HideUI() {
    co_await engine::Wait(2);
    if (auto* ejection = _parts.ejection.Get(); ejection && ejection->View())
        ejection->View()->SetActive(false);
    Dispatch(Names::ChatUIHidden);
}

void ChatSystemUI::OnPlayerDisconnect(const core::EventDataPtr& data) {
    auto left = core::EventCast<core::EventPlayerDisconnectData>(data);
    if (!left)
        return;
    if (ChatProfileView* view = View(left->PlayerNumber))
        view->ShowLeft();
    // The match knows the colour even when the departure does not carry it.
    const GamePlayer* player = Player(left->PlayerNumber);
    // The name comes from the event, so the line can be made even if the match has dropped the
    // player.
    Notify(std::to_string(left->PlayerNumber) + "." +
               ChatText::Displayable(left->Name, ChatText::kNameLimit) + " has left",
           player ? player->ColorIndex : left->ColorIndex, kLeftColour);
}

// ---- Chat -----------------------------------------------------------------------

void ChatSystemUI::SendMessage(std::string_view inputText, bool isLobbyChat) {
    const GamePlayer* me = LocalPlayer();
    if (inputText.empty() || !me)
        return;
    // The stripped line is what goes out; the local bubble passes it through Displayable as well.
    const std::string cleaned = ChatText::StripHTML(inputText);
    protocol::PacketHelper::SendChatMessage(me->Number, cleaned);
    // Shown at once, without waiting for the line to come back: AddPlayerChat ignores the player's
    // own.
    AddGOToScroll(ChatElement::Bubble(
                      me->Dead ? ChatElementKind::playerGhostChat : ChatElementKind::playerChat,
                      me->ColorIndex, Tag(*me),
                      ChatText::Displayable(cleaned, Constants::CharacterLimitForMessage)),
                  isLobbyChat);
    if (auto* field = isLobbyChat ? _parts.lobbyChatText.Get() : _parts.chatText.Get())
        field->SetText("");
}

void ChatSystemUI::AddNewMessage(std::string_view message, std::uint64_t time,
                                 std::uint8_t playerNumber) {
    std::string shown = ChatText::Displayable(message, Constants::CharacterLimitForMessage);
    // Kept for own and unknown senders too, whose lines AddPlayerChat then does not show.
    m_Chats.push_back({shown, time});
    AddPlayerChat(playerNumber, shown);
}

std::vector<std::string> ChatSystemUI::GetAllMessages() const {
    std::vector<std::string> texts;
    for (const auto& chat : m_Chats)
        texts.push_back(chat.text);
    return texts;
}

// The own number's lines were shown when sent; a sender outside the match
// is not shown.
void ChatSystemUI::AddPlayerChat(int playerNum, std::string_view chat) {
    const GamePlayer* sender = Player(playerNum);
    if (!sender || sender->IsCurrent)
        return;
    AddGOToScroll(ChatElement::Bubble(
                      sender->Dead ? ChatElementKind::otherGhostChat : ChatElementKind::otherChat,
                      sender->ColorIndex, Tag(*sender),
                      ChatText::Displayable(chat, Constants::CharacterLimitForMessage)),
                  false);
}

// Between two meetings the meeting list takes every element too; a
// notification made during a banner goes nowhere; chat lines always reach
// the in-match panel and mark the HUD's chat button while it is closed.
void ChatSystemUI::AddGOToScroll(ChatElement element, bool isInGameChat) {
    // Read before the element is moved below.
    const bool toLobby = isInGameChat || element.IsBubble();
    // The meeting list gets a copy, as the element may still be needed for the panel.
    if (_messaging)
        if (auto* chat = _parts.chat.Get())
            chat->AddChatSytem(element);
    if (!toLobby)
        return;
    if (auto* lobby = _parts.lobbyList.Get())
        lobby->AddChatSytem(std::move(element));
    // An open panel shows the line itself.
    if (!LobbyChatShown())
        NotifyLobbyChat(true);
}

}  // namespace vexor::meetings
