#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/Math.h"
#include "core/EventData.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "match/MatchHooks.h"
#include "meetings/ChatElement.h"
#include "meetings/ChatProfileView.h"
#include "meetings/ChatSystemProfile.h"

namespace vexor::engine {
class Button;
class InputField;
class Node;
}  // namespace vexor::engine

namespace vexor::meetings {

class BannerUI;
class ChatList;
class EjectionUI;

// The meeting screen of the match scene: the banner, the discussion with
// its chat, the voting, the tally on the player cards and the ejection
// screen, paced by fixed pauses of its own. The server decides everything
// (who called, how long each period lasts, who voted, who goes); this screen
// sends the local vote and chat lines, and announces "g-pr" and "g-pe" as
// the ejection screen opens and "ui-cuh" once it has closed. Every step
// runs on timers, so a meeting closes by itself with nobody at the screen.
class ChatSystemUI final : public engine::Behaviour, public match::MatchMeeting {
  public:
    // What the scene data gives the screen (BuildMeetingScreen).
    struct Parts {
        engine::Ref<engine::Node> base;        // the screen, shown after the banner
        engine::Ref<engine::Node> overlay;     // child "Text"
        engine::Ref<engine::Node> timer;       // children "Text" and "secs"
        engine::Ref<engine::Node> skipButton;  // "tip" with "tip/yes_btn", "tip/no_btn"
        engine::Ref<engine::Node> skipBg;      // "vote_result"
        engine::Ref<engine::Node> profile;     // the card template
        engine::Ref<BannerUI> banner;
        engine::Ref<EjectionUI> ejection;
        engine::Ref<engine::InputField> chatText;
        engine::Ref<engine::Button> chatButton;
        engine::Ref<ChatList> chat;
        // The in-match chat panel (the lobby chat): the waiting room's, and
        // the dead's during the match.
        engine::Ref<engine::Node> lobbyChat;
        engine::Ref<engine::InputField> lobbyChatText;
        engine::Ref<engine::Button> lobbyChatButton;
        engine::Ref<engine::Button> lobbyClose;
        engine::Ref<ChatList> lobbyList;
    };

    // A chat message as received.
    struct Chat {
        std::string text;
        std::uint64_t timeInMills = 0;
    };

    static constexpr float kOverlaySlide = 2000;
    static constexpr float kGameEndDelayCap = 5;
    // The card backgrounds by state (GetSprite).
    static constexpr Color kActiveProfileBG{0.2f, 0.24f, 0.45f, 1};
    static constexpr Color kClickedProfileBG{0.55f, 0.42f, 0.08f, 1};
    static constexpr Color kSelectedProfileBG{0.16f, 0.36f, 0.68f, 1};

    // The screen of the scene, null when there is none.
    static inline ChatSystemUI* instance = nullptr;

    explicit ChatSystemUI(Parts parts) : _parts(std::move(parts)) {}

    // MatchMeeting
    void Init() override;
    void ShowChatUI(bool reportBody, std::uint8_t killedPlayerNum, std::uint8_t reporterPlayerNum,
                    int prevotingTime) override;
    void AddNewMessage(std::string_view message, std::uint64_t time,
                       std::uint8_t playerNumber) override;
    void ShowVote(std::uint8_t playerNumber, int changedTimer) override;
    void StartVotingSession(int votingTime) override;
    void ShowVotingResult(std::span<const int> votes, bool vexor) override;

    // From the cards and the skip button.
    void VoteProfile(int playerNum);
    bool ShowVoteTip();
    bool IsDiscussionDone() const { return m_PreVoteisDone; }
    static Color GetSprite(int spr);

    // The chat. `isLobbyChat`: typed in the in-match panel, else in the
    // meeting.
    void SendMessage(std::string_view inputText, bool isLobbyChat);
    void AddPlayerChat(int playerNum, std::string_view chat);
    void AddGOToScroll(ChatElement element, bool isInGameChat);
    std::vector<std::string> GetAllMessages() const;
    void ClearChats() { m_Chats.clear(); }
    // The in-match chat panel (the HUD's chat button); Escape or its close
    // control hides it.
    void ShowLobbyChat();
    void HideLobbyChat();
    bool LobbyChatShown() const;

    const std::vector<ChatProfileView>& ProfileViews() const { return _profileViews; }
    const Parts& GetParts() const { return _parts; }
    ProfileStatus StatusOf(int playerNumber) const;
    bool HasVoted() const { return _hasVoted; }
    bool VoteIsDone() const { return m_VoteisDone; }
    bool Messaging() const { return _messaging; }
    float TimeLeft() const { return m_CurrTime; }
    // The tally's outcome: the player passed on (−1: the skip) and whether
    // a player is ejected.
    static std::pair<int, bool> Leader(const std::vector<ChatProfileView>& cards,
                                       std::span<const int> votes);
    // The ejection screen's line for an ejected player.
    static std::string EjectionText(std::string_view name, bool vexor);

  protected:
    void Awake() override;
    void OnDestroy() override;
    void Update() override;

  private:
    void WireInputs();
    void ListenDisconnects(bool listen);
    void WireLobbyInputs();
    void SendFromLobby();
    void OnGameStarted(const core::EventDataPtr& data);
    void NotifyLobbyChat(bool notify);
    void OnEjectionFinished(const core::EventDataPtr& data);
    void OnPlayerDisconnect(const core::EventDataPtr& data);
    std::vector<ChatSystemProfile> BuildProfiles(int killed, int reporter);
    void CreateProfiles(std::vector<ChatSystemProfile> profiles);
    void AttachCardActions(std::size_t index);
    void PressCard(int playerNum);
    void AnswerCard(int playerNum, bool yes);
    ChatProfileView* View(int playerNum);
    void ShowBanner(const std::vector<ChatSystemProfile>& profiles, int killed, int reporter);
    void SetTimerText(bool prevoting, float time);
    void SetTimerVisible(bool visible);
    void ShowOverlayMessage(std::string text);
    void SetChatInteractive(bool interactive);
    void Notify(std::string text, int color, Color textColor = {0, 0, 0, 0});
    void AddVoterMarker(engine::Node& container, int voter);
    void CloseSkipTip();

    void OpenAfterBannerNow();
    engine::Routine WaitForBanner(std::function<void()> show);
    engine::Routine StartVoting();
    engine::Routine OverlaySequence(std::string text);
    engine::Routine ShowVoting(std::vector<int> votes, bool vexor);
    engine::Routine ShowEjectionUI(int player, bool vexor, bool ejected);
    engine::Routine HideUI();

    Parts _parts;
    std::map<int, ProfileStatus> m_PlayerStatus;
    std::vector<ChatProfileView> _profileViews;
    std::vector<engine::Ref<engine::Node>> m_Temps;
    std::vector<Chat> m_Chats;
    bool m_ReportBody = false;
    bool _callback = false;
    bool _messaging = false;
    bool m_PreVoteisDone = false;
    bool m_VoteisDone = false;
    bool _hasVoted = false;
    bool m_IsTimer = false;
    float m_CurrTime = 0;
    float _deadTime = -1;
    // Set from ShowChatUI until the screen is hidden: the per-frame update
    // runs and "g-ec" closes the meeting.
    bool _meetingUp = false;
    bool _listeningDisconnects = false;
    engine::RoutineHandle _flow;
    engine::RoutineHandle _overlay;
};

}  // namespace vexor::meetings
