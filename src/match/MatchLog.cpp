#include "match/MatchLog.h"

#include <map>

#include "common/Log.h"
#include "core/EventManager.h"
#include "core/EventNames.h"
#include "engine/scene/Node.h"
#include "match/GameplayManager.h"
#include "match/World.h"
#include "schema/game_generated.h"

namespace vexor::match {

namespace Names = core::EventNames;

namespace {

constexpr std::string_view kTag = "match";

std::string Who(int number) {
    return MatchLog::Who(number);
}

// True as soon as one component implementing Hook is found, in the world's subtree first and then
// in each screen. A screen reference that yields null is skipped, so the list may hold empty ones.
template <typename Hook>
bool Answered(const engine::Node& world, std::span<const engine::Ref<engine::Node>> screens) {
    if (world.GetComponentInChildren<Hook>(true))
        return true;
    for (const auto& screen : screens)
        if (const engine::Node* node = screen.Get();
            node && node->GetComponentInChildren<Hook>(true))
            return true;
    return false;
}

template <typename Hook, typename Part>
void StandIn(engine::Node& into, const engine::Node& world,
             std::span<const engine::Ref<engine::Node>> screens) {
    if (!Answered<Hook>(world, screens))
        into.AddComponent<Part>();
}

}  // namespace

void MatchLog::AddStandIns(engine::Node& into, const engine::Node& world,
                           std::span<const engine::Ref<engine::Node>> screens) {
    StandIn<MatchTasks, LogTasks>(into, world, screens);
    StandIn<MatchSabotage, LogSabotage>(into, world, screens);
    StandIn<MatchMeeting, LogMeeting>(into, world, screens);
    StandIn<MatchHud, LogHud>(into, world, screens);
    StandIn<MatchBanner, LogBanner>(into, world, screens);
    StandIn<MatchStartEndScreen, LogStartEndScreen>(into, world, screens);
    StandIn<MatchEmergencyPanel, LogEmergencyPanel>(into, world, screens);
}

void MatchLog::Awake() {
    Subscribe(true);
}

void MatchLog::OnDestroy() {
    Subscribe(false);
}

// Both branches must list the same handler and event pairs: one missing from the removal would
// stay registered with a destroyed `this`. Without a bus there is nothing to join or leave.
void MatchLog::Subscribe(bool listen) {
    auto* bus = core::EventManager::i();
    if (!bus)
        return;
    if (listen) {
        bus->Listen<&MatchLog::OnPlayerJoined>(Names::PlayerJoined, this);
        bus->Listen<&MatchLog::OnGameStarted>(Names::GameStarted, this);
        bus->Listen<&MatchLog::OnPlayerKilled>(Names::PlayerKilled, this);
        bus->Listen<&MatchLog::OnPlayerEjected>(Names::PlayerEjected, this);
    } else {
        bus->RemoveListener<&MatchLog::OnPlayerJoined>(Names::PlayerJoined, this);
        bus->RemoveListener<&MatchLog::OnGameStarted>(Names::GameStarted, this);
        bus->RemoveListener<&MatchLog::OnPlayerKilled>(Names::PlayerKilled, this);
        bus->RemoveListener<&MatchLog::OnPlayerEjected>(Names::PlayerEjected, this);
    }
}

// Group 2 is the Vexors and every other value counts as the Agents. Only reasons 1 and 5 depend on
// the winner: reason 1 gives "AGENT WAS EJECTED!" for group 2 and "CONTAINED VEXOR!" for group 1.
std::string MatchLog::EndCaption(std::uint8_t winnerGroup, std::uint8_t reason) {
    const bool vexorsWon = winnerGroup == 2;
    switch (reason) {
        case 1:
            return vexorsWon ? "AGENT WAS EJECTED!" : "CONTAINED VEXOR!";
        case 2:
            return "COMPLETED ALL THE TASKS!";
        case 3:
            return "TOO MANY DEAD AGENTS!";
        case 4:
            return "VEXOR HAS DISCONNECTED!";
        case 5:
            return vexorsWon ? "AGENT HAS DISCONNECTED!" : "COMPLETED ALL THE TASKS!";
        case 6:
            return "SABOTAGED!";
        default:
            return "GAME OVER";
    }
}

// Falls back to "player 7" when there is no manager or it does not know number 7, so callers can
// print any number without checking it first.
std::string MatchLog::Who(int number) {
    auto* gm = GameplayManager::i();
    const GamePlayer* player = gm ? gm->GetPlayer(number) : nullptr;
    if (!player)
        return "player " + std::to_string(number);
    return std::to_string(number) + "." + player->Name + (player->IsCurrent ? " (you)" : "");
}

void MatchLog::OnPlayerJoined(const core::EventDataPtr& data) {
    auto joined = core::EventCast<core::EventDataInt>(data);
    auto* gm = GameplayManager::i();
    if (!joined || !gm)
        return;
    Log::Info(kTag, Who(joined->value), " joined (", gm->GetNumPlayers(), "/",
              int{gm->GameSettings.MaxPlayers}, ", room ", gm->GameSettings.RoomID, ")");
}

void LogHud::ShowNotice(std::string_view text, float) {
    Log::Info(kTag, text);
}

void LogHud::StartKillCooldown(float seconds) {
    Log::Debug(kTag, "kill cooldown ", seconds, " s");
}

void LogBanner::ShowKillBanner(const Kill& kill, std::function<void()> onFinished) {
    Log::Info(kTag, kill.heading);
    // The callback is moved into the timer, so what waits for the banner resumes 2 seconds later,
    // as it would after a real one.
    Invoke(MatchLog::kBannerSeconds, std::move(onFinished));
}

// The sub view is ignored because ShowEnd takes the winner from the stored result. The main view
// must be set before Show, which branches on it.
void LogStartEndScreen::SetView(MainView main, SubView) {
    _view = main;
}

// The role reveal closes by itself; the end screen stays.
void LogStartEndScreen::Show() {
    if (_view == MainView::GameEnd)
        return ShowEnd();
    Invoke(MatchLog::kStartScreenSeconds, [] {
        auto* gm = GameplayManager::i();
        auto* bus = core::EventManager::i();
        // The state is read when the timer fires, not when it is set: a match that finished within
        // those 5 seconds gets no closing event. A missing manager does not hold the event back.
        if (bus && !(gm && gm->GetState() == GameplayManager::State::Finished))
            bus->Dispatch(Names::GameStartEndUIClosed);
    });
}

void MatchLog::OnGameStarted(const core::EventDataPtr& data) {
    auto start = core::EventCast<core::EventGameStartData>(data);
    auto* gm = GameplayManager::i();
    if (!start || !gm)
        return;
    bool vexor = false;
    // The local role comes from the manager's player list, not from the event, so the roles must
    // be stored there before the event is dispatched.
    for (const auto& player : gm->GetPlayers())
        vexor = vexor || (player.IsCurrent && player.Vexor);
    Log::Info(kTag, "the game starts with ", gm->GetNumPlayers(), " players and ",
              int{gm->GameSettings.NumVexors}, " Vexor(s); you are ",
              vexor ? "a Vexor" : "an Agent");
    // Only a Vexor's log names the Vexors; an Agent's must not give them away. Every number in the
    // event is printed, the local player's included if it is there.
    if (vexor) {
        std::string others;
        for (auto number : start->Vexors)
            others += " " + Who(number);
        Log::Info(kTag, "Vexors:", others);
    }
}

void MatchLog::OnPlayerKilled(const core::EventDataPtr& data) {
    auto kill = core::EventCast<core::EventKillPlayerData>(data);
    if (!kill)
        return;
    Log::Info(kTag, Who(kill->PlayerNumber), " was killed at (", kill->X, ", ", kill->Y, ")");
}

void MatchLog::OnPlayerEjected(const core::EventDataPtr& data) {
    auto ejected = core::EventCast<core::EventKillPlayerData>(data);
    if (ejected)
        Log::Info(kTag, Who(ejected->PlayerNumber), " was ejected");
}

// GameEndData must be set before the end view is shown. If it is null, nothing is printed and
// `onFinished` does not run.
void LogStartEndScreen::ShowEnd() {
    auto* gm = GameplayManager::i();
    const core::EventGameEndData* end = gm ? gm->GameEndData.get() : nullptr;
    if (!end)
        return;
    Log::Info(kTag, "game over: ", end->WinnerGroup == 2 ? "the Vexors win" : "the Agents win",
              " - ", MatchLog::EndCaption(end->WinnerGroup, end->Reason), " (reason ",
              int{end->Reason}, ")");
    if (onFinished)
        onFinished(*end);
}

void LogTasks::AssignTasks(const UDPPackets::GameStart& message, bool localPlayerVexor) {
    // Kept as the total for later progress lines; until this runs they count out of 0.
    _totalTasks = message.TotalTasks();
    // FlatBuffers returns null for a vector absent from the message, which counts as no tasks
    // here.
    const int mine = message.Tasks() ? static_cast<int>(message.Tasks()->size()) : 0;
    Log::Info(kTag, localPlayerVexor ? "fake tasks: " : "tasks: ", mine, " (crew-wide steps ",
              _totalTasks, ")");
}

void LogTasks::SetCurrentTaskActive(bool active) {
    Log::Debug(kTag, "task panel ", active ? "open" : "closed");
}

void LogTasks::UpdateTaskCompleteStatus(const UDPPackets::TaskCompleteStatus& message) {
    UpdateTaskCompleteStatus(message.TasksDone());
}

void LogTasks::UpdateTaskCompleteStatus(int tasksDone) {
    Log::Info(kTag, "task progress ", tasksDone, "/", _totalTasks);
}

void LogTasks::UpdateSabotageTaskCompleteStatus(const UDPPackets::SabotageTaskEndAck& message) {
    Log::Info(kTag, "repair point ", int{message.TaskId()}, " fixed");
}

void LogSabotage::Sabotage(std::uint8_t sabotageId) {
    // std::uint8_t is commonly an unsigned char, which standard streams print as a character;
    // int{} makes the id a number.
    Log::Info(kTag, "sabotage ", int{sabotageId}, " started");
}

void LogSabotage::FinishSabotage(std::uint8_t sabotageId) {
    Log::Info(kTag, "sabotage ", int{sabotageId}, " ended");
}

void LogSabotage::TaskComplete(std::uint8_t taskId) {
    Log::Debug(kTag, "sabotage task ", int{taskId}, " complete");
}

void LogMeeting::ShowChatUI(bool report, std::uint8_t subject, std::uint8_t caller,
                            int timeToVote) {
    if (report)
        Log::Info(kTag, "meeting: ", Who(caller), " reported the body of ", Who(subject),
                  "; discussion ", timeToVote, " s");
    else
        Log::Info(kTag, "meeting: ", Who(caller), " called an emergency meeting; discussion ",
                  timeToVote, " s");
}

void LogMeeting::AddNewMessage(std::string_view message, std::uint64_t, std::uint8_t playerNumber) {
    Log::Info(kTag, "chat ", Who(playerNumber), ": ", message);
}

void LogMeeting::ShowVote(std::uint8_t playerNumber, int votingTime) {
    Log::Info(kTag, Who(playerNumber), " voted (", votingTime, " s left)");
}

void LogMeeting::StartVotingSession(int votingTime) {
    Log::Info(kTag, "voting opens for ", votingTime, " s");
}

// Tallies the votes, resets the world, then reports the outcome. The order of dispatch matters to
// listeners: WorldReset, then PlayerEjected if somebody goes, and ChatUIHidden last in either
// case.
void LogMeeting::ShowVotingResult(std::span<const int> votes, bool vexor) {
    // The tally: a single leader that is a player is ejected; a tie or a
    // skip majority ejects nobody.
    std::map<int, int> counts;
    // The index is the voter's number, so slot 0 is passed over; the value is the target, with 0
    // for no vote. For {0, 3, 3, -1, 0} the counts are one for -1 and two for 3.
    for (std::size_t voter = 1; voter < votes.size(); ++voter)
        if (votes[voter] != 0)
            ++counts[votes[voter]];
    int leader = 0, best = 0;
    bool tie = false;
    // A higher count clears an earlier tie. With targets 1, 2 and 3 at 2, 2 and 3 votes, 1 leads,
    // 2 ties with it, then 3 takes the lead and the tie is gone.
    for (auto [target, count] : counts) {
        if (count > best) {
            leader = target, best = count, tie = false;
        } else if (count == best) {
            tie = true;
        }
    }
    auto* gm = GameplayManager::i();
    auto* bus = core::EventManager::i();
    // The ejection screen opens on a reset world without bodies.
    if (auto* world = World::i()) {
        world->ResetWorld();
        world->RemoveAllDeadbodies();
    }
    if (bus)
        bus->Dispatch(Names::WorldReset);
    // With no votes cast the leader stays 0, and a skip that wins is a negative target; both fail
    // this test and print as skipped.
    if (leader > 0 && !tie) {
        Log::Info(kTag, "votes: ", Who(leader), " is ejected with ", best, " vote(s); ",
                  vexor ? "a Vexor" : "not a Vexor");
        // Marked dead before PlayerEjected goes out, so a listener that looks the player up
        // already finds it dead.
        if (gm)
            if (auto* player = gm->GetPlayer(leader))
                player->Dead = true;
        if (bus)
            bus->Dispatch(Names::PlayerEjected, std::make_shared<core::EventKillPlayerData>(
                                                    static_cast<std::uint8_t>(leader)));
    } else {
        Log::Info(kTag, "votes: nobody is ejected", tie ? " (tie)" : " (skipped)");
    }
    // The meeting screen closes.
    if (bus)
        bus->Dispatch(Names::ChatUIHidden);
}

void LogHud::ShowPublicWaitView() {
    Log::Info(kTag, "the room is public now");
}

void LogHud::ShowRoomControls() {
    Log::Info(kTag, "you are the host now");
}

void LogHud::UpdateViewFromState() {
    auto* gm = GameplayManager::i();
    if (gm && gm->GetState() == GameplayManager::State::Starting)
        Log::Info(kTag, "the game is starting soon");
}

}  // namespace vexor::match
