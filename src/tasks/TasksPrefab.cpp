#include "tasks/TasksPrefab.h"

#include <string>

#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "tasks/FixThePipesTask.h"
#include "tasks/TaskManager.h"
#include "tasks/TasksUI.h"

namespace vexor::tasks {

void RegisterTaskPanels(engine::Resources& resources) {
    resources.Register(std::string(FixThePipesTask::kPanelFile), &FixThePipesTask::BuildPanel);
}

TaskManager& BuildTaskManager(engine::Node& world, engine::Node& hudCanvas, engine::Node& overlay,
                              content::TasksCatalog catalog) {
    TasksUI& ui = TasksUI::Build(hudCanvas);
    engine::Node& node = *world.CreateChild("TaskManager");
    return *node.AddComponent<TaskManager>(
        std::move(catalog),
        TaskManager::Parts{engine::Ref<TasksUI>(&ui), engine::Ref<engine::Node>(&overlay)});
}

}  // namespace vexor::tasks
