#include "server/game/Catalogue.h"

#include <algorithm>

#include "schema/config_generated.h"

namespace vexor::server::game {

namespace cfg = Vexor::Config;

int TaskDef::StepCount(std::size_t set) const {
    if (!MultiStep() || set >= stepSets.size())
        return 1;
    return 1 + static_cast<int>(stepSets[set].size());
}

int TaskDef::StepObject(std::size_t set, int stepsDone) const {
    if (stepsDone <= 0 || !MultiStep() || set >= stepSets.size())
        return objectId;
    const auto& steps = stepSets[set];
    auto index = static_cast<std::size_t>(stepsDone - 1);
    return index < steps.size() ? steps[index].objectId : objectId;
}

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

template <typename Root>
const Root* VerifiedRoot(std::span<const uint8_t> bytes) {
    flatbuffers::Verifier verifier(bytes.data(), bytes.size());
    if (!verifier.VerifyBuffer<Root>(nullptr))
        return nullptr;
    return flatbuffers::GetRoot<Root>(bytes.data());
}

std::string Text(const flatbuffers::String* s) {
    return s ? s->str() : std::string();
}

TaskDef ReadTask(const cfg::Task& task) {
    TaskDef def{task.ID(), Text(task.Type()), task.TaskObjectID(), {}};
    if (task.SubTaskSets()) {
        for (const auto* set : *task.SubTaskSets()) {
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

std::optional<Catalogue> Catalogue::FromBuffers(std::span<const uint8_t> tasks,
                                                std::span<const uint8_t> sabotages,
                                                std::span<const uint8_t> hats, uint8_t petCount,
                                                std::string& error) {
    const auto* taskRoot = VerifiedRoot<cfg::TasksConfig>(tasks);
    const auto* sabotageRoot = VerifiedRoot<cfg::SabotagesConfig>(sabotages);
    const auto* hatRoot = VerifiedRoot<cfg::HatConfig>(hats);
    if (!taskRoot || !sabotageRoot || !hatRoot) {
        error = !taskRoot       ? "TasksConfig is not a valid buffer"
                : !sabotageRoot ? "SabotagesConfig is not a valid buffer"
                                : "HatConfig is not a valid buffer";
        return std::nullopt;
    }
    Catalogue catalogue;
    catalogue.petCount = petCount;
    if (taskRoot->Tasks()) {
        for (const auto* task : *taskRoot->Tasks()) {
            if (!task)
                continue;
            catalogue.tasks.push_back(ReadTask(*task));
            if (catalogue.tasks.back().id != static_cast<int>(catalogue.tasks.size())) {
                error = "task " + std::to_string(catalogue.tasks.size()) + " has ID " +
                        std::to_string(catalogue.tasks.back().id);
                return std::nullopt;
            }
        }
    }
    if (sabotageRoot->Sabotages()) {
        for (const auto* s : *sabotageRoot->Sabotages()) {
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
    auto hatsInWorld = hatRoot->Hats() ? hatRoot->Hats()->size() : 0u;
    catalogue.hatCount = static_cast<uint8_t>(std::min<std::size_t>(hatsInWorld, 255));
    return catalogue;
}

}  // namespace vexor::server::game
