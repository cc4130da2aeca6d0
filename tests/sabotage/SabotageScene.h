// A game scene for the sabotage manager: a world with four avatar slots and
// the vision light, the HUD, the task manager with three repair points, two
// door sets, the sabotage manager built as the scene builder does, a
// catalogue made in code and the requests caught by a sink.

#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/SabotagesCatalog.h"
#include "content/StationContent.h"
#include "content/TasksCatalog.h"
#include "core/EventManager.h"
#include "core/EventNames.h"
#include "core/UpdateManager.h"
#include "engine/platform/PlatformHeadless.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Application.h"
#include "engine/scene/Light2D.h"
#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "engine/scene/ShadowCaster.h"
#include "engine/scene/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "hud/GameUIPrefab.h"
#include "hud/UI.h"
#include "match/AvatarPrefab.h"
#include "match/GameplayManager.h"
#include "match/MatchLog.h"
#include "match/MatchSession.h"
#include "match/PlayerController.h"
#include "match/World.h"
#include "protocol/GameMessageSink.h"
#include "protocol/PacketHelper.h"
#include "sabotage/SabotageButton.h"
#include "sabotage/SabotageManager.h"
#include "sabotage/SabotagePrefab.h"
#include "schema/config_generated.h"
#include "schema/game_generated.h"
#include "support/OfflineSession.h"
#include "tasks/TaskManager.h"
#include "tasks/TasksPrefab.h"

