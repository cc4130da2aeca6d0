/*
 * Prepares the task mini-games in three steps: read the task catalogue from disk, register the
 * builder of each panel under its resource path, and assemble the task manager with its on-screen
 * list. The catalogue returned by the first step is what the last one takes over by move. Nothing
 * here keeps state of its own.
 */
#include "tasks/TasksPrefab.h"

#include <string>

#include "common/Log.h"
#include "content/ContentFile.h"
#include "content/StationContent.h"
#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "tasks/DeStablizerTask.h"
#include "tasks/ElectricalSwitchTask.h"
#include "tasks/FixThePipesTask.h"
#include "tasks/InputCodeTask.h"
#include "tasks/RegulatePowerTask.h"
#include "tasks/RegulateTemperatureTask.h"
#include "tasks/RhythmTask.h"
#include "tasks/TaskManager.h"
#include "tasks/TasksUI.h"
#include "tasks/WireRemovalTask.h"

namespace vexor::tasks {

// Every failure is logged here and comes back as an empty optional, so a caller only has to test
// the result and need not log again.
std::optional<content::TasksCatalog> LoadTasksCatalog(
    std::optional<std::filesystem::path> dataRoot) {
    if (!dataRoot)
        dataRoot = content::FindDataRoot();
    if (!dataRoot) {
        Log::Error("tasks", "no data folder holds the catalogues");
        return std::nullopt;
    }
    const auto file = *dataRoot / content::kConfigsFolder / content::kTasksConfigFile;
    auto bytes = content::ReadContentFile(file);
    if (!bytes) {
        Log::Error("tasks", bytes.error().ToString());
        return std::nullopt;
    }
    auto catalog =
        content::TasksCatalog::FromBytesDroppingBad(std::move(bytes.value()), file.string());
    if (!catalog) {
        Log::Error("tasks", catalog.error().ToString());
        return std::nullopt;
    }
    return std::move(catalog.value());
}

// Each path is paired with a static builder function, so registering creates no nodes. The rhythm
// game adds two note resources beside its panel.
void RegisterTaskPanels(engine::Resources& resources) {
    resources.Register(std::string(FixThePipesTask::kPanelFile), &FixThePipesTask::BuildPanel);
    resources.Register(std::string(InputCodeTask::kPanelFile), &InputCodeTask::BuildPanel);
    resources.Register(std::string(RhythmTask::kDiamondNotes), &RhythmTask::BuildDiamondNote);
    resources.Register(std::string(RhythmTask::kStarNotes), &RhythmTask::BuildStarNote);
    resources.Register(std::string(RhythmTask::kPanelFile), &RhythmTask::BuildPanel);
    resources.Register(std::string(WireRemovalTask::kPanelFile), &WireRemovalTask::BuildPanel);
    resources.Register(std::string(ElectricalSwitchTask::kPanelFile),
                       &ElectricalSwitchTask::BuildPanel);
    resources.Register(std::string(DeStablizerTask::kPanelFile), &DeStablizerTask::BuildPanel);
    resources.Register(std::string(RegulatePowerTask::kPanelFile), &RegulatePowerTask::BuildPanel);
    resources.Register(std::string(RegulateTemperatureTask::kPanelFile),
                       &RegulateTemperatureTask::BuildPanel);
}

TaskManager& BuildTaskManager(engine::Node& world, engine::Node& hudCanvas, engine::Node& overlay,
                              content::TasksCatalog catalog) {
    // The list has to exist before the manager, because the manager receives a reference to it in
    // its constructor. Both parts are passed as Refs to nodes that belong to the HUD and overlay
    // trees, not to the manager's own node.
    TasksUI& ui = TasksUI::Build(hudCanvas);
    engine::Node& node = *world.CreateChild("TaskManager");
    return *node.AddComponent<TaskManager>(
        std::move(catalog),
        TaskManager::Parts{engine::Ref<TasksUI>(&ui), engine::Ref<engine::Node>(&overlay)});
}

}  // namespace vexor::tasks
