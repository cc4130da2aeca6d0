/*
 * Checks a parsed map rule by rule, stopping at the first broken one. The constructor flattens the
 * wall groups into wall boxes, boundary edges and one outline polygon, which the geometric checks
 * share. Run then takes the steps in a fixed order, and later steps rely on earlier ones: rooms
 * are dereferenced without a null test once Rooms has passed, and the outline is a closed polygon
 * only once WallGroups has. The last step joins everything up by asking whether a bot on the
 * waypoint graph can get to each usable object.
 */
#include "content/MapValidation.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "content/Geometry.h"
#include "content/Names.h"

namespace vexor::content {

namespace {

// Builds one step of a JSON path: "/vents" and 2 give "/vents/2". Calls nest for deeper entries,
// and the index counts from 0 as in the document.
std::string Index(std::string_view list, size_t i) {
    return std::string(list) + "/" + std::to_string(i);
}

std::string Format(Vec2 p) {
    std::ostringstream out;
    out << "(" << p.x << ", " << p.y << ")";
    return out.str();
}

// Shortest boundary edge allowed, in map units. It is compared squared, as 0.0025, which saves a
// square root.
constexpr float kMinEdge = 0.05f;

class Validator {
  public:
    // Only the walls of wall groups become solids. Doors and lobby blockers are left out, so a
    // path through a doorway counts as free in the checks below.
    Validator(const StationMap& map, ProblemLog& log) : _map(map), _log(log) {
        for (const auto& group : map.wallGroups) {
            for (const auto& wall : group.walls)
                _solids.push_back(wall.box);
            // A boundary of n points gives n - 1 edges. Writing i + 1 on the left keeps an empty
            // boundary from wrapping the unsigned size. No edge is made between two groups,
            // because WallGroups demands that one starts exactly where the one before it ends.
            for (size_t i = 0; i + 1 < group.boundary.size(); ++i) {
                _edges.push_back({group.boundary[i], group.boundary[i + 1]});
            }
            // The point where two groups meet therefore stands in the outline twice, once as an
            // end and once as a start.
            _outline.insert(_outline.end(), group.boundary.begin(), group.boundary.end());
        }
    }

    // Keep this order when adding a step. Interactables and SpawnPoints use rooms that Rooms has
    // proved to exist, and Waypoints needs the closed outline. A log that already holds a problem
    // on entry makes every step a no-op.
    void Run() {
        Check(&Validator::WallGroups);
        Check(&Validator::Rooms);
        Check(&Validator::DoorSets);
        Check(&Validator::LobbyBlockers);
        Check(&Validator::Vents);
        Check(&Validator::Interactables);
        Check(&Validator::Cameras);
        Check(&Validator::SpawnPoints);
        Check(&Validator::Waypoints);
    }

  private:
    struct Edge {
        Vec2 a, b;
    };

    void Check(void (Validator::*step)()) {
        if (!_log.HasProblem())
            (this->*step)();
    }
    // Returns void so that a check can report and leave in one statement, "return Fail(...)". A
    // call without return carries on, which does no harm to the result because the log keeps the
    // first problem.
    void Fail(std::string path, std::string message) {
        _log.Report(std::move(path), std::move(message));
    }

    // The avatar's collider standing at position.
    Box AvatarBox(Vec2 position) const {
        return {position + _map.avatar.colliderOffset, _map.avatar.colliderSize};
    }
    // Tests the whole collider, unlike InsideSolid, which tests a bare point. A position just
    // beside a wall can pass InsideSolid and still be blocked here.
    bool Blocked(Vec2 position) const {
        Box body = AvatarBox(position);
        return std::any_of(_solids.begin(), _solids.end(),
                           [&](const Box& solid) { return Overlaps(body, solid); });
    }
    bool InsideSolid(Vec2 point) const {
        return std::any_of(_solids.begin(), _solids.end(),
                           [&](const Box& solid) { return solid.Contains(point); });
    }
    // Whether an avatar can walk straight from a to b past every wall.
    bool ClearPath(Vec2 a, Vec2 b) const {
        // The path is shifted by the collider offset and each wall is grown by the collider size,
        // so testing a line against a box replaces sweeping the avatar's body along the path.
        Vec2 offset = _map.avatar.colliderOffset;
        for (const auto& solid : _solids) {
            if (SegmentHitsBox(a + offset, b + offset, Inflate(solid, _map.avatar.colliderSize)))
                return false;
        }
        // Boundary edges have no thickness and are tested against the plain line from a to b,
        // without offset or collider size.
        return std::none_of(_edges.begin(), _edges.end(),
                            [&](const Edge& e) { return SegmentsIntersect(a, b, e.a, e.b); });
    }
    bool InsideStation(Vec2 point) const { return InsidePolygon(point, _outline); }