namespace vexor::sabotage::testing {

using protocol::GameUDPEndpoints;

// Puts together a headless match around one SabotageManager and drives it with encoded messages,
// as a server would. The constructor installs the static services, builds the nodes and then the
// components that refer to them, and runs one frame. A test then calls Start, which joins the
// players and begins play, and feeds server words through Receive into GameplayManager::OnMessage.
// Whatever the client sends lands in the sink, where tests count it by kind. The destructor takes
// the nodes down while the services they may use are still installed.
struct Sent {
    GameUDPEndpoints kind;
    std::vector<std::uint8_t> payload;
};

// Records messages instead of sending them. The list grows until someone clears it, as Start does
// at its end.
struct Sink : protocol::GameMessageSink {
    std::vector<Sent> sent;
    void Send(GameUDPEndpoints kind, std::span<const std::uint8_t> payload, bool) override {
        // The payload is copied because a span only borrows the sender's bytes, which need not
        // outlive this call. The last argument is not kept.
        sent.push_back({kind, {payload.begin(), payload.end()}});
    }
    // Counts from the last clear, so after Start a result of 1 means one message since play began.
    int Count(GameUDPEndpoints kind) const {
        return static_cast<int>(std::count_if(sent.begin(), sent.end(),
                                              [kind](const Sent& s) { return s.kind == kind; }));
    }
};

// The name equals the one Start gives to player 1, the local player.
struct Session : vexor::testing::OfflineSession {
    Session() {
        name = "P1";
        room = "ROOM";
    }
};

// One catalogue row in plain form. StandardSabotages fills it by position, so changing the field
// order would silently move its numbers into other fields.
struct SabotageEntry {
    int id = 0;
    std::string name;
    // The standard rows use 2 for the sabotages that are not doors; Door uses 1.
    int type = 2;
    int timeToComplete = 0;
    int timeToDisable = 0;
    int numberOfTasks = 0;
    bool limited = false;
    // Ids of repair tasks, numbered as RepairTaskBytes numbers them.
    std::vector<int> tasks;
};

// Encodes the rows as a SabotagesConfig buffer, so the scene's catalogue goes through the same
// parsing as one read from bytes. The row tables are written before the config table because
// FlatBuffers cannot nest one table inside another while building.
inline std::vector<std::uint8_t> SabotageBytes(const std::vector<SabotageEntry>& entries) {
    flatbuffers::FlatBufferBuilder fbb;
    std::vector<flatbuffers::Offset<Vexor::Config::Sabotage>> list;
    for (const SabotageEntry& s : entries) {
        // An empty name or task list is passed as null, which leaves the field out of the table
        // instead of writing an empty one.
        list.push_back(Vexor::Config::CreateSabotageDirect(
            fbb, s.id, s.name.empty() ? nullptr : s.name.c_str(), s.type, s.timeToComplete,
            s.timeToDisable, s.numberOfTasks, s.limited, s.tasks.empty() ? nullptr : &s.tasks));
    }
    fbb.Finish(Vexor::Config::CreateSabotagesConfigDirect(fbb, nullptr, &list));
    // The builder owns its buffer and frees it on return, so the bytes are copied out. The pointer
    // is valid only after Finish.
    return {fbb.GetBufferPointer(), fbb.GetBufferPointer() + fbb.GetSize()};
}

// A door row reuses the two time fields: `closed` goes into timeToComplete and `cooldown` into
// timeToDisable. With the defaults these are 10 and 20. Tasks stay empty and their number 0.
inline SabotageEntry Door(int id, std::string name, int type = 1, int closed = 10,
                          int cooldown = 20) {
    SabotageEntry entry;
    entry.id = id;
    entry.name = std::move(name);
    entry.type = type;
    entry.timeToComplete = closed;
    entry.timeToDisable = cooldown;
    return entry;
}

// Lights (repairs 1 and 2), energy (3), control, and two doors.
inline std::vector<SabotageEntry> StandardSabotages() {
    // The first row reads: id 1, type 2, timeToComplete 0, timeToDisable 30, numberOfTasks 1, not
    // limited, tasks 1 and 2. The door names must equal the node names in BuildDoors, where
    // DoorSet looks them up.
    return {{1, "Electrical", 2, 0, 30, 1, false, {1, 2}},
            {2, "Energy", 2, 45, 30, 1, false, {3}},
            {3, "Control", 2, 30, 30, 0, true, {}},
            Door(4, "Door-Jack-Security"),
            Door(5, "Door-Jack-Armory")};
}

// Repair tasks 1..3 on task objects 3, 13 and 14.
inline std::vector<std::uint8_t> RepairTaskBytes() {
    flatbuffers::FlatBufferBuilder fbb;
    std::vector<flatbuffers::Offset<Vexor::Config::Task>> tasks;
    const std::vector<std::vector<flatbuffers::Offset<Vexor::Config::SubTaskSet>>> none;
    for (int object : {3, 13, 14}) {
        // The id comes from the list size before the push: object 3 gets 0 + 1 = 1, object 13 gets
        // 2 and object 14 gets 3.
        tasks.push_back(Vexor::Config::CreateTaskDirect(fbb, static_cast<int>(tasks.size()) + 1,
                                                        "Repair", nullptr, "Sabotage", nullptr,
                                                        "Tasks/FixThePipesTask", nullptr, object));
    }
    fbb.Finish(Vexor::Config::CreateTasksConfigDirect(fbb, nullptr, &tasks));
    return {fbb.GetBufferPointer(), fbb.GetBufferPointer() + fbb.GetSize()};
}

// Loads the station map from the data folder. A failure is reported with EXPECT and an empty map
// is returned, since ASSERT cannot be used in a function that returns a value.
inline content::StationMap ShippedMap() {
    const auto root = content::FindDataRoot();
    EXPECT_TRUE(root.has_value()) << "no data folder";
    if (!root)
        return {};
    auto map =
        content::StationMap::Load(*root / content::kConfigsFolder / content::kStationMapFile);
    // The text after << is evaluated only when the check fails, so error() is not asked of a good
    // result.
    EXPECT_TRUE(map.ok()) << map.error().ToString();
    return map.ok() ? std::move(map.value()) : content::StationMap{};
}

class SabotageScene {
  public:
    // Player numbers run from 1 to this.
    static constexpr int kSlots = 4;
    // Used for the crew radius and the light's first radius. It differs from the 10 given to the
    // Vexor, so the two can be told apart.
    static constexpr float kVision = 6;
    // This and the two cooldowns below have different values, so a timer read in a test shows
    // which setting it came from.
    static constexpr std::uint8_t kStartTime = 5;
    static constexpr std::uint8_t kStartCooldown = 10;
    static constexpr std::uint8_t kMeetingCooldown = 15;
    static constexpr float kDoorHeight = 2;

