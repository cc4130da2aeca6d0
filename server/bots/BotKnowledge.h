#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "content/StationMap.h"
#include "server/game/Catalogue.h"
#include "server/game/StationLayout.h"

namespace vexor::server::bots {

// What a bot knows of the station, read once from the same content the
// client ships and shared read-only by every bot: where task objects,
// vents and buttons are, and the waypoint graph to walk between them.
class BotKnowledge {
  public:
    static std::optional<BotKnowledge> Load(const std::filesystem::path& dataRoot,
                                            std::string& error);

    const game::Catalogue& Catalogue() const { return _catalogue; }
    const game::StationLayout& Layout() const { return _layout; }

    // Points to walk through from `from` to `to` along the waypoint graph,
    // ending at `to`; just `to` when it is close or the graph is empty.
    std::vector<Vec2> Route(Vec2 from, Vec2 to) const;

  private:
    int Nearest(Vec2 p) const;

    game::Catalogue _catalogue;
    game::StationLayout _layout;
    std::vector<content::Waypoint> _waypoints;
};

}  // namespace vexor::server::bots
