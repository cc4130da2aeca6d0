#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "server/bots/Brain.h"

namespace vexor::server::bots {

// An Agent walks to its tasks and does them with the client's requests and
// delays (dead, it goes on as a ghost), reports the bodies it passes, and
// votes out a Vexor it saw kill. While a critical sabotage runs it mostly
// leaves its tasks for the nearest broken repair point and fixes it with the
// same requests and delays. Within the room's limits it calls an emergency
// meeting after it saw a kill, or now and then for no reason. With nothing
// left to do it waits at the emergency button.
class AgentBrain final : public Brain {
  public:
    using Brain::Brain;

    void Hear(const RoomEvent& event, double now) override;

  private:
    static constexpr double kLeaveSabotage = 0.4;  // of the sabotages an Agent leaves alone

    enum class TaskStep { Walk, Starting, Working, Ending };

    void Play(double now) override;
    std::optional<uint8_t> Suspect() const override;
    bool ReportNearbyBody(double now);
    // True while a running critical sabotage keeps us busy.
    bool Repair(double now);
    // True while walking to the emergency button to call a meeting.
    bool CallMeeting(double now);
    // The nearest broken repair point on this map: its task ID, 0 without one.
    int NearestRepairPoint(const game::Spot*& spot) const;
    void DoTasks(double now);

    TaskStep _taskStep = TaskStep::Walk;
    double _taskAt = 0;  // when the current step's wait ends
    TaskStep _repairStep = TaskStep::Walk;
    double _repairAt = 0;
    int _repairTask = 0;          // the repair point being fixed
    bool _leaveSabotage = false;  // this one is left to the others
    int _callsLeft = 0;
    double _callFloor = 0;  // the room allows no call before
    double _callAt = 1e9;   // when we want to call
    double _calledAt = -1;  // a call sent and not yet answered by a meeting
    uint8_t _suspect = 0;
    std::vector<uint8_t> _reported;  // bodies reported since the last meeting
};

}  // namespace vexor::server::bots
