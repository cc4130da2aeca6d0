#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexor::content {
class TasksCatalog;
class SabotagesCatalog;
class HatCatalog;
}  // namespace vexor::content

namespace vexor::server::game {

// One step after a task's main step.
struct TaskStepDef {
    int id = 0;
    int objectId = 0;
};

// One task of the catalogue, in the server's order (position p holds ID p + 1).
struct TaskDef {
    int id = 0;
    std::string type;
    int objectId = 0;
    std::vector<std::vector<TaskStepDef>> stepSets;

    bool MultiStep() const { return type == "Long" || type == "Common"; }
    bool RepairPoint() const { return type == "Sabotage"; }
    // Assignment always reads a chosen step set, so a task needs one.
    bool Assignable() const { return !RepairPoint() && !stepSets.empty(); }
    // Steps a player must finish for this task with the given set.
    int StepCount(std::size_t set) const;
    // Object of the step that follows `stepsDone` finished steps.
    int StepObject(std::size_t set, int stepsDone) const;
};

enum class SabotageKind { Doors, Lights, Energy, Control, OtherCritical };

struct SabotageDef {
    int id = 0;
    std::string name;
    int type = 0;
    int timeToComplete = 0;
    int timeToDisable = 0;
    int numberOfTasks = 0;
    bool limited = false;
    std::vector<int> tasks;  // task IDs of the repair points

    bool Door() const { return type == 1; }
    SabotageKind Kind() const;
    // "Control" never sets up repair points on the client, whatever the data says.
    bool HasRepairPoints() const;
};

// The task and sabotage catalogues plus the customization ranges, shared by
// every room of a server. Read-only after loading.
struct Catalogue {
    std::vector<TaskDef> tasks;
    std::vector<SabotageDef> sabotages;
    uint8_t hatCount = 0;  // hat numbers 1..hatCount are valid, 0 = none
    uint8_t petCount = 0;  // pet numbers 1..petCount are valid, 0 = none

    const TaskDef* TaskById(int id) const;
    const SabotageDef* SabotageById(int id) const;

    // From the loaded (already verified and checked) catalogue files. The
    // client ships pets 1..petCount; no file lists them.
    static Catalogue FromContent(const content::TasksCatalog& tasks,
                                 const content::SabotagesCatalog& sabotages,
                                 const content::HatCatalog& hats, uint8_t petCount);
};

}  // namespace vexor::server::game
