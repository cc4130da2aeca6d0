#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/Math.h"
#include "content/ContentError.h"
#include "content/Names.h"

namespace vexor::content {

// An axis-aligned rectangle in world units.
struct Box {
    Vec2 center;
    Vec2 size;

    Vec2 Min() const { return {center.x - size.x / 2, center.y - size.y / 2}; }
    Vec2 Max() const { return {center.x + size.x / 2, center.y + size.y / 2}; }
    bool Contains(Vec2 point) const;
};

// A solid rectangle: a wall, an obstacle, a door or a lobby blocker.
struct Wall {
    std::string name;
    Box box;
    bool castsShadow = true;  // has a light collider that blocks vision
};

// One group of wall colliders. The boundary comes first in the group and
// stays solid for ghosts; the boundaries of all groups join into one closed
// outline around the station.
struct WallGroup {
    std::string name;
    std::vector<Vec2> boundary;  // an open polyline
    std::vector<Wall> walls;
};

// Anything used by standing next to it: its trigger is a circle.
struct Interactable {
    Vec2 position;
    float radius = 0;
};

// "Tasks_" + id inside its room's task container.
struct TaskObject {
    int id = 0;
    Vec2 position;
    float radius = 0;

    std::string Name() const { return std::string(names::kTaskPrefix) + std::to_string(id); }
};

// A "Door..." trigger at a room's entrance, by which the room is tracked.
struct RoomEntrance {
    std::string name;
    Box box;
};

struct Room {
    std::string name;
    std::vector<Box> areas;  // walkable floor of the room
    std::vector<TaskObject> tasks;
    std::vector<RoomEntrance> entrances;

    bool Contains(Vec2 point) const;
};

// The doors one door sabotage closes, keyed by the sabotage's name.
struct DoorSet {
    std::string sabotage;
    std::string room;
    std::vector<Wall> doors;
};

struct Vent {
    int number = 0;  // "Vent" + number
    Vec2 position;
    float radius = 0;
    std::vector<int> connections;

    std::string Name() const { return std::string(names::kVentPrefix) + std::to_string(number); }
};

// A scene camera of the security view ("Camera" + its 1-based index).
struct SecurityCamera {
    Vec2 position;
    float viewSize = 0;  // half the height of the view, in world units
};

// The avatar's solid collider (a box at the feet) and its proximity sensor;
// client and server use the same so prediction and authority agree.
struct AvatarShape {
    Vec2 colliderSize;
    Vec2 colliderOffset;
    float sensorRadius = 0;
};

struct Waypoint {
    std::string name;
    Vec2 position;
    std::vector<int> links;  // indexes into StationMap::waypoints
};

// The station map shared by the client and the server: plain data, loaded
// and validated once.
struct StationMap {
    static constexpr int kVentCount = 16;
    static constexpr int kCameraCount = 4;
    static constexpr int kMinSpawnPoints = 10;
    static constexpr int kMaxTaskObjectId = 255;  // ids travel as bytes

    std::string name;
    AvatarShape avatar;
    std::vector<WallGroup> wallGroups;
    std::vector<Room> rooms;
    std::vector<DoorSet> doorSets;
    std::vector<Wall> lobbyBlockers;
    std::vector<Vent> vents;  // vent n at index n - 1
    Interactable emergencyButton;
    Interactable wardrobe;
    Interactable highTechRadar;
    Interactable cameraScreen;
    std::vector<SecurityCamera> cameras;
    std::vector<Vec2> spawnPoints;  // slot n (player n) at index n - 1
    std::vector<Waypoint> waypoints;

    // Reads and validates a map file; the first problem is the error.
    static ContentResult<StationMap> Load(const std::filesystem::path& file);
    static ContentResult<StationMap> Parse(std::string_view text, std::string fileName);

    const Room* FindRoom(std::string_view roomName) const;
    const Room* RoomAt(Vec2 point) const;
    const Vent* FindVent(int number) const;
    const TaskObject* FindTaskObject(int id) const;
    const Room* RoomOfTaskObject(int id) const;
    const DoorSet* FindDoorSet(std::string_view sabotage) const;
    const Waypoint* FindWaypoint(std::string_view waypointName) const;

    // Whether the avatar's sensor at avatarPosition overlaps a trigger circle.
    bool InReach(Vec2 avatarPosition, Vec2 target, float targetRadius) const;
    // The rectangle spanned by the station's boundary.
    Box Bounds() const;
};

}  // namespace vexor::content
