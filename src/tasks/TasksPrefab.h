#pragma once

#include <filesystem>
#include <optional>

#include "content/TasksCatalog.h"

namespace vexor::engine {
class Node;
class Resources;
}  // namespace vexor::engine

namespace vexor::tasks {

class TaskManager;

// "Configs/TasksConfig.bin" of the data folder (content::FindDataRoot when
// none is given), each bad task dropped with a log line; none, with an error
// log, when the file is missing or is no catalogue at all.
std::optional<content::TasksCatalog> LoadTasksCatalog(
    std::optional<std::filesystem::path> dataRoot = std::nullopt);

// The mini-game panels as resources by their catalogue paths.
void RegisterTaskPanels(engine::Resources& resources);

// The task manager under the world's node as "TaskManager" (the scene adds
// the rooms under it), its task list under `hudCanvas` and its panels under
// `overlay`, a full-screen layer above the HUD. Register the panels first.
TaskManager& BuildTaskManager(engine::Node& world, engine::Node& hudCanvas, engine::Node& overlay,
                              content::TasksCatalog catalog);

}  // namespace vexor::tasks
