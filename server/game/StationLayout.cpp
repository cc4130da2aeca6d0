/*
 * Turns the station map into spots with a reach, and answers distance and vent questions about
 * them. FromMap folds the avatar's sensor radius into the reach once, so the range checks need
 * only a position, a spot and the caller's slack. The vent links come from a fixed table and not
 * from the map, so a map with other vent numbers needs that table changed too.
 */
#include "server/game/StationLayout.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "content/StationMap.h"

namespace vexor::server::game {

Vec2 StationLayout::SpawnPoint(uint8_t number) const {
    // Players count from 1 and entries from 0, so player 1 gets entry 0. Number 0 or one past the
    // list gets a default Vec2.
    if (number == 0 || number > spawnPoints.size())
        return {};
    return spawnPoints[number - 1];
}

StationLayout StationLayout::FromMap(const content::StationMap& map) {
    StationLayout layout;
    float sensor = map.avatar.sensorRadius;
    // A sensor radius of 0.5 and an object radius of 1.0 give a reach of 1.5.
    auto spot = [sensor](Vec2 position, float radius) { return Spot{position, sensor + radius}; };
    layout.spawnPoints = map.spawnPoints;
    for (const auto& vent : map.vents)
        layout.vents[vent.number] = spot(vent.position, vent.radius);
    for (const auto& room : map.rooms) {
        for (const auto& task : room.tasks) {
            layout.taskObjects[task.id] = spot(task.position, task.radius);
        }
    }
    layout.emergencyButtons = {spot(map.emergencyButton.position, map.emergencyButton.radius)};
    layout.cameraScreens = {spot(map.cameraScreen.position, map.cameraScreen.radius)};
    layout.adminConsoles = {spot(map.highTechRadar.position, map.highTechRadar.radius)};
    layout.bodyReach = sensor + 1.0f;
    return layout;
}

float Distance(Vec2 a, Vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

bool InReach(Vec2 p, const Spot& spot, float slack) {
    // The limit itself is in reach: with reach 1.5 and slack 1, a distance of 2.5 still passes.
    return Distance(p, spot.position) <= spot.reach + slack;
}

bool InReachOfAny(Vec2 p, std::span<const Spot> spots, float slack) {
    return std::any_of(spots.begin(), spots.end(),
                       [&](const Spot& s) { return InReach(p, s, slack); });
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
    // An unknown `from` has no destinations, so it connects to nothing. A vent is not connected to
    // itself.
    auto d = Destinations(from);
    return std::find(d.begin(), d.end(), to) != d.end();
}

std::span<const int> VentNetwork::Destinations(int vent) {
    if (!Exists(vent))
        return {};
    // Entry 0 is a filler that lets the vent number index the table directly. The span views
    // static data, so callers may keep it.
    return kVentConnections[static_cast<std::size_t>(vent)];
}

}  // namespace vexor::server::game
