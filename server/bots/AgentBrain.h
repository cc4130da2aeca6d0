#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "server/bots/Brain.h"

namespace vexor::server::bots {

// An Agent walks to its tasks and does them with the client's requests and
// delays (dead, it goes on as a ghost), reports the bodies it passes, and
// votes out a Vexor it saw kill. While a critical sabotage runs it mostly
// leaves its tasks for the nearest broken repair point and fixes it with the
// same requests and delays; a slow one (some of them, for the whole game)
// finishes its own business first and may come too late. Now and then it
// walks to the security screen or the admin console, watches a few seconds
// and lets go again. Within the room's limits it calls an emergency meeting
// after it saw a kill, or (at the quick pace) now and then for no reason. With nothing left to
// do it waits at the emergency button.
class AgentBrain final : public Brain {
  public:
    static constexpr double kSlowRepairer = 0.5;  // of the Agents
    // How long a slow one keeps at its own business after a sabotage starts.
    static constexpr double kSlowFrom = 20, kSlowTo = 45;
    // Between two visits to the cameras or the admin map, and how long one lasts.
    static constexpr double kWatchEveryFrom = 5, kWatchEveryTo = 40;
    static constexpr double kWatchFrom = 3, kWatchTo = 6;
    // A task step's work at a person's pace: a panel's puzzle takes that long.
    static constexpr double kPanelFrom = 12, kPanelTo = 22;

    explicit AgentBrain(BrainParts parts, bool slowRepairer = false)
        : Brain(parts), _slowRepairer(slowRepairer) {}

    void Hear(const RoomEvent& event, double now) override;

  private:
    // Clocks are unix seconds: "never" must lie beyond any of them.
    static constexpr double kNever = std::numeric_limits<double>::infinity();
    static constexpr double kLeaveSabotage = 0.4;  // of the sabotages an Agent leaves alone
    static constexpr double kWatchWalk = 20;       // seconds on the way before a visit is given up

    enum class TaskStep { Walk, Starting, Working, Ending };
    enum class WatchStep { None, Walk, Watching };

    void Play(double now) override;
    std::optional<uint8_t> Suspect() const override;
    bool ReportNearbyBody(double now);
    // True while a running critical sabotage keeps us busy.
    bool Repair(double now);
    // True while walking to the emergency button to call a meeting.
    bool CallMeeting(double now);
    // When to call a meeting without a kill seen, once the room allows one.
    double UnprovokedCall(double floor);
    // The nearest broken repair point on this map: its task ID, 0 without one.
    int NearestRepairPoint(const game::Spot*& spot) const;
    // True while on the way to or at the cameras or the admin map.
    bool Watch(double now);
    // Lets go of the console (a release is sent only while watching).
    void StopWatching(double now);
    void DoTasks(double now);

    TaskStep _taskStep = TaskStep::Walk;
    double _taskAt = 0;  // when the current step's wait ends
    TaskStep _repairStep = TaskStep::Walk;
    double _repairAt = 0;
    int _repairTask = 0;          // the repair point being fixed
    bool _leaveSabotage = false;  // this one is left to the others
    bool _slowRepairer;
    double _repairFrom = 0;  // a slow one heads for the repair points only then
    WatchStep _watchStep = WatchStep::None;
    bool _watchCameras = true;  // else the admin map
    double _watchAt = kNever;   // when to go and watch next
    double _watchUntil = 0;     // the walk's or the watch's end
    int _callsLeft = 0;
    double _callFloor = 0;    // the room allows no call before
    double _callAt = kNever;  // when we want to call
    double _calledAt = -1;    // a call sent and not yet answered by a meeting
    uint8_t _suspect = 0;
    std::vector<uint8_t> _reported;  // bodies reported since the last meeting
};

}  // namespace vexor::server::bots
