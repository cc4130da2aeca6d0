/*
 * Turns the station's JSON text into a StationMap and answers questions about the loaded map. Load
 * reads the bytes and hands them to Parse, which lets the Read helpers copy the document into the
 * map through a JsonCursor and then runs ValidateMap on the result. The helpers report to one
 * shared ProblemLog and mostly carry on after a problem, so a map is returned only if the log is
 * still empty at the end. The Find methods return pointers into the map's own vectors, or null, so
 * changing those vectors can invalidate them.
 */
#include "content/StationMap.h"

#include <algorithm>

#include "content/ContentFile.h"
#include "content/Geometry.h"
#include "content/JsonCursor.h"
#include "content/MapValidation.h"

namespace vexor::content {

namespace {

constexpr int kFormatVersion = 1;
// Smaller boxes than this are lost in the physics world's tolerances.
constexpr float kMinColliderSide = 0.05f;

Box ReadBox(const JsonCursor& node) {
    // Fail records the problem but does not leave the function, so a bad box is still returned;
    // Parse discards the whole map afterwards.
    Box box{node.Field("center").Point(), node.Field("size").Point()};
    if (box.size.x <= 0 || box.size.y <= 0)
        node.Field("size").Fail("a size must be positive");
    return box;
}

float ReadRadius(const JsonCursor& node) {
    float radius = node.Field("radius").Float();
    if (radius <= 0)
        node.Field("radius").Fail("a radius must be positive");
    return radius;
}

std::string ReadName(const JsonCursor& node) {
    std::string name = node.Field("name").String();
    if (name.empty())
        node.Field("name").Fail("a name must not be empty");
    return name;
}

Wall ReadWall(const JsonCursor& node) {
    // The flag starts as true, so a wall that says nothing about shadows blocks vision.
    Wall wall{ReadName(node), ReadBox(node), true};
    node.Optional("castsShadow", [&](const JsonCursor& flag) { wall.castsShadow = flag.Bool(); });
    return wall;
}

std::vector<Wall> ReadWalls(const JsonCursor& node) {
    std::vector<Wall> walls;
    for (const auto& item : node.Items())
        walls.push_back(ReadWall(item));
    return walls;
}

std::vector<Vec2> ReadPoints(const JsonCursor& node) {
    std::vector<Vec2> points;
    for (const auto& item : node.Items())
        points.push_back(item.Point());
    return points;
}

Interactable ReadInteractable(const JsonCursor& node) {
    return {node.Field("position").Point(), ReadRadius(node)};
}

AvatarShape ReadAvatar(const JsonCursor& node) {
    AvatarShape avatar{node.Field("colliderSize").Point(), node.Field("colliderOffset").Point(),
                       node.Field("sensorRadius").Float()};
    // Stricter than ReadBox, which accepts any size above zero: a side of 0.03 passes there but is
    // reported here.
    if (avatar.colliderSize.x < kMinColliderSide || avatar.colliderSize.y < kMinColliderSide) {
        node.Field("colliderSize").Fail("an avatar collider needs sides of 0.05 or more");
    }
    if (avatar.sensorRadius <= 0)
        node.Field("sensorRadius").Fail("a radius must be positive");
    return avatar;
}

WallGroup ReadWallGroup(const JsonCursor& node) {
    return {ReadName(node), ReadPoints(node.Field("boundary")), ReadWalls(node.Field("walls"))};
}

Room ReadRoom(const JsonCursor& node) {
    Room room{ReadName(node), {}, {}, {}};
    for (const auto& item : node.Field("areas").Items())
        room.areas.push_back(ReadBox(item));
    for (const auto& item : node.Field("tasks").Items()) {
        room.tasks.push_back({item.Field("id").Int(1, StationMap::kMaxTaskObjectId),
                              item.Field("position").Point(), ReadRadius(item)});
    }
    // Entrances may be left out, and the room then keeps its empty list.
    node.Optional("entrances", [&](const JsonCursor& list) {
        for (const auto& item : list.Items())
            room.entrances.push_back({ReadName(item), ReadBox(item)});
    });
    return room;
}

DoorSet ReadDoorSet(const JsonCursor& node) {
    return {node.Field("sabotage").String(), node.Field("room").String(),
            ReadWalls(node.Field("doors"))};
}

Vent ReadVent(const JsonCursor& node) {
    Vent vent{
        node.Field("number").Int(1, 255), node.Field("position").Point(), ReadRadius(node), {}};
    // Connections stay vent numbers counted from 1, to be resolved with FindVent. Waypoint links
    // differ: they are stored as zero-based indexes.
    for (const auto& item : node.Field("connections").Items()) {
        vent.connections.push_back(item.Int(1, 255));
    }
    return vent;
}

SecurityCamera ReadCamera(const JsonCursor& node) {
    SecurityCamera camera{node.Field("position").Point(), node.Field("viewSize").Float()};
    if (camera.viewSize <= 0)
        node.Field("viewSize").Fail("a view size must be positive");
    return camera;
}

// Waypoints are linked by name in the file; links become indexes here.
void ReadWaypoints(const JsonCursor& root, StationMap& map) {
    // All waypoints are stored before the first link is read. A link can therefore name any
    // waypoint whatever the order in the file, and the vector no longer grows while the second
    // loop holds pointers into it.
    for (const auto& item : root.Field("waypoints").Items()) {
        std::string name = ReadName(item);
        // Links refer to waypoints by name and FindWaypoint returns the first match, so a second
        // waypoint of the same name could never be linked.
        if (map.FindWaypoint(name) != nullptr)
            item.Field("name").Fail("duplicate waypoint \"" + name + "\"");
        map.waypoints.push_back({name, item.Field("position").Point(), {}});
    }
    for (const auto& link : root.Field("waypointLinks").Items()) {
        auto ends = link.Items();
        // The loop below reads ends[0] and ends[1], so a list of any other length must be skipped
        // as well as reported.
        if (ends.size() != 2) {
            link.Fail("a link names two waypoints");
            continue;
        }
        int index[2];
        for (int k = 0; k < 2; ++k) {
            const Waypoint* waypoint = map.FindWaypoint(ends[k].String());
            if (waypoint == nullptr) {
                ends[k].Fail("unknown waypoint");
                return;
            }
            // The pointer leads into the vector's storage, so its distance from the start is the
            // index: the third waypoint gives 2.
            index[k] = static_cast<int>(waypoint - map.waypoints.data());
        }
        if (index[0] == index[1])
            link.Fail("a waypoint cannot link to itself");
        // The file lists a link once and the map stores it at both ends, so it can be followed
        // either way. Linking waypoints 0 and 3 adds 3 to the links of 0, and 0 to the links of 3.
        map.waypoints[index[0]].links.push_back(index[1]);
        map.waypoints[index[1]].links.push_back(index[0]);
    }
}

void ReadMap(const JsonCursor& root, StationMap& map) {
    // The version is read first so that a mismatch is the first problem logged. Reading continues,
    // but Parse reports the first problem, not the follow-on errors an unfamiliar layout may
    // cause.
    if (root.Field("version").Int(0, 1 << 20) != kFormatVersion) {
        root.Field("version").Fail("unsupported map version, expected " +
                                   std::to_string(kFormatVersion));
    }
    map.name = ReadName(root);
    map.avatar = ReadAvatar(root.Field("avatar"));
    for (const auto& item : root.Field("wallGroups").Items())
        map.wallGroups.push_back(ReadWallGroup(item));
    for (const auto& item : root.Field("rooms").Items())
        map.rooms.push_back(ReadRoom(item));
    for (const auto& item : root.Field("doorSets").Items())
        map.doorSets.push_back(ReadDoorSet(item));
    map.lobbyBlockers = ReadWalls(root.Field("lobbyBlockers"));
    for (const auto& item : root.Field("vents").Items())
        map.vents.push_back(ReadVent(item));
    map.emergencyButton = ReadInteractable(root.Field("emergencyButton"));
    map.wardrobe = ReadInteractable(root.Field("wardrobe"));
    map.highTechRadar = ReadInteractable(root.Field("highTechRadar"));
    map.cameraScreen = ReadInteractable(root.Field("cameraScreen"));
    for (const auto& item : root.Field("cameras").Items())
        map.cameras.push_back(ReadCamera(item));
    map.spawnPoints = ReadPoints(root.Field("spawnPoints"));
    ReadWaypoints(root, map);
}

}  // namespace

bool Box::Contains(Vec2 point) const {
    Vec2 lo = Min();
    Vec2 hi = Max();
    // Edges count as inside, so a point on the edge shared by two boxes lies in both.
    return point.x >= lo.x && point.x <= hi.x && point.y >= lo.y && point.y <= hi.y;
}

bool Room::Contains(Vec2 point) const {
    for (const auto& area : areas) {
        if (area.Contains(point))
            return true;
    }
    return false;
}

ContentResult<StationMap> StationMap::Load(const std::filesystem::path& file) {
    auto bytes = ReadContentFile(file);
    if (!bytes)
        return bytes.error();
    const auto& data = bytes.value();
    // The view only borrows the bytes; they stay alive in the local result until Parse returns.
    return Parse(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()),
                 file.string());
}

