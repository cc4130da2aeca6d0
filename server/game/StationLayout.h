#pragma once

#include <map>
#include <span>
#include <vector>

#include "server/game/Messages.h"

namespace vexor::content {
struct StationMap;
}

namespace vexor::server::game {

// Something used by standing next to it: in reach while the avatar is no
// farther than `reach` from `position` (the avatar's sensor radius plus the
// object's trigger radius, as the client's sensor sees it).
struct Spot {
    Vec2 position;
    float reach = 0;
};

// What the rules need of the station map: where things are, for range checks
// and spawns. Walls live in the movement model, not here.
struct StationLayout {
    std::vector<Vec2> spawnPoints;    // slot n spawns at entry n - 1
    std::map<int, Spot> vents;        // vent number -> spot
    std::map<int, Spot> taskObjects;  // "Tasks_<n>" object number -> spot
    std::vector<Spot> emergencyButtons;
    std::vector<Spot> cameraScreens;
    std::vector<Spot> adminConsoles;
    float bodyReach = 1.5f;  // a body lies about an avatar's size

    Vec2 SpawnPoint(uint8_t number) const;

    static StationLayout FromMap(const content::StationMap& map);
};

float Distance(Vec2 a, Vec2 b);
// `slack` absorbs the few inputs by which the server's position trails the
// client's prediction.
bool InReach(Vec2 p, const Spot& spot, float slack);
bool InReachOfAny(Vec2 p, std::span<const Spot> spots, float slack);

// The vent network of the station: which vents a Vexor may travel between.
class VentNetwork {
  public:
    static bool Exists(int vent);
    static bool Connected(int from, int to);
    static std::span<const int> Destinations(int vent);
};

}  // namespace vexor::server::game
