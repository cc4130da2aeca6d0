/*
 * Tests the parsing and validation of the station map. Each broken case takes the shipped map,
 * makes one edit and expects one error with an exact place and a fragment of its message. Places
 * are written as JSON pointers with indexes from 0, and an empty one stands for the whole
 * document. The remaining tests check that the unedited map parses, that text which is no usable
 * JSON is refused at the root, and that a file that cannot be read gives a clear error.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ContentFixtures.h"
#include "content/StationMap.h"

namespace vexor::content {
namespace {

using nlohmann::json;

struct BrokenMap {
    const char* name;
    std::function<void(json&)> breakIt;
    const char* path;
    const char* message;  // a fragment of the error's message
};

// Returns a reference into the map, so an edit through it changes the map itself. It throws for an
// unknown name, which fails the test instead of adding an edit that does nothing.
json& RoomNamed(json& map, std::string_view name) {
    for (auto& room : map["rooms"]) {
        if (room["name"] == name)
            return room;
    }
    throw std::runtime_error("no room " + std::string(name));
}

// Only one problem is reported, so each edit must leave the rest valid up to the check it aims at.
// Many edits use fixed indexes and coordinates and depend on the shipped map: Lobby is room 0 and
// Armory room 3, as the expected paths show.
const BrokenMap kBrokenMaps[] = {
    {"MissingRoom",
     [](json& m) {
         auto& rooms = m["rooms"];
         // The room must exist, since erase needs an iterator to a real element.
         rooms.erase(std::find_if(rooms.begin(), rooms.end(),
                                  [](const json& r) { return r["name"] == "Security"; }));
     },
     "/rooms", "missing room \"Security\""},
    {"DuplicateVent", [](json& m) { m["vents"][4]["number"] = 4; }, "/vents/4/number",
     "listed at position 5"},
    {"TooFewVents", [](json& m) { m["vents"].erase(15); }, "/vents", "expected 16 vents, found 15"},
    {"DanglingConnection",
     [](json& m) {
         // Vent 2 is a good destination, so the error must point at the second entry; 17 is past
         // the last of the 16 vents.
         m["vents"][0]["connections"] = {2, 17};
     },
     "/vents/0/connections/1", "vent 17 does not exist"},
    {"OneWayConnection",
     [](json& m) {
         // Vent 6 leads back to vent 4 but vent 5 does not, so the error is at index 1. Both
         // exist, which keeps this apart from the dangling case.
         m["vents"][3]["connections"] = {6, 5};
     },
     "/vents/3/connections/1", "vent 5 does not lead back to vent 4"},
    {"SelfConnection", [](json& m) { m["vents"][12]["connections"] = {13}; },
     "/vents/12/connections/0", "cannot lead to itself"},
    {"VentInsideAWall",
     [](json& m) { m["vents"][0]["position"] = m["wallGroups"][0]["walls"][0]["center"]; },
     "/vents/0/position", "inside a wall"},
    {"MissingDoorSet", [](json& m) { m["doorSets"].erase(2); }, "/doorSets",
     "missing door set for \"Door-Jack-electrical\""},
    {"UnknownDoorSet", [](json& m) { m["doorSets"][0]["sabotage"] = "Door-Jack-Kitchen"; },
     "/doorSets/0/sabotage", "is not a door sabotage"},
    {"DoorSetWithoutDoors", [](json& m) { m["doorSets"][1]["doors"] = json::array(); },
     "/doorSets/1/doors", "at least one door"},
    {"DuplicateTaskObject",
     [](json& m) {
         // Both rooms now hold object 1. The error is placed at the later one, in the Armory,
         // because the Lobby comes first in the list.
         RoomNamed(m, "Armory")["tasks"][0]["id"] = RoomNamed(m, "Lobby")["tasks"][0]["id"];
     },
     "/rooms/3/tasks/0/id", "duplicate task object Tasks_1"},
    {"TaskObjectOutsideItsRoom",
     [](json& m) {
         RoomNamed(m, "Lobby")["tasks"][0]["position"] = {30, 0};
     },
     "/rooms/0/tasks/0/position", "outside room \"Lobby\""},
    {"TaskObjectIdTooLarge", [](json& m) { RoomNamed(m, "Lobby")["tasks"][0]["id"] = 256; },
     "/rooms/0/tasks/0/id", "from 1 to 255"},
    {"EntranceNotADoor", [](json& m) { RoomNamed(m, "Lobby")["entrances"][0]["name"] = "Gate"; },
     "/rooms/0/entrances/0/name", "must start with \"Door\""},
    {"WardrobeOutsideTheLobby",
     [](json& m) {
         m["wardrobe"]["position"] = {-25, 0};
     },
     "/wardrobe/position", "room \"Lobby\""},
    {"RadarOutsideTheControlRoom",
     [](json& m) {
         m["highTechRadar"]["position"] = {0, -3};
     },
     "/highTechRadar/position", "room \"ControlRoom\""},
    {"ThreeCameras", [](json& m) { m["cameras"].erase(3); }, "/cameras",
     "expected 4 security cameras"},
    {"TooFewSpawnPoints",
     [](json& m) {
         auto& spawns = m["spawnPoints"];
         // Nine points stay, one less than the smallest number allowed.
         spawns.erase(spawns.begin() + 9, spawns.end());
     },
     "/spawnPoints", "at least 10"},
    {"SpawnOutsideTheLobby",
     [](json& m) {
         m["spawnPoints"][2] = {-25, 0};
     },
     "/spawnPoints/2", "in the lobby"},
    {"SpawnOnTheTable",
     [](json& m) {
         // This point is inside the lobby but not free: a spawn has to pass both checks.
         m["spawnPoints"][2] = {0, 0.5};
     },
     "/spawnPoints/2", "overlap a wall"},
    {"BoundaryNotClosed",
     [](json& m) {
         // The boundary is one loop made of the groups' parts, each starting where the one before
         // it ends. Moving only this start opens a gap.
         m["wallGroups"][1]["boundary"][0] = {-11, 26};
     },
     "/wallGroups/1/boundary", "where the previous group's boundary ends"},
    {"EmptyBoundary", [](json& m) { m["wallGroups"][3]["boundary"] = json::array(); },
     "/wallGroups/3/boundary", "two points or more"},
    {"BoundaryEdgeTooShort",
     [](json& m) {
         // The added point is only slightly off the corner before it, so the edge between them is
         // too short.
         m["wallGroups"][1]["boundary"].push_back({12, 26.01});
     },
     "/wallGroups/1/boundary/2", "too close"},
    {"TinyAvatar",
     [](json& m) {
         m["avatar"]["colliderSize"] = {0.7, 0.001};
     },
     "/avatar/colliderSize", "sides of 0.05 or more"},
    {"BoundaryCutsThroughARoom",
     [](json& m) {
         // Pull the north edge down through the rooms: still closed, now cutting them off.
         m["wallGroups"][0]["boundary"][3] = {-12, 0};
         // The corners (-12, 0) and (12, 0) are each shared by two groups. Both copies must move
         // together, or the map would fail for an open boundary first.
         m["wallGroups"][1]["boundary"] = {{-12, 0}, {12, 0}};
         m["wallGroups"][2]["boundary"][0] = {12, 0};
     },
     "/rooms/0/areas/0", "outside the station boundary"},
    {"WaypointLinkThroughAWall",
     [](json& m) {
         // Both waypoints exist, so only the straight line between them is at fault.
         m["waypointLinks"].push_back({"LobbyNorthWest", "ArmoryNorth"});
     },
     "/waypoints/4", "the way to \"ArmoryNorth\" runs into a wall"},
    {"UnknownWaypoint", [](json& m) { m["waypointLinks"][0][1] = "Nowhere"; }, "/waypointLinks/0/1",
     "unknown waypoint"},
    {"WaypointsNotConnected",
     [](json& m) {
         auto& links = m["waypointLinks"];
         // The waypoint stays in the list but loses its links in both directions, so nothing leads
         // to it.
         links.erase(std::remove_if(links.begin(), links.end(),
                                    [](const json& l) {
                                        return l[0] == "SouthCorridor" || l[1] == "SouthCorridor";
                                    }),
                     links.end());
     },
     "/waypointLinks", "cannot be reached"},
    {"ObjectOutOfReachOfWaypoints",
     [](json& m) {
         auto& waypoints = m["waypoints"];
         waypoints.erase(std::remove_if(waypoints.begin(), waypoints.end(),
                                        [](const json& w) { return w["name"] == "AtWardrobe"; }),
                         waypoints.end());
         auto& links = m["waypointLinks"];
         // The links of the removed waypoint must go as well; a link with an unknown name is an
         // error of its own, as in UnknownWaypoint.
         links.erase(std::remove_if(links.begin(), links.end(),
                                    [](const json& l) { return l[0] == "AtWardrobe"; }),
                     links.end());
     },
     "/wardrobe", "no waypoint is in reach"},
    {"RadiusNotANumber", [](json& m) { m["vents"][0]["radius"] = "big"; }, "/vents/0/radius",
     "expected a number"},
    {"NegativeRadius", [](json& m) { m["emergencyButton"]["radius"] = -1; },
     "/emergencyButton/radius", "must be positive"},
    {"PointWithThreeNumbers",
     [](json& m) {
         m["vents"][2]["position"] = {1, 2, 3};
     },
     "/vents/2/position", "expected [x, y]"},
    {"MissingField", [](json& m) { m.erase("avatar"); }, "", "missing field \"avatar\""},
    {"UnsupportedVersion", [](json& m) { m["version"] = 2; }, "/version",
     "unsupported map version"},
};

class BrokenMapTest : public ::testing::TestWithParam<BrokenMap> {};

TEST_P(BrokenMapTest, ReportsTheFirstProblemWithItsPath) {
    json map = testing::ShippedMapJson();
    GetParam().breakIt(map);
    // The text comes from memory; the file name is only a label that must come back in the error.
    auto result = StationMap::Parse(map.dump(), "station.json");
    ASSERT_FALSE(result) << "accepted a broken map";
    EXPECT_EQ(result.error().file, "station.json");
    EXPECT_EQ(result.error().path, GetParam().path) << result.error().ToString();
    EXPECT_NE(result.error().message.find(GetParam().message), std::string::npos)
        << result.error().ToString();
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenMapTest, ::testing::ValuesIn(kBrokenMaps),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StationMapTest, TheShippedMapParses) {
    auto result = StationMap::Parse(testing::ShippedMapJson().dump(), "station.json");
    ASSERT_TRUE(result) << result.error().ToString();
    // Three links show that the separate list of pairs has been turned into neighbours of the
    // waypoint.
    EXPECT_EQ(result->FindWaypoint("LobbyNorth")->links.size(), 3u);
}

TEST(StationMapTest, TextThatIsNotJsonIsRefusedAtTheRoot) {
    std::string text = testing::ShippedMapJson().dump();
    // These fail in different ways: cut off, empty, not UTF-8, and valid JSON that is not an
    // object. In the last one the number is too large for a double, which nlohmann reports with
    // another exception type than a syntax error, so both kinds must end as a result here.
    for (std::string broken : {text.substr(0, text.size() / 2), std::string(),
                               std::string("\xff\xfe{"), std::string("[]"),
                               std::string("[9E61111111111]")}) {  // number overflow
        auto result = StationMap::Parse(broken, "station.json");
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().path, "");
    }
}

TEST(StationMapTest, AMissingOrUnreadableFileIsAClearError) {
    // "/tmp" exists but is a directory. A stream may open on it and fail only when read, so a
    // check for existence alone would not give this error.
    for (std::string file : {"/nonexistent/station.json", "/tmp"}) {
        auto result = StationMap::Load(file);
        ASSERT_FALSE(result) << file;
        EXPECT_EQ(result.error().file, file);
        EXPECT_NE(result.error().message.find("cannot open the file"), std::string::npos)
            << result.error().ToString();
    }
}

}  // namespace
}  // namespace vexor::content