ContentResult<StationMap> StationMap::Parse(std::string_view text, std::string fileName) {
    ProblemLog log(std::move(fileName));
    nlohmann::json document = ParseJson(text, log);
    if (log.HasProblem())
        return log.First();
    StationMap map;
    ReadMap(JsonCursor(document, "", log), map);
    // Validation runs only on a map that was read without a problem, so it never judges values
    // left over from a failed read.
    if (!log.HasProblem())
        ValidateMap(map, log);
    if (log.HasProblem())
        return log.First();
    return map;
}

const Room* StationMap::FindRoom(std::string_view roomName) const {
    for (const auto& room : rooms) {
        if (room.name == roomName)
            return &room;
    }
    return nullptr;
}

// Where areas of two rooms overlap or share an edge, the room listed first wins. A point outside
// every area gives null.
const Room* StationMap::RoomAt(Vec2 point) const {
    for (const auto& room : rooms) {
        if (room.Contains(point))
            return &room;
    }
    return nullptr;
}

// Uses the number as a position instead of searching: number 3 reads vents[2]. This holds only
// while the vents are stored in number order, as the stored number is not compared. Zero, negative
// numbers and numbers past the end give null.
const Vent* StationMap::FindVent(int number) const {
    if (number < 1 || number > static_cast<int>(vents.size()))
        return nullptr;
    return &vents[number - 1];
}