    // Names of nodes under one parent must differ, or lookups by path break.
    template <typename List, typename NameOf>
    void Unique(const List& items, std::string_view path, std::string_view field, NameOf nameOf) {
        // The later entry is the one reported: for names A, B, A the path ends in index 2. The
        // path and field arguments only serve the message, while nameOf picks the string compared.
        std::set<std::string> seen;
        for (size_t i = 0; i < items.size(); ++i) {
            std::string name = nameOf(items[i]);
            if (!seen.insert(name).second) {
                Fail(Index(path, i) + "/" + std::string(field), "duplicate name \"" + name + "\"");
            }
        }
    }

    void WallGroups() {
        if (_map.wallGroups.empty())
            return Fail("/wallGroups", "the map needs at least one wall group");
        // Does not leave on a duplicate; the checks below still run and their reports are ignored
        // by the log.
        Unique(_map.wallGroups, "/wallGroups", "name", [](const WallGroup& g) { return g.name; });
        const auto& groups = _map.wallGroups;
        for (size_t i = 0; i < groups.size(); ++i) {
            const auto& boundary = groups[i].boundary;
            // Starts at 1 because each point is compared with the one before it. Points 0.04 apart
            // give 0.0016, below 0.0025, and are refused; the path names the second point of the
            // pair.
            for (size_t p = 1; p < boundary.size(); ++p) {
                // Shorter edges than this are refused by the physics world.
                if (DistanceSquared(boundary[p - 1], boundary[p]) < kMinEdge * kMinEdge) {
                    return Fail(Index(Index("/wallGroups", i) + "/boundary", p),
                                "too close to the point before it");
                }
            }
            // Every group has to pass this before the next loop, which calls front() and back() on
            // the boundaries.
            if (boundary.size() < 2) {
                return Fail(Index("/wallGroups", i) + "/boundary",
                            "a boundary needs two points or more");
            }
        }
        for (size_t i = 0; i < groups.size(); ++i) {
            std::string path = Index("/wallGroups", i);
            // The modulo wraps the first group round to the last: with 3 groups, index 0 looks at
            // (0 + 3 - 1) % 3 = 2. A single group is compared with its own end, so it must close
            // on itself. The points must be exactly equal, with no tolerance.
            Vec2 previousEnd = groups[(i + groups.size() - 1) % groups.size()].boundary.back();
            if (!(groups[i].boundary.front() == previousEnd)) {
                return Fail(path + "/boundary", "must start at " + Format(previousEnd) +
                                                    " where the previous group's boundary ends, so "
                                                    "the boundaries close around the station");
            }
            Unique(groups[i].walls, path + "/walls", "name", [](const Wall& w) { return w.name; });
        }
        // Shared points are counted twice here, so a triangle drawn by one group has 4 entries: A,
        // B, C, A.
        if (_outline.size() < 4)
            return Fail("/wallGroups", "the station boundary encloses no area");
        for (size_t i = 0; i < _edges.size(); ++i) {
            // Starts two further on because neighbouring edges share a point and would count as
            // crossing. With 5 edges, edge 0 is tested against 2 and 3, but not against 1 or,
            // through the seam test below, 4.
            for (size_t j = i + 2; j < _edges.size(); ++j) {
                if (i == 0 && j == _edges.size() - 1)
                    continue;  // neighbours across the seam
                if (SegmentsIntersect(_edges[i].a, _edges[i].b, _edges[j].a, _edges[j].b)) {
                    return Fail("/wallGroups",
                                "the station boundary crosses itself near " + Format(_edges[j].a));
                }
            }
        }
    }

