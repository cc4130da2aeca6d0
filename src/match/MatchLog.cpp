#include "match/MatchLog.h"

#include <map>

#include "common/Log.h"
#include "core/EventManager.h"
#include "core/EventNames.h"
#include "match/GameplayManager.h"
#include "match/World.h"
#include "schema/game_generated.h"

namespace vexor::match {

namespace Names = core::EventNames;

namespace {
constexpr std::string_view kTag = "match";
}

void MatchLog::Awake() {
    Subscribe(true);
}

void MatchLog::OnDestroy() {
    Subscribe(false);
}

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

std::string MatchLog::Who(int number) const {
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

void MatchLog::ShowNotice(std::string_view text, float) {
    Log::Info(kTag, text);
}

void MatchLog::StartKillCooldown(float seconds) {
    Log::Debug(kTag, "kill cooldown ", seconds, " s");
}

void MatchLog::ShowKillBanner(const Kill& kill, std::function<void()> onFinished) {
    Log::Info(kTag, kill.heading);
    Invoke(kBannerSeconds, std::move(onFinished));
}

void MatchLog::SetView(MainView main, SubView sub) {
    _view = main;
    _subView = sub;
}

// The role reveal closes by itself; the end screen stays.
void MatchLog::Show() {
    if (_view == MainView::GameEnd)
        return ShowEnd();
    Invoke(kStartScreenSeconds, [] {
        auto* gm = GameplayManager::i();
        auto* bus = core::EventManager::i();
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
    for (const auto& player : gm->GetPlayers())
        vexor = vexor || (player.IsCurrent && player.Vexor);
    Log::Info(kTag, "the game starts with ", gm->GetNumPlayers(), " players and ",
              int{gm->GameSettings.NumVexors}, " Vexor(s); you are ",
              vexor ? "a Vexor" : "an Agent");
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

void MatchLog::ShowEnd() {
    auto* gm = GameplayManager::i();
    const core::EventGameEndData* end = gm ? gm->GameEndData.get() : nullptr;
    if (!end)
        return;
    Log::Info(kTag, "game over: ", end->WinnerGroup == 2 ? "the Vexors win" : "the Agents win",
              " - ", EndCaption(end->WinnerGroup, end->Reason), " (reason ", int{end->Reason}, ")");
    if (onFinished)
        onFinished(*end);
}

void MatchLog::AssignTasks(const UDPPackets::GameStart& message, bool localPlayerVexor) {
    _totalTasks = message.TotalTasks();
    const int mine = message.Tasks() ? static_cast<int>(message.Tasks()->size()) : 0;
    Log::Info(kTag, localPlayerVexor ? "fake tasks: " : "tasks: ", mine, " (crew-wide steps ",
              _totalTasks, ")");
}

void MatchLog::SetCurrentTaskActive(bool active) {
    Log::Debug(kTag, "task panel ", active ? "open" : "closed");
}

void MatchLog::UpdateTaskCompleteStatus(const UDPPackets::TaskCompleteStatus& message) {
    UpdateTaskCompleteStatus(message.TasksDone());
}

void MatchLog::UpdateTaskCompleteStatus(int tasksDone) {
    Log::Info(kTag, "task progress ", tasksDone, "/", _totalTasks);
}

void MatchLog::UpdateSabotageTaskCompleteStatus(const UDPPackets::SabotageTaskEndAck& message) {
    Log::Info(kTag, "repair point ", int{message.TaskId()}, " fixed");
}

void MatchLog::Sabotage(std::uint8_t sabotageId) {
    Log::Info(kTag, "sabotage ", int{sabotageId}, " started");
}

void MatchLog::FinishSabotage(std::uint8_t sabotageId) {
    Log::Info(kTag, "sabotage ", int{sabotageId}, " ended");
}

void MatchLog::TaskComplete(std::uint8_t taskId) {
    Log::Debug(kTag, "sabotage task ", int{taskId}, " complete");
}

void MatchLog::ShowChatUI(bool report, std::uint8_t subject, std::uint8_t caller, int timeToVote) {
    if (report)
        Log::Info(kTag, "meeting: ", Who(caller), " reported the body of ", Who(subject),
                  "; discussion ", timeToVote, " s");
    else
        Log::Info(kTag, "meeting: ", Who(caller), " called an emergency meeting; discussion ",
                  timeToVote, " s");
}

void MatchLog::AddNewMessage(std::string_view message, std::uint64_t, std::uint8_t playerNumber) {
    Log::Info(kTag, "chat ", Who(playerNumber), ": ", message);
}

void MatchLog::ShowVote(std::uint8_t playerNumber, int votingTime) {
    Log::Info(kTag, Who(playerNumber), " voted (", votingTime, " s left)");
}

void MatchLog::StartVotingSession(int votingTime) {
    Log::Info(kTag, "voting opens for ", votingTime, " s");
}

void MatchLog::ShowVotingResult(std::span<const int> votes, bool vexor) {
    // The tally: a single leader that is a player is ejected; a tie or a
    // skip majority ejects nobody.
    std::map<int, int> counts;
    for (std::size_t voter = 1; voter < votes.size(); ++voter)
        if (votes[voter] != 0)
            ++counts[votes[voter]];
    int leader = 0, best = 0;
    bool tie = false;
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
    if (leader > 0 && !tie) {
        Log::Info(kTag, "votes: ", Who(leader), " is ejected with ", best, " vote(s); ",
                  vexor ? "a Vexor" : "not a Vexor");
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

void MatchLog::ShowPublicWaitView() {
    Log::Info(kTag, "the room is public now");
}

void MatchLog::ShowRoomControls() {
    Log::Info(kTag, "you are the host now");
}

void MatchLog::UpdateViewFromState() {
    auto* gm = GameplayManager::i();
    if (gm && gm->GetState() == GameplayManager::State::Starting)
        Log::Info(kTag, "the game is starting soon");
}

}  // namespace vexor::match
