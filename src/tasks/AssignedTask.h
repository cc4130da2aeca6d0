#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vexor::tasks {

// One task of the local player as the game start assigned it: the main
// step and, for a multi-step task, the steps of the chosen set in order.
struct AssignedTask {
    AssignedTask() = default;
    AssignedTask(std::uint8_t objectID, std::uint8_t taskId, std::string name)
        : objectId(objectID), taskId(taskId), name(std::move(name)) {}

    std::uint8_t objectId = 0;
    std::uint8_t taskId = 0;
    std::string name;
    std::vector<AssignedTask> subtasks;
};

}  // namespace vexor::tasks