    void Rooms() {
        Unique(_map.rooms, "/rooms", "name", [](const Room& r) { return r.name; });
        // Interactables and SpawnPoints dereference rooms from this list without a null test, so a
        // room they use must stay in kRequiredRooms.
        for (auto required : names::kRequiredRooms) {
            if (_map.FindRoom(required) == nullptr) {
                return Fail("/rooms", "missing room \"" + std::string(required) + "\"");
            }
        }
        // Declared outside the loop: task IDs must be unique over the whole map, not just within a
        // room.
        std::set<int> taskIds;
        // The loop tests the log itself because the entrance check through Unique can report
        // without leaving the method.
        for (size_t r = 0; r < _map.rooms.size() && !_log.HasProblem(); ++r) {
            const Room& room = _map.rooms[r];
            std::string path = Index("/rooms", r);
            if (room.areas.empty())
                return Fail(path + "/areas", "a room needs at least one area");
            for (size_t a = 0; a < room.areas.size(); ++a) {
                Box area = room.areas[a];
                // An area counts as inside the station when all four of its corners do. Min and
                // Max give two opposite corners, and the other two are mixed from them.
                for (Vec2 corner : {area.Min(), area.Max(), Vec2{area.Min().x, area.Max().y},
                                    Vec2{area.Max().x, area.Min().y}}) {
                    if (!InsideStation(corner))
                        return Fail(Index(path + "/areas", a), "lies outside the station boundary");
                }
            }
            for (size_t t = 0; t < room.tasks.size(); ++t) {
                const TaskObject& task = room.tasks[t];
                std::string taskPath = Index(path + "/tasks", t);
                if (!taskIds.insert(task.id).second)
                    return Fail(taskPath + "/id", "duplicate task object " + task.Name());
                if (!room.Contains(task.position))
                    return Fail(taskPath + "/position", "lies outside room \"" + room.name + "\"");
                if (InsideSolid(task.position))
                    return Fail(taskPath + "/position", "lies inside a wall");
            }
            Unique(room.entrances, path + "/entrances", "name",
                   [](const RoomEntrance& e) { return e.name; });
            for (size_t e = 0; e < room.entrances.size(); ++e) {
                const RoomEntrance& entrance = room.entrances[e];
                std::string entrancePath = Index(path + "/entrances", e);
                // Entrances are found in the scene by this prefix, so a name without it would not
                // be picked up.
                if (!entrance.name.starts_with(names::kDoorPrefix)) {
                    return Fail(entrancePath + "/name",
                                "an entrance name must start with \"Door\"");
                }
                // Overlapping any one area of the room is enough, since a room may be made of
                // several boxes.
                if (std::none_of(room.areas.begin(), room.areas.end(),
                                 [&](const Box& area) { return Overlaps(area, entrance.box); })) {
                    return Fail(entrancePath, "does not overlap room \"" + room.name + "\"");
                }
            }
        }
    }

    void DoorSets() {
        Unique(_map.doorSets, "/doorSets", "sabotage", [](const DoorSet& s) { return s.sabotage; });
        for (size_t i = 0; i < _map.doorSets.size(); ++i) {
            const DoorSet& set = _map.doorSets[i];
            std::string path = Index("/doorSets", i);
            if (std::find(names::kDoorSabotages.begin(), names::kDoorSabotages.end(),
                          set.sabotage) == names::kDoorSabotages.end()) {
                return Fail(path + "/sabotage", "\"" + set.sabotage + "\" is not a door sabotage");
            }
            if (_map.FindRoom(set.room) == nullptr)
                return Fail(path + "/room", "unknown room \"" + set.room + "\"");
            if (set.doors.empty())
                return Fail(path + "/doors", "a door set needs at least one door");
            Unique(set.doors, path + "/doors", "name", [](const Wall& d) { return d.name; });
        }
        // Names are unique and known by now, so passing this loop leaves exactly one set for each
        // door sabotage.
        for (auto sabotage : names::kDoorSabotages) {
            if (_map.FindDoorSet(sabotage) == nullptr) {
                return Fail("/doorSets", "missing door set for \"" + std::string(sabotage) + "\"");
            }
        }
    }

    void LobbyBlockers() {
        if (_map.lobbyBlockers.empty())
            return Fail("/lobbyBlockers", "the lobby needs blockers");
        Unique(_map.lobbyBlockers, "/lobbyBlockers", "name", [](const Wall& w) { return w.name; });
    }

