#pragma once

#include "content/TasksCatalog.h"

namespace vexor::engine {
class Node;
class Resources;
}  // namespace vexor::engine

namespace vexor::tasks {

class TaskManager;

// The mini-game panels as resources by their catalogue paths.
void RegisterTaskPanels(engine::Resources& resources);

// The task manager under the world's node as "TaskManager" (the scene adds
// the rooms under it), its task list under `hudCanvas` and its panels under
// `overlay`, a full-screen layer above the HUD. Register the panels first.
TaskManager& BuildTaskManager(engine::Node& world, engine::Node& hudCanvas, engine::Node& overlay,
                              content::TasksCatalog catalog);

}  // namespace vexor::tasks
