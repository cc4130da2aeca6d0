/*
 * Turns the loaded task, sabotage and hat files into plain structs and answers questions about
 * them. FromContent copies the flatbuffer tables once, skipping null entries, and the rest are
 * const lookups on the result. A multi-step task has its main step first and then the steps of one
 * chosen set, so callers pass the set's index along with the number of steps done. Bad indexes and
 * unknown IDs give a fallback or null instead of failing.
 */
#include "server/game/Catalogue.h"

#include <algorithm>

#include "content/HatCatalog.h"
#include "content/SabotagesCatalog.h"
#include "content/TasksCatalog.h"

namespace vexor::server::game {

namespace cfg = Vexor::Config;

// The main step is not stored in the set, hence the 1: a "Long" task whose set lists two steps
// counts 3. Other types and an unknown set count 1.
int TaskDef::StepCount(std::size_t set) const {
    if (!MultiStep() || set >= stepSets.size())
        return 1;
    return 1 + static_cast<int>(stepSets[set].size());
}

// With stepsDone 0 this is the main object, with 1 it is steps[0], with 2 steps[1]. Past the last
// step it falls back to the main object.
int TaskDef::StepObject(std::size_t set, int stepsDone) const {
    if (stepsDone <= 0 || !MultiStep() || set >= stepSets.size())
        return objectId;
    const auto& steps = stepSets[set];
    auto index = static_cast<std::size_t>(stepsDone - 1);
    return index < steps.size() ? steps[index].objectId : objectId;
}

// The door type is tested before the name, so a door called "Energy" is still Doors. Names must
// match exactly, case included; others count as OtherCritical.
SabotageKind SabotageDef::Kind() const {
    if (Door())
        return SabotageKind::Doors;
    if (name == "Electrical")
        return SabotageKind::Lights;
    if (name == "Energy")
        return SabotageKind::Energy;
    if (name == "Control")
        return SabotageKind::Control;
    return SabotageKind::OtherCritical;
}

bool SabotageDef::HasRepairPoints() const {
    return !Door() && Kind() != SabotageKind::Control && numberOfTasks > 0 && !tasks.empty();
}

// A linear search where the first match wins. The pointer leads into the vector, so it holds only
// while the vector is left unchanged.
const TaskDef* Catalogue::TaskById(int id) const {
    auto it =
        std::find_if(tasks.begin(), tasks.end(), [id](const TaskDef& t) { return t.id == id; });
    return it == tasks.end() ? nullptr : &*it;
}

const SabotageDef* Catalogue::SabotageById(int id) const {
    auto it = std::find_if(sabotages.begin(), sabotages.end(),
                           [id](const SabotageDef& s) { return s.id == id; });
    return it == sabotages.end() ? nullptr : &*it;
}

namespace {

std::string Text(const flatbuffers::String* s) {
    return std::string(content::Text(s));
}

TaskDef ReadTask(const cfg::Task& task) {
    TaskDef def{task.ID(), Text(task.Type()), task.TaskObjectID(), {}};
    if (task.SubTaskSets()) {
        for (const auto* set : *task.SubTaskSets()) {
            // The set is added before the null check, so an empty one keeps its place and later
            // sets keep their index from the file.
            auto& steps = def.stepSets.emplace_back();
            if (!set || !set->SubTasks())
                continue;
            for (const auto* step : *set->SubTasks()) {
                if (step)
                    steps.push_back({step->ID(), step->TaskObjectID()});
            }
        }
    }
    return def;
}

}  // namespace

Catalogue Catalogue::FromContent(const content::TasksCatalog& tasks,
                                 const content::SabotagesCatalog& sabotages,
                                 const content::HatCatalog& hats, uint8_t petCount) {
    Catalogue catalogue;
    if (const auto* list = tasks.Root()->Tasks()) {
        for (const auto* task : *list) {
            if (task)
                catalogue.tasks.push_back(ReadTask(*task));
        }
    }
    if (const auto* list = sabotages.Root()->Sabotages()) {
        for (const auto* s : *list) {
            if (!s)
                continue;
            SabotageDef def{s->ID(),
                            Text(s->Name()),
                            s->Type(),
                            s->TimeToComplete(),
                            s->TimeToDisable(),
                            s->NumberOfTasks(),
                            s->LimitedTask(),
                            {}};
            if (s->Tasks())
                def.tasks.assign(s->Tasks()->begin(), s->Tasks()->end());
            catalogue.sabotages.push_back(std::move(def));
        }
    }
    // Clamped before the cast, because 300 hats would otherwise wrap around to 44 instead of
    // stopping at 255.
    catalogue.hatCount = static_cast<uint8_t>(std::clamp(hats.Count(), 0, 255));
    catalogue.petCount = petCount;
    return catalogue;
}

}  // namespace vexor::server::game