    void Vents() {
        const auto& vents = _map.vents;
        // The count is exact, not a minimum: both fewer and more vents are refused.
        if (vents.size() != StationMap::kVentCount) {
            return Fail("/vents", "expected " + std::to_string(StationMap::kVentCount) +
                                      " vents, found " + std::to_string(vents.size()));
        }
        for (size_t i = 0; i < vents.size(); ++i) {
            const Vent& vent = vents[i];
            std::string path = Index("/vents", i);
            // Vent numbers run from 1 while the list runs from 0, so index 2 must hold vent 3.
            // This one comparison catches gaps, repeats and wrong order together.
            if (vent.number != static_cast<int>(i) + 1) {
                return Fail(path + "/number",
                            "vent " + std::to_string(vent.number) + " is listed at position " +
                                std::to_string(i + 1) +
                                "; vents are listed 1, 2, 3... without gaps or repeats");
            }
            if (_map.RoomAt(vent.position) == nullptr)
                return Fail(path + "/position", "lies in no room");
            if (InsideSolid(vent.position))
                return Fail(path + "/position", "lies inside a wall");
            if (vent.connections.empty())
                return Fail(path + "/connections", "a vent needs at least one connection");
            // Fresh for each vent, so two vents may lead to the same target but one vent may not
            // list it twice.
            std::set<int> seen;
            for (size_t c = 0; c < vent.connections.size(); ++c) {
                int to = vent.connections[c];
                std::string connectionPath = Index(path + "/connections", c);
                const Vent* target = _map.FindVent(to);
                if (target == nullptr)
                    return Fail(connectionPath, "vent " + std::to_string(to) + " does not exist");
                if (to == vent.number)
                    return Fail(connectionPath, "a vent cannot lead to itself");
                if (!seen.insert(to).second)
                    return Fail(connectionPath,
                                "duplicate connection to vent " + std::to_string(to));
                // Connections must go both ways: if vent 1 lists vent 4, vent 4 must list vent 1.
                // The target may come later in the list and not be checked itself yet, but only
                // its connections are read here.
                if (std::find(target->connections.begin(), target->connections.end(),
                              vent.number) == target->connections.end()) {
                    return Fail(connectionPath, "vent " + std::to_string(to) +
                                                    " does not lead back to vent " +
                                                    std::to_string(vent.number));
                }
            }
        }
    }

    void Interactables() {
        // Holds references into the map, so nothing is copied. Each row pairs an object with its
        // JSON field and the room it has to be in.
        struct Expected {
            const Interactable& object;
            std::string_view field;
            std::string_view room;
        };
        const Expected expected[] = {{_map.emergencyButton, "/emergencyButton", names::kLobby},
                                     {_map.wardrobe, "/wardrobe", names::kLobby},
                                     {_map.highTechRadar, "/highTechRadar", names::kControlRoom},
                                     {_map.cameraScreen, "/cameraScreen", names::kSecurity}};
        for (const auto& e : expected) {
            // FindRoom cannot give null here, because the three rooms named above are in
            // kRequiredRooms and Rooms has passed. A row with another room needs that room added
            // there too.
            if (!_map.FindRoom(e.room)->Contains(e.object.position)) {
                return Fail(std::string(e.field) + "/position",
                            "must lie in room \"" + std::string(e.room) + "\"");
            }
        }
    }

    void Cameras() {
        if (_map.cameras.size() != StationMap::kCameraCount) {
            return Fail("/cameras", "expected " + std::to_string(StationMap::kCameraCount) +
                                        " security cameras, found " +
                                        std::to_string(_map.cameras.size()));
        }
        for (size_t i = 0; i < _map.cameras.size(); ++i) {
            // Only the room matters for a camera; walls are not tested.
            if (_map.RoomAt(_map.cameras[i].position) == nullptr)
                return Fail(Index("/cameras", i) + "/position", "looks at no room");
        }
    }

    void SpawnPoints() {
        const auto& spawns = _map.spawnPoints;
        if (spawns.size() < StationMap::kMinSpawnPoints) {
            return Fail("/spawnPoints", "expected at least " +
                                            std::to_string(StationMap::kMinSpawnPoints) +
                                            " spawn points (one per player slot), found " +
                                            std::to_string(spawns.size()));
        }
        // Not null, since Rooms has already demanded the lobby.
        const Room* lobby = _map.FindRoom(names::kLobby);
        for (size_t i = 0; i < spawns.size(); ++i) {
            std::string path = Index("/spawnPoints", i);
            if (!lobby->Contains(spawns[i]))
                return Fail(path, "a spawn point must lie in the lobby");
            if (Blocked(spawns[i]))
                return Fail(path, "an avatar standing here would overlap a wall");
        }
    }

