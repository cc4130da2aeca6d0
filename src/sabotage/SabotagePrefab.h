#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "content/SabotagesCatalog.h"

namespace vexor::content {
struct StationMap;
}

namespace vexor::engine {
class Node;
}

namespace vexor::sabotage {

class SabotageManager;

// "Configs/SabotagesConfig.bin" of the data folder (content::FindDataRoot
// when none is given), each bad entry dropped with a log line; none, with an
// error log, when the file is missing or is no catalogue at all.
std::optional<content::SabotagesCatalog> LoadSabotagesCatalog(
    std::optional<std::filesystem::path> dataRoot = std::nullopt);

// What the sabotage manager is built into.
struct SabotageScene {
    engine::Node& world;      // the manager goes under it as "SabotageManager"
    engine::Node& hudCanvas;  // the alarm, grey, message and pointers
    engine::Node& mapCanvas;  // a root canvas above the HUD: the sabotage map
    engine::Node* doors;      // the door sets by sabotage name, if any
};

// The manager with its map, whose close control hides it. The HUD's
// sabotage button opens the map through the manager's ShowSabotageMap.
SabotageManager& BuildSabotageManager(const SabotageScene& scene, const content::StationMap& map,
                                      content::SabotagesCatalog catalog);

// What the HUD's sabotage button runs (HudLinks::showSabotageMap): opens the
// map while the manager lives.
std::function<void()> ShowMapAction(SabotageManager& manager);

}  // namespace vexor::sabotage
