#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "server/bots/Brain.h"

namespace vexor::server::bots {

// An Agent walks to its tasks and does them with the client's requests and
// delays (dead, it goes on as a ghost), reports the bodies it passes, and
// votes out a Vexor it saw kill. With nothing left to do it waits at the
// emergency button.
class AgentBrain final : public Brain {
  public:
    using Brain::Brain;

    void Hear(const RoomEvent& event, double now) override;

  private:
    enum class TaskStep { Walk, Starting, Working, Ending };

    void Play(double now) override;
    std::optional<uint8_t> Suspect() const override;
    bool ReportNearbyBody(double now);
    void DoTasks(double now);

    TaskStep _taskStep = TaskStep::Walk;
    double _taskAt = 0;  // when the current step's wait ends
    uint8_t _suspect = 0;
    std::vector<uint8_t> _reported;  // bodies reported since the last meeting
};

}  // namespace vexor::server::bots
