#include "match/PlayerSensor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "SensorScene.h"
#include "core/EventNames.h"

namespace vexor::match {
namespace {

using core::EntityType;
using testing::Avatar;
using testing::SensorScene;
using testing::Tasks;

std::string KindName(EntityType type) {
    switch (type) {
        case EntityType::Player:
            return "Player";
        case EntityType::DeadBody:
            return "DeadBody";
        case EntityType::Vent:
            return "Vent";
        case EntityType::EmergencyButton:
            return "EmergencyButton";
        case EntityType::RoomEnter:
            return "RoomEnter";
        case EntityType::TaskObject:
            return "TaskObject";
        case EntityType::Wardrobe:
            return "Wardrobe";
        case EntityType::Sabotage:
            return "Sabotage";
        case EntityType::Admin:
            return "Admin";
        case EntityType::Camera:
            return "Camera";
    }
    return "?";
}

// Every "g-ston" / "g-stoff" as "on <object> <kind> <id>", naming the object
// the payload carries.
struct Heard : engine::Object {
    std::vector<std::string> lines;

    void On(const core::EventDataPtr& data) { Note("on", data); }
    void Off(const core::EventDataPtr& data) { Note("off", data); }

    void Note(const std::string& event, const core::EventDataPtr& data) {
        auto sensed = core::EventCast<core::EventSensorTriggeredData>(data);
        ASSERT_TRUE(sensed);
        ASSERT_NE(sensed->gameObject(), nullptr);
        lines.push_back(event + " " + sensed->gameObject()->Name() + " " + KindName(sensed->type) +
                        " " + std::to_string(sensed->id));
    }
};

// Events of one step come in no promised order.
std::vector<std::string> ByName(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A world with the local avatar (player 1) and its sensor, the task manager's
// answers (open tasks 7, 12, 263; sabotage fixes 9, 12) and other avatars:
// 2 a living Agent, 3 a living Vexor, 4 a dead Agent.
class Rig {
  public:
    explicit Rig(const std::string& role) {
        auto* bus = core::EventManager::i();
        bus->Listen<&Heard::On>(core::EventNames::SensorTriggerOn, &heard);
        bus->Listen<&Heard::Off>(core::EventNames::SensorTriggerOff, &heard);
        tasks = scene.world->CreateChild("TaskManager")->AddComponent<Tasks>();
        tasks->open = {7, 12, 263};
        tasks->fixes = {9, 12};
        me = &scene.AddAvatar(1, {0, 0});
        me->current = true;
        me->alive = role.find("ghost") == std::string::npos;
        me->vexor = role.find("vexor") != std::string::npos;
        me->venting = role.find("venting") != std::string::npos;
        engine::Node* sensorNode = me->GetNode().CreateChild("CharacterSensor");
        auto* area = sensorNode->AddComponent<engine::CircleCollider2D>();
        area->radius = 1.5f;
        area->isTrigger = true;
        sensor = sensorNode->AddComponent<PlayerSensor>();
        for (int n = 2; n <= 4; ++n) {
            Avatar& other = scene.AddAvatar(n, {0, 0});
            other.vexor = n == 3;
            other.alive = n != 4;
        }
    }

    // Avatars 2 to 4 out of reach.
    void SendOthersAway() {
        for (int n = 2; n <= 4; ++n)
            scene.world->FindChild("Player" + std::to_string(n))->SetLocalPosition({0, 50, 0});
    }

    // What the world does when the local player is activated.
    void Activate() {
        sensor->SetPlayer(me);
        sensor->SetEnabled(true);
    }

    // Objects placed on the local avatar, entering its reach in one step;
    // what each announced, by name (the avatars 2 to 4 are there already).
    std::map<std::string, std::string> Sense(const std::vector<std::string>& names) {
        for (const auto& name : names)
            scene.AddTrigger(name, {0, 0});
        scene.Settle();
        std::map<std::string, std::string> found;
        for (const auto& line : heard.lines) {
            const auto name = line.find(' ') + 1;
            const auto kind = line.find(' ', name);
            found[line.substr(name, kind - name)] = line.substr(kind + 1);
        }
        return found;
    }

    Heard heard;  // before the scene, whose teardown still reports exits
    SensorScene scene;
    Tasks* tasks = nullptr;
    Avatar* me = nullptr;
    PlayerSensor* sensor = nullptr;
};

TEST(PlayerSensorTest, WhatEachPlayerReaches) {
    const std::vector<std::string> roles = {"agent", "vexor", "venting vexor", "ghost agent",
                                            "ghost vexor"};
    const auto all = [](const std::string& sensed) { return std::vector<std::string>(5, sensed); };
    const auto living = [](const std::string& sensed) {
        return std::vector<std::string>{sensed, sensed, sensed, "", ""};
    };
    struct Row {
        std::string object;
        std::vector<std::string> byRole;  // "" where nothing is announced
    };
    const std::vector<Row> rows = {
        {"Player2", {"", "Player 2", "", "", ""}},  // a living Agent: a kill target
        {"Player3", all("")},                       // a Vexor
        {"Player4", all("")},                       // dead
        {"Player5", all("")},                       // named like one, but no avatar
        {"Vent3", {"", "Vent 3", "Vent 3", "", ""}},
        {"DeadBody4", living("DeadBody 4")},
        {"EmergencyButton_Table", living("EmergencyButton 0")},
        {"Wardrobe", living("Wardrobe 0")},
        {"HighTechRadar", all("Admin 0")},
        {"CameraScreen", all("Camera 0")},
        {"Door_Armory", all("RoomEnter 0")},
        {"Tasks_7", all("TaskObject 7")},
        {"Tasks_9", all("Sabotage 9")},
        {"Tasks_12", all("TaskObject 12")},  // a task before a fix
        {"Tasks_8", all("")},                // done, or never the player's
        {"Tasks_263", all("TaskObject 7")},  // read as 32 bits, carried in 8
        {"Crate", all("")},
        {"TableVent3", all("")},
        {"WallDeadBody4", all("")},
    };
    for (std::size_t r = 0; r < roles.size(); ++r) {
        SCOPED_TRACE(roles[r]);
        Rig rig(roles[r]);
        rig.Activate();
        std::vector<std::string> names;
        for (const auto& row : rows) {
            if (!rig.scene.world->FindChild(row.object))
                names.push_back(row.object);
        }
        const auto sensed = rig.Sense(names);
        for (const auto& row : rows) {
            const auto it = sensed.find(row.object);
            EXPECT_EQ(it == sensed.end() ? "" : it->second, row.byRole[r]) << row.object;
        }
    }
}

TEST(PlayerSensorTest, APrefixWithoutAValidNumberIsIgnored) {
    Rig rig("vexor");  // reaches players, vents, bodies and tasks
    rig.SendOthersAway();
    rig.Activate();
    const std::vector<std::string> ignored = {
        "Player",       "Player256",   "Player-2", "Player+2", "Player 2", "Player2x",
        "PlayerSensor", "Vent",        "Vent256",  "Vent3.0",  "Vents",    "DeadBody",
        "DeadBodyX",    "DeadBody0x4", "Tasks_",   "Tasks_-7", "Tasks_x7", "Tasks_2147483655",
        "Tasks_7 "};
    // The "Player" ones are avatars, so only their names decide.
    for (const auto& name : ignored) {
        if (name.starts_with("Player"))
            rig.scene.AddAvatar(0, {0, 0}).GetNode().SetName(name);
    }
    std::vector<std::string> objects;
    for (const auto& name : ignored) {
        if (!name.starts_with("Player"))
            objects.push_back(name);
    }
    objects.insert(objects.end(), {"Vent255", "DeadBody007"});
    const auto sensed = rig.Sense(objects);
    EXPECT_EQ(sensed, (std::map<std::string, std::string>{{"Vent255", "Vent 255"},
                                                          {"DeadBody007", "DeadBody 7"}}));
}

TEST(PlayerSensorTest, WithoutATaskManagerNoTaskObjectIsSensed) {
    Rig rig("agent");
    rig.tasks->GetNode().Destroy();
    rig.scene.app.Step();
    rig.Activate();
    EXPECT_EQ(rig.Sense({"Tasks_7", "Tasks_9", "CameraScreen"}),
              (std::map<std::string, std::string>{{"CameraScreen", "Camera 0"}}));
}

// The local avatar walks through the physics on the engine's fixed steps.
TEST(PlayerSensorTest, WalkingPastAVentReportsItOnEnteringAndOnLeaving) {
    Rig rig("vexor");
    rig.Activate();
    // A wall along the path, inside the sensor's reach but clear of the feet.
    engine::Node* wall = rig.scene.world->CreateChild("Wall_Corridor");
    wall->SetLocalPosition({5, 1.2f, 0});
    wall->AddComponent<engine::BoxCollider2D>()->size = {12, 0.2f};
    engine::Node& vent = rig.scene.AddTrigger("Vent3", {5, 0}, 0.8f).GetNode();
    rig.scene.AddTrigger("Tab_Lobby", {2, -1});
    rig.SendOthersAway();

    rig.me->velocity = {5, 0};
    rig.scene.app.Run(1.0);
    EXPECT_EQ(rig.heard.lines, (std::vector<std::string>{"on Vent3 Vent 3"}));
    rig.scene.app.Run(1.0);
    EXPECT_EQ(rig.heard.lines, (std::vector<std::string>{"on Vent3 Vent 3", "off Vent3 Vent 3"}));
    EXPECT_GT(rig.me->GetNode().WorldPosition().x, 9.5f) << "the wall never stopped the walk";
    EXPECT_EQ(vent.Name(), "Vent3");
}

TEST(PlayerSensorTest, TheStateAtTheMomentDecidesEachEvent) {
    Rig rig("vexor");
    rig.Activate();
    rig.SendOthersAway();
    engine::Node* target = rig.scene.world->FindChild("Player2");
    target->SetLocalPosition({3, 0, 0});
    rig.scene.AddTrigger("DeadBody4", {3, 0});

    rig.me->velocity = {5, 0};
    rig.scene.app.Run(0.6);  // on top of both
    rig.me->velocity = {};
    rig.scene.app.Step();
    ASSERT_EQ(rig.heard.lines.size(), 2u);
    EXPECT_EQ(ByName(rig.heard.lines),
              (std::vector<std::string>{"on DeadBody4 DeadBody 4", "on Player2 Player 2"}));

    // Killed there: a ghost reaches neither, so leaving announces nothing.
    rig.me->alive = false;
    rig.heard.lines.clear();
    rig.me->velocity = {-5, 0};
    rig.scene.app.Run(1.0);
    EXPECT_TRUE(rig.heard.lines.empty());
}

TEST(PlayerSensorTest, SensesNothingUntilTheLocalPlayerActivatesIt) {
    Rig rig("agent");
    EXPECT_FALSE(rig.sensor->Enabled()) << "disabled when created";
    rig.scene.AddTrigger("CameraScreen", {0, 0});
    rig.scene.Settle();
    rig.sensor->SetEnabled(true);  // still no player
    rig.scene.AddTrigger("HighTechRadar", {0, 0});
    rig.scene.Settle();
    EXPECT_TRUE(rig.heard.lines.empty());

    rig.sensor->SetPlayer(rig.me);
    rig.scene.AddTrigger("Door_Lobby", {0, 0});
    rig.scene.Settle();
    EXPECT_EQ(rig.heard.lines, (std::vector<std::string>{"on Door_Lobby RoomEnter 0"}));

    // Taking the sensor away ends what it overlapped: consumers drop them.
    rig.heard.lines.clear();
    rig.sensor->GetNode().SetActive(false);
    EXPECT_EQ(ByName(rig.heard.lines),
              (std::vector<std::string>{"off CameraScreen Camera 0", "off Door_Lobby RoomEnter 0",
                                        "off HighTechRadar Admin 0"}));
}

}  // namespace
}  // namespace vexor::match
