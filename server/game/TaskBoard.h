#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "server/game/Catalogue.h"
#include "server/game/RoleDealer.h"

namespace vexor::server::game {

// Every Agent's tasks and the crew-wide step count. Vexors' fake tasks are
// not kept: their task messages change nothing.
class TaskBoard {
  public:
    struct Step {
        int8_t taskId = 0;     // catalogue ID of the advanced task
        int8_t subTaskId = 0;  // -1 main step, else the index of the step just done
    };

    explicit TaskBoard(const Catalogue& catalogue) : _catalogue(&catalogue) {}

    void AssignAgent(uint8_t player, const std::vector<TaskPick>& picks);

    int TotalTasks() const { return _total; }
    int TasksDone() const { return _done; }
    bool AllDone() const { return _total > 0 && _done >= _total; }

    // Object number of the step the row waits for; nothing when the row does
    // not exist or is finished.
    std::optional<int> CurrentObject(uint8_t player, int row) const;
    // A task panel opened at a valid row; `TaskEnd` needs it.
    void Open(uint8_t player, int row) { _open[player] = row; }
    void CloseAll() { _open.clear(); }
    // Finishes the open row's current step.
    std::optional<Step> Finish(uint8_t player, int row);
    // A departing Agent's unfinished steps count as done, so the others can
    // still win by tasks.
    void Abandon(uint8_t player);

  private:
    struct Assigned {
        const TaskDef* task = nullptr;
        int set = 0;
        int steps = 1;
        int done = 0;
    };

    const Catalogue* _catalogue;
    std::map<uint8_t, std::vector<Assigned>> _tasks;
    std::map<uint8_t, int> _open;
    int _total = 0;
    int _done = 0;
};

}  // namespace vexor::server::game