const TaskObject* StationMap::FindTaskObject(int id) const {
    for (const auto& room : rooms) {
        for (const auto& task : room.tasks) {
            if (task.id == id)
                return &task;
        }
    }
    return nullptr;
}

// A task object does not record its room, so this repeats the scan of FindTaskObject and returns
// the room around the first match.
const Room* StationMap::RoomOfTaskObject(int id) const {
    for (const auto& room : rooms) {
        for (const auto& task : room.tasks) {
            if (task.id == id)
                return &room;
        }
    }
    return nullptr;
}

const DoorSet* StationMap::FindDoorSet(std::string_view sabotage) const {
    for (const auto& set : doorSets) {
        if (set.sabotage == sabotage)
            return &set;
    }
    return nullptr;
}

const Waypoint* StationMap::FindWaypoint(std::string_view waypointName) const {
    for (const auto& waypoint : waypoints) {
        if (waypoint.name == waypointName)
            return &waypoint;
    }
    return nullptr;
}

bool StationMap::InReach(Vec2 avatarPosition, Vec2 target, float targetRadius) const {
    // Two circles overlap when their centres are no further apart than the sum of the radii.
    // Comparing squares avoids a square root: with radii 2 and 3 the reach is 5, and a target
    // offset by (3, 4) gives 25 <= 25, so just touching counts.
    float reach = avatar.sensorRadius + targetRadius;
    return DistanceSquared(avatarPosition, target) <= reach * reach;
}

Box StationMap::Bounds() const {
    Vec2 lo{0, 0};
    Vec2 hi{0, 0};
    bool first = true;
    for (const auto& group : wallGroups) {
        for (Vec2 p : group.boundary) {
            // The first point replaces the zero start values; otherwise the origin would always be
            // part of the rectangle. Points (2, 1) and (6, 3) give centre (4, 2) and size (4, 2).
            // Without any boundary point the result is an empty box at the origin.
            if (first) {
                lo = hi = p;
                first = false;
            }
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
    }
    return {{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2}, {hi.x - lo.x, hi.y - lo.y}};
}

}  // namespace vexor::content