    // The members sink, app and map are already constructed when this body runs.
    explicit SabotageScene(std::vector<SabotageEntry> entries = StandardSabotages()) {
        // The static services are replaced before any node is created, so nothing built below
        // meets what an earlier scene left.
        engine::Settings::SetCurrent(std::make_unique<engine::Settings>());
        engine::PlatformServices::SetCurrent(std::make_unique<engine::PlatformHeadless>());
        core::EventManager::Make();
        core::UpdateManager::Make();
        // The helper gets the address of a member, so the scene must stay where it is and the
        // destructor must withdraw the pointer.
        protocol::PacketHelper::SetSink(&sink);
        match::MatchSession::SetCurrent(std::make_unique<Session>());
        gm = match::GameplayManager::Make();
        auto& s = gm->GameSettings;
        s.MaxPlayers = kSlots;
        s.NumVexors = 1;
        s.CrewVisionRadius = kVision;
        s.VexorVisionRadius = 10;
        s.StartTimeInSeconds = kStartTime;
        s.GameStartVexorActionCooldown = kStartCooldown;
        s.EmergencyMeetingVexorActionCooldown = kMeetingCooldown;

        auto& resources = app.GetResources();
        const auto root = content::FindDataRoot();
        auto clips = root ? match::AvatarPrefab::LoadClips(*root)
                          : Result<match::AvatarPrefab::Clips>::Fail("no data folder");
        EXPECT_TRUE(clips.ok()) << clips.error();
        // Registration must come before the slot loop, which instantiates the avatar by its path.
        // If the clips failed to load, empty ones are registered and the check above has already
        // failed the test.
        match::AvatarPrefab::Register(
            app.App(), {{0.7f, 0.35f}, {0, -0.35f}, 0.5f},
            clips.ok() ? std::move(clips.value()) : match::AvatarPrefab::Clips{});
        tasks::RegisterTaskPanels(resources);

        engine::Engine& engine = app.GetEngine();
        worldNode = engine.CreateNode("World");
        // Created before the avatars so that it takes child index 0 and Player1 lands on index 1.
        // Adding it later would shift the slots by one.
        engine::Node* screens = worldNode->CreateChild("Screens");  // slot n is child n
        for (int n = 1; n <= kSlots; ++n) {
            engine::Node* avatar =
                resources.Instantiate(match::AvatarPrefab::kPath, worldNode).value();
            avatar->SetName("Player" + std::to_string(n));
            avatar->SetActive(false);
        }
        light = engine.CreateNode("CharacterLight")->AddComponent<engine::Light2D>();
        light->radius = kVision;
        BuildDoors(engine);
        // The references are handed over when World is added, so the light and the blinking lights
        // have to exist first. The blinks are also kept in a member for the tests to look at.
        match::World::SceneReferences refs;
        refs.characterLight = &light->GetNode();
        for (int n = 1; n <= 2; ++n) {
            engine::Node* blink = engine.CreateNode("Blink" + std::to_string(n));
            blink->SetActive(false);
            blinks.push_back(blink);
            refs.cameraBlinks.emplace_back(blink);
        }
        world = worldNode->AddComponent<match::World>(refs);
        hud = &hud::BuildGameUI(*worldNode);
        hud->Init();

        engine::Node* canvas = engine.CreateNode("HudCanvas");
        canvas->AddComponent<engine::Canvas>();
        engine::Node* overlay = engine.CreateNode("Overlay");
        // The overlay sorts at 10 and the map canvas below at 20, which ranks the map above the
        // overlay.
        overlay->AddComponent<engine::Canvas>()->sortingOrder = 10;
        auto taskCatalog =
            content::TasksCatalog::FromBytesDroppingBad(RepairTaskBytes(), "TasksConfig.bin");
        EXPECT_TRUE(taskCatalog.ok()) << taskCatalog.error().ToString();
        taskManager =
            &tasks::BuildTaskManager(*worldNode, *canvas, *overlay, std::move(taskCatalog.value()));
        // Task objects hang under Lobby/Tasks and carry their object number in the name. The
        // numbers match RepairTaskBytes, so catalogue task 2 belongs to Tasks_13.
        engine::Node* container = taskManager->GetNode().CreateChild("Lobby")->CreateChild("Tasks");
        for (int object : {3, 13, 14}) {
            engine::Node* node = container->CreateChild("Tasks_" + std::to_string(object));
            node->CreateChild("Art")->AddComponent<engine::SpriteRenderer>()->sprite = "task";
        }

        auto catalog = content::SabotagesCatalog::FromBytesDroppingBad(SabotageBytes(entries),
                                                                       "Sabotages.bin");
        EXPECT_TRUE(catalog.ok()) << catalog.error().ToString();
        mapCanvas = engine.CreateNode("MapCanvas");
        mapCanvas->AddComponent<engine::Canvas>()->sortingOrder = 20;
        manager = &BuildSabotageManager({*worldNode, *canvas, *mapCanvas, doors}, map,
                                        std::move(catalog.value()));

        screens->AddComponent<match::MatchLog>();
        match::MatchLog::AddStandIns(*screens, *worldNode, {});
        app.Step();
    }

    // Nodes go first, because components may still reach the sink, session or settings while they
    // are destroyed. The sink is then withdrawn before the member itself dies.
    ~SabotageScene() {
        app.GetEngine().DestroyAllNodes();
        protocol::PacketHelper::SetSink(nullptr);
        match::MatchSession::SetCurrent(nullptr);
        engine::PlatformServices::SetCurrent(nullptr);
        engine::Settings::SetCurrent(nullptr);
    }

