/*
 * Tests the built content in the data folder, not the JSON sources: what is loaded is what the
 * build produced. The suite loads it once and its tests share it, so they must only read it. They
 * compare the map and catalogues with fixed tables, with the name lists and with each other, so a
 * change of content that is valid but not intended shows up here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "content/Names.h"
#include "content/StationContent.h"

namespace vexor::content {
namespace {

class ShippedContentTest : public ::testing::Test {
  protected:
    // Runs once before the first test of the suite. The ASSERTs return early, so the content is
    // set only after a successful load.
    static void SetUpTestSuite() {
        auto root = FindDataRoot();
        ASSERT_TRUE(root) << "no built Configs/ folder found";
        auto loaded = StationContent::Load(*root);
        ASSERT_TRUE(loaded) << loaded.error().ToString();
        content = new StationContent(std::move(loaded.value()));
    }
    static void TearDownTestSuite() {
        delete content;
        content = nullptr;
    }
    static StationContent* content;
};

StationContent* ShippedContentTest::content = nullptr;

TEST_F(ShippedContentTest, VentNetworkIsTheStationTable) {
    // The links go both ways, in pairs or in rings of three: 10 leads to 11 and 12, and each of
    // those to the other two. Comparing as sets ignores the order in the file.
    const std::map<int, std::set<int>> expected = {
        {1, {2, 3}}, {2, {1, 3}}, {3, {1, 2}}, {4, {6}},       {5, {7}},       {6, {4}},
        {7, {5}},    {8, {9}},    {9, {8}},    {10, {11, 12}}, {11, {10, 12}}, {12, {10, 11}},
        {13, {14}},  {14, {13}},  {15, {16}},  {16, {15}}};
    const auto& vents = content->map.vents;
    // The loop visits only expected vents; an extra one is caught by this count.
    ASSERT_EQ(vents.size(), expected.size());
    for (const auto& [number, destinations] : expected) {
        const Vent* vent = content->map.FindVent(number);
        ASSERT_NE(vent, nullptr);
        EXPECT_EQ(vent->Name(), "Vent" + std::to_string(number));
        EXPECT_EQ(std::set<int>(vent->connections.begin(), vent->connections.end()), destinations)
            << "vent " << number;
    }
}

TEST_F(ShippedContentTest, EveryCatalogueTaskObjectStandsInARoom) {
    const auto& map = content->map;
    for (int id : content->tasks.TaskObjectIds()) {
        const Room* room = map.RoomOfTaskObject(id);
        ASSERT_NE(room, nullptr) << "Tasks_" << id;
        EXPECT_TRUE(room->Contains(map.FindTaskObject(id)->position)) << "Tasks_" << id;
    }
}

TEST_F(ShippedContentTest, DoorSabotagesAndDoorSetsMatchOneToOne) {
    for (auto name : names::kDoorSabotages) {
        const auto* sabotage = content->sabotages.FindByName(name);
        ASSERT_NE(sabotage, nullptr) << name;
        EXPECT_TRUE(SabotagesCatalog::IsDoor(*sabotage)) << name;
        const DoorSet* set = content->map.FindDoorSet(name);
        ASSERT_NE(set, nullptr) << name;
        EXPECT_FALSE(set->doors.empty()) << name;
    }
    // The loop proves that each known name has a sabotage and a door set; the equal count leaves
    // no room for a set beyond those names.
    EXPECT_EQ(content->map.doorSets.size(), names::kDoorSabotages.size());
}

TEST_F(ShippedContentTest, CataloguesUseEveryMiniGameAndRepairTasksAreSabotageTasks) {
    std::set<std::string_view> panels;
    const auto& tasks = *content->tasks.Root()->Tasks();
    for (flatbuffers::uoffset_t i = 0; i < tasks.size(); ++i) {
        // IDs follow the position, counted from 1, so the task at index 0 has ID 1.
        EXPECT_EQ(tasks.Get(i)->ID(), static_cast<int>(i) + 1);
        panels.insert(Text(tasks.Get(i)->PanelFile()));
    }
    // Only the panel of the task itself is collected, not those of its steps. The loader refuses
    // unknown panels, so an equal count means that each one is used by some task.
    EXPECT_EQ(panels.size(), names::kPanelFiles.size());

    for (const auto* sabotage : *content->sabotages.Root()->Sabotages()) {
        // FlatBuffers gives null for a list that is absent; a sabotage may have no repair tasks.
        if (sabotage->Tasks() == nullptr)
            continue;
        for (int id : *sabotage->Tasks()) {
            EXPECT_EQ(Text(content->tasks.Find(id)->Type()), "Sabotage") << id;
        }
    }
    for (auto name : names::kCriticalSabotages) {
        EXPECT_NE(content->sabotages.FindByName(name), nullptr) << name;
    }
}

TEST_F(ShippedContentTest, LobbyHoldsTheSpawnsAndTheRoomObjectsSitInTheirRooms) {
    const auto& map = content->map;
    EXPECT_GE(map.spawnPoints.size(), 10u);
    const Room* lobby = map.FindRoom("Lobby");
    for (Vec2 spawn : map.spawnPoints)
        EXPECT_TRUE(lobby->Contains(spawn));
    // Rooms are compared by address: both lookups must lead to the same entry of the map.
    EXPECT_EQ(map.RoomAt(map.wardrobe.position), lobby);
    EXPECT_EQ(map.RoomAt(map.highTechRadar.position), map.FindRoom("ControlRoom"));
    EXPECT_EQ(map.RoomAt(map.cameraScreen.position), map.FindRoom("Security"));
    EXPECT_EQ(map.cameras.size(), 4u);
    EXPECT_GT(content->hats.Count(), 0);
}

}  // namespace
}  // namespace vexor::content
