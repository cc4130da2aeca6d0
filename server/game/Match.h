#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "server/game/Catalogue.h"
#include "server/game/ChatRouter.h"
#include "server/game/EndRules.h"
#include "server/game/Meeting.h"
#include "server/game/Movement.h"
#include "server/game/Outbox.h"
#include "server/game/RoleDealer.h"
#include "server/game/RoomProfile.h"
#include "server/game/Roster.h"
#include "server/game/SabotageBoard.h"
#include "server/game/StationLayout.h"
#include "server/game/Surveillance.h"
#include "server/game/TaskBoard.h"

namespace vexor::server::game {

// How a room judged one client message.
enum class Verdict {
    Accepted,
    Refused,  // not allowed now (state, distance, cooldown): nothing happens
    Hostile,  // a value no honest client sends: the sender is dropped
};

// What a match needs from its room.
struct MatchContext {
    const RoomProfile& profile;
    const StationLayout& layout;
    const Catalogue& catalogue;
    Roster& roster;
    Outbox& outbox;
    Movement& movement;
};

// One game from `GameStart` to `GameEnd`: kills and bodies, meetings and
// votes, tasks, sabotages, vents, cameras and admin, departures, and the end
// rules. Times are simulation ticks.
class Match {
  public:
    Match(MatchContext context, int numVexors);

    // Deals roles and tasks, sends every player its `GameStart`, puts every
    // avatar on its spawn point and starts the opening cooldowns.
    void Start(const RoleDeal& deal, uint64_t now);

    // A refusal sends nothing here; the room answers it (RefusalAnswer).
    Verdict Handle(Player& sender, const ClientMessage& message, uint64_t now, uint64_t nowMs);
    // Meeting phases and sabotage timers.
    void Tick(uint64_t now);
    // The roster already marks the player as left; also called after the end.
    void PlayerLeft(const Player& player, uint64_t now);

    const std::optional<Outcome>& Result() const { return _result; }
    ChatPhase Chat() const;
    const TaskBoard& Tasks() const { return _tasks; }
    int CameraWatchers() const { return _surveillance.Watchers(); }

  private:
    Verdict Kill(Player& killer, uint8_t victim, uint64_t now);
    Verdict Report(Player& reporter, uint8_t dead, uint64_t now);
    Verdict Emergency(Player& caller, uint64_t now);
    Verdict Vote(Player& voter, int8_t choice, uint64_t now);
    Verdict StartTask(Player& player, int row);
    Verdict EndTask(Player& player, int row, uint64_t now);
    Verdict Sabotage(Player& vexor, int id, uint64_t now);
    Verdict StartRepair(Player& player, int taskId);
    Verdict EndRepair(Player& player, int sabotageId, int taskId, uint64_t now);
    Verdict EnterVent(Player& vexor, int vent);
    Verdict MoveInVent(Player& vexor, int vent);
    Verdict ExitVent(Player& vexor, int vent);
    Verdict AccessCamera(Player& player);
    Verdict ReleaseCamera(Player& player);
    Verdict AccessSensors(Player& player);
    Verdict ReleaseSensors(Player& player);
    Verdict Chat(Player& sender, const std::string& text, uint64_t nowMs);

    bool Near(const Player& player, const Spot& spot) const;
    bool NearAny(const Player& player, std::span<const Spot> spots) const;
    bool NearObject(const Player& player, int objectId) const;
    bool Playable() const { return !_result && !_meeting; }
    void BeginMeeting(ServerMessage announcement, uint64_t now);
    void EndVoting(uint64_t now);
    void Resume(uint64_t now);
    void ReturnToSpawns();
    void LeaveVent(Player& player);
    void FinishSabotage(const SabotageDef& def);
    void End(Outcome outcome, uint64_t now);
    PlayerMask All() const { return _c.roster.PresentMask(); }

    MatchContext _c;
    TaskBoard _tasks;
    SabotageBoard _sabotages;
    Surveillance _surveillance;
    std::optional<Meeting> _meeting;
    std::map<uint8_t, Vec2> _bodies;
    std::map<uint8_t, uint64_t> _killReadyAt;
    std::map<uint8_t, int> _emergenciesLeft;
    std::map<uint8_t, int> _openRepairs;  // player -> repair task opened
    uint64_t _emergencyReadyAt = 0;
    std::optional<Outcome> _result;
};

}  // namespace vexor::server::game
