#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

#include "server/game/Messages.h"

namespace vexor::server::game {

// What the rules need of the station map: where things are, for range checks
// and spawns. Walls live in the movement model, not here.
struct StationLayout {
    std::vector<Vec2> spawnPoints;    // slot n spawns at entry n - 1
    std::map<int, Vec2> vents;        // vent number -> position
    std::map<int, Vec2> taskObjects;  // "Tasks_<n>" object number -> position
    std::vector<Vec2> emergencyButtons;
    std::vector<Vec2> cameraScreens;
    std::vector<Vec2> adminConsoles;

    Vec2 SpawnPoint(uint8_t number) const;
};

float Distance(Vec2 a, Vec2 b);
// Whether `p` is within `range` of any of `points`.
bool NearAny(Vec2 p, std::span<const Vec2> points, float range);

// The vent network of the station: which vents a Vexor may travel between.
class VentNetwork {
  public:
    static bool Exists(int vent);
    static bool Connected(int from, int to);
    static std::span<const int> Destinations(int vent);
};

}  // namespace vexor::server::game
