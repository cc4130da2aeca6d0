/*
 * Tracks how far each player is through the task rows dealt to them, next to a crew-wide step
 * count. AssignAgent raises the total, and Finish moves a row on by one step, provided Open named
 * that same row before.
 */
#include "server/game/TaskBoard.h"

namespace vexor::server::game {

void TaskBoard::AssignAgent(uint8_t player, const std::vector<TaskPick>& picks) {
    auto& rows = _tasks[player];
    for (const auto& pick : picks) {
        // Positions count from 1: position 3 reads index 2, while 0 wraps to a huge index that
        // at() rejects by throwing.
        const auto& task = _catalogue->tasks.at(static_cast<std::size_t>(pick.position - 1));
        int steps = task.StepCount(static_cast<std::size_t>(pick.set));
        rows.push_back({&task, pick.set, steps, 0});
        _total += steps;
    }
}

std::optional<int> TaskBoard::CurrentObject(uint8_t player, int row) const {
    auto it = _tasks.find(player);
    if (it == _tasks.end() || row < 0 || row >= static_cast<int>(it->second.size())) {
        return std::nullopt;
    }
    const auto& a = it->second[static_cast<std::size_t>(row)];
    if (a.done >= a.steps)
        return std::nullopt;
    return a.task->StepObject(static_cast<std::size_t>(a.set), a.done);
}

std::optional<TaskBoard::Step> TaskBoard::Finish(uint8_t player, int row) {
    auto open = _open.find(player);
    if (open == _open.end() || open->second != row || !CurrentObject(player, row)) {
        return std::nullopt;
    }
    _open.erase(open);
    auto& a = _tasks[player][static_cast<std::size_t>(row)];
    // Built before `done` moves on: 0 done gives -1, 2 done gives 1.
    Step step{static_cast<int8_t>(a.task->id), static_cast<int8_t>(a.done - 1)};
    ++a.done;
    ++_done;
    return step;
}

void TaskBoard::Abandon(uint8_t player) {
    auto it = _tasks.find(player);
    if (it == _tasks.end())
        return;
    for (auto& a : it->second) {
        // A row with 1 of 3 steps done adds 2; a second call adds 0.
        _done += a.steps - a.done;
        a.done = a.steps;
    }
    _open.erase(player);
}

}  // namespace vexor::server::game