    void Waypoints() {
        const auto& waypoints = _map.waypoints;
        // Connected and the message after it use waypoint 0, so an empty list has to stop here.
        if (waypoints.empty())
            return Fail("/waypoints", "the map needs waypoints");
        for (size_t i = 0; i < waypoints.size(); ++i) {
            std::string path = Index("/waypoints", i);
            if (!InsideStation(waypoints[i].position) ||
                _map.RoomAt(waypoints[i].position) == nullptr) {
                return Fail(path + "/position", "lies in no room");
            }
            if (Blocked(waypoints[i].position))
                return Fail(path + "/position", "an avatar standing here would overlap a wall");
            // A link is used directly as an index into waypoints and must be in range when the map
            // arrives.
            for (int to : waypoints[i].links) {
                if (!ClearPath(waypoints[i].position, waypoints[to].position)) {
                    return Fail(path, "the way to \"" + waypoints[to].name + "\" runs into a wall");
                }
            }
        }
        // Run before ReachableObjects, whose answer means something only on a connected graph: an
        // object near some waypoint is then within reach of a bot starting from waypoint 0.
        if (!Connected())
            return Fail("/waypointLinks",
                        "some waypoints cannot be reached from \"" + waypoints[0].name + "\"");
        ReachableObjects();
    }

    // Walks the links from waypoint 0 and follows them only in the direction stored. With links 0
    // to 1 and 1 to 2, a waypoint 3 that nothing leads to stays unseen and the result is false.
    bool Connected() const {
        std::vector<bool> seen(_map.waypoints.size(), false);
        std::vector<int> open{0};
        seen[0] = true;
        while (!open.empty()) {
            int at = open.back();
            open.pop_back();
            for (int to : _map.waypoints[at].links) {
                if (!seen[to]) {
                    // Marked when pushed, not when popped, so a waypoint enters the open list at
                    // most once and loops in the graph come to an end.
                    seen[to] = true;
                    open.push_back(to);
                }
            }
        }
        return std::all_of(seen.begin(), seen.end(), [](bool s) { return s; });
    }

    // Every object a player uses is in reach of some waypoint, so a bot walking
    // the graph can use it.
    void ReachableObjects() {
        // The radius belongs to the object, so each one decides from how far it can be used.
        auto usable = [&](Vec2 position, float radius) {
            return std::any_of(
                _map.waypoints.begin(), _map.waypoints.end(),
                [&](const Waypoint& w) { return _map.InReach(w.position, position, radius); });
        };
        for (size_t r = 0; r < _map.rooms.size(); ++r) {
            for (size_t t = 0; t < _map.rooms[r].tasks.size(); ++t) {
                const TaskObject& task = _map.rooms[r].tasks[t];
                if (!usable(task.position, task.radius)) {
                    return Fail(Index(Index("/rooms", r) + "/tasks", t),
                                "no waypoint is in reach of " + task.Name());
                }
            }
        }
        for (size_t i = 0; i < _map.vents.size(); ++i) {
            if (!usable(_map.vents[i].position, _map.vents[i].radius)) {
                return Fail(Index("/vents", i),
                            "no waypoint is in reach of " + _map.vents[i].Name());
            }
        }
        // The pairs hold references, so the map's own objects are read.
        const std::pair<const Interactable&, std::string_view> objects[] = {
            {_map.emergencyButton, "/emergencyButton"},
            {_map.wardrobe, "/wardrobe"},
            {_map.highTechRadar, "/highTechRadar"},
            {_map.cameraScreen, "/cameraScreen"}};
        for (const auto& [object, path] : objects) {
            if (!usable(object.position, object.radius))
                return Fail(std::string(path), "no waypoint is in reach");
        }
        for (size_t i = 0; i < _map.spawnPoints.size(); ++i) {
            Vec2 spawn = _map.spawnPoints[i];
            // Being near a waypoint is not enough here: the avatar has to walk onto the graph, so
            // the straight way must be clear of walls and boundary edges.
            if (std::none_of(_map.waypoints.begin(), _map.waypoints.end(),
                             [&](const Waypoint& w) { return ClearPath(spawn, w.position); })) {
                return Fail(Index("/spawnPoints", i), "no waypoint can be walked to from here");
            }
        }
    }

    // Held by reference, so map and log must outlive the validator; ValidateMap uses it only
    // within a single statement.
    const StationMap& _map;
    ProblemLog& _log;
    std::vector<Box> _solids;
    std::vector<Edge> _edges;
    std::vector<Vec2> _outline;
};

}  // namespace

void ValidateMap(const StationMap& map, ProblemLog& log) {
    Validator(map, log).Run();
}

}  // namespace vexor::content
