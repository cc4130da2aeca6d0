#include "server/game/StationLayout.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vexor::server::game {

Vec2 StationLayout::SpawnPoint(uint8_t number) const {
    if (number == 0 || number > spawnPoints.size())
        return {};
    return spawnPoints[number - 1];
}

float Distance(Vec2 a, Vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

bool NearAny(Vec2 p, std::span<const Vec2> points, float range) {
    return std::any_of(points.begin(), points.end(),
                       [&](Vec2 q) { return Distance(p, q) <= range; });
}

namespace {

// Same table as the client's vent system: triangles 1-2-3 and 10-11-12,
// every other vent paired with one partner.
const std::array<std::vector<int>, 17> kVentConnections = {{
    {},
    {2, 3},
    {1, 3},
    {1, 2},
    {6},
    {7},
    {4},
    {5},
    {9},
    {8},
    {11, 12},
    {10, 12},
    {10, 11},
    {14},
    {13},
    {16},
    {15},
}};

}  // namespace

bool VentNetwork::Exists(int vent) {
    return vent >= 1 && vent < static_cast<int>(kVentConnections.size());
}

bool VentNetwork::Connected(int from, int to) {
    auto d = Destinations(from);
    return std::find(d.begin(), d.end(), to) != d.end();
}

std::span<const int> VentNetwork::Destinations(int vent) {
    if (!Exists(vent))
        return {};
    return kVentConnections[static_cast<std::size_t>(vent)];
}

}  // namespace vexor::server::game
