#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "server/game/Catalogue.h"

namespace vexor::server::game {

// Sabotages of one match: the Vexors' button cooldowns (the same rules the
// client's buttons follow, so a request the client allows is accepted), the
// doors that are shut, the one critical sabotage and its repair points.
// Times are simulation ticks.
class SabotageBoard {
  public:
    SabotageBoard(const Catalogue& catalogue, int numVexors);

    // Every button re-armed after `cooldown`.
    void GameStarted(uint64_t now, uint64_t cooldown);
    // Meeting screen closed: re-armed after `cooldown` unless a critical one runs.
    void MeetingClosed(uint64_t now, uint64_t cooldown);

    // Whether a Vexor may trigger `id` now.
    bool CanTrigger(int id, uint64_t now) const;
    // Starts `id` (CanTrigger must hold).
    const SabotageDef& Trigger(int id, uint64_t now);

    bool CriticalRunning() const { return _critical != nullptr; }
    const SabotageDef* Critical() const { return _critical; }
    bool DoorsClosed(int id) const { return _doors.count(id) > 0; }

    // A repair point of the running critical sabotage that is still broken.
    bool OpenRepairPoint(int taskId) const;
    // Marks it fixed; true when that was the last one (the sabotage is over).
    bool Repair(int taskId, uint64_t now);

    struct Expired {
        std::vector<const SabotageDef*> finished;  // doors reopened, countdowns over
        bool meltdown = false;                     // "Energy" ran out unrepaired
    };
    Expired Advance(uint64_t now);

  private:
    struct Button {
        const SabotageDef* def = nullptr;
        uint64_t readyAt = 0;
        bool armed = false;
        int uses = 0;
    };

    void RearmAll(uint64_t now, uint64_t cooldown);
    void FinishCritical(uint64_t now);

    int _numVexors;
    std::map<int, Button> _buttons;
    uint64_t _hudReadyAt = 0;
    bool _hudArmed = false;
    const SabotageDef* _critical = nullptr;
    std::optional<uint64_t> _criticalEnds;
    std::set<int> _brokenPoints;
    std::map<int, uint64_t> _doors;  // id -> reopening tick
};

}  // namespace vexor::server::game