    // Players 1 (local) to 4 join; `vexor` makes the local one the Vexor
    // (else player 2 is), then the game starts.
    void Start(bool vexor) {
        for (int n = 1; n <= kSlots; ++n)
            gm->AddPlayer(static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n), 0, 0,
                          vexor ? n == 1 : n == 2, "P" + std::to_string(n));
        // The avatar's controller is told separately from the player record, and only after
        // AddPlayer has filled the slot.
        world->GetPlayerController(vexor ? 1 : 2)->SetAsVexor();
        // The state changes before the event goes out, so listeners to GameStarted already see
        // Playing.
        gm->SetState(match::GameplayManager::State::Playing);
        std::vector<std::uint8_t> vexors{static_cast<std::uint8_t>(vexor ? 1 : 2)};
        core::EventManager::i()->Dispatch(core::EventNames::GameStarted,
                                          std::make_shared<core::EventGameStartData>(vexors));
        // One frame lets the start settle. Clearing afterwards drops anything sent so far, so
        // tests count from zero.
        app.Step();
        sink.sent.clear();
    }

    // The server's word, through the match as it arrives.
    template <typename Build>
    void Receive(GameUDPEndpoints kind, Build build) {
        // `build` returns the root offset for the builder it is given. The buffer lives only in
        // this call, which is enough because it is handed to OnMessage before returning.
        flatbuffers::FlatBufferBuilder fbb;
        fbb.Finish(build(fbb));
        gm->OnMessage(kind, {fbb.GetBufferPointer(), fbb.GetSize()}, 0);
    }
    // The id is narrowed to the signed byte of the schema, so keep it within 127: 200 would arrive
    // as -56.
    void Sabotage(int id) {
        Receive(GameUDPEndpoints::Sabotage, [id](auto& fbb) {
            return UDPPackets::CreateSabotage(fbb, static_cast<std::int8_t>(id));
        });
    }
    void Finish(int id) {
        Receive(GameUDPEndpoints::SabotageFinish, [id](auto& fbb) {
            return UDPPackets::CreateSabotageFinish(fbb, static_cast<std::int8_t>(id));
        });
    }
    // Only the event is dispatched; no message passes through OnMessage.
    void MeetingClosed() { core::EventManager::i()->Dispatch(core::EventNames::ChatUIHidden); }

    // The id must be in the catalogue the scene was built with.
    SabotageButton& Button(int id) {
        SabotageButton* button = manager->ButtonOf(id);
        EXPECT_NE(button, nullptr) << "sabotage " << id;
        return *button;
    }
    match::PlayerController& Avatar(int n) { return *world->GetPlayerController(n); }
    engine::Node& DoorSet(std::string_view name) { return *doors->FindChild(name); }
    // Child 1 of a door is its picture, because BuildDoors adds the shadow first. The y scale
    // starts at kDoorHeight.
    float DoorHeight(std::string_view name, int door = 0) {
        return DoorSet(name).Child(static_cast<std::size_t>(door))->Child(1)->LocalScale().y;
    }

    Sink sink;
    engine::TestApplication app;
    content::StationMap map = ShippedMap();
    match::GameplayManager* gm = nullptr;
    // The node and component pointers here are not owned: they stay valid until the destructor
    // calls DestroyAllNodes.
    engine::Node* worldNode = nullptr;
    match::World* world = nullptr;
    hud::UI* hud = nullptr;
    engine::Light2D* light = nullptr;
    engine::Node* doors = nullptr;
    engine::Node* mapCanvas = nullptr;
    std::vector<engine::Node*> blinks;  // the cameras' blinking lights
    tasks::TaskManager* taskManager = nullptr;
    SabotageManager* manager = nullptr;

  private:
    // Two doors per set: the shadow first, the picture second.
    void BuildDoors(engine::Engine& engine) {
        doors = engine.CreateNode("Doors");
        for (const char* name : {"Door-Jack-Security", "Door-Jack-Armory"}) {
            engine::Node* set = doors->CreateChild(name);
            for (int d = 0; d < 2; ++d) {
                engine::Node* door = set->CreateChild("Door" + std::to_string(d));
                door->CreateChild("LightCollider")->AddComponent<engine::ShadowCaster>();
                door->CreateChild("Sprite")->SetLocalScale({1, kDoorHeight, 1});
            }
        }
    }
};

}  // namespace vexor::sabotage::testing
