#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "server/game/Catalogue.h"
#include "server/game/RoomRegistry.h"
#include "server/game/StationLayout.h"

namespace vexor::server::game {

// Everything a game server needs from the shipped content, read once: the
// catalogue, where things stand, and a movement model per room against the
// station's walls.
struct ServerContent {
    Catalogue catalogue;
    StationLayout layout;
    RoomRegistry::MovementFactory movement;

    // Loads the map and the catalogues from the data folder holding
    // "Configs"; nothing, with the first problem in `error`, when they do
    // not load or the map's walls cannot be built.
    static std::optional<ServerContent> Load(const std::filesystem::path& dataRoot,
                                             std::string& error);
};

}  // namespace vexor::server::game
