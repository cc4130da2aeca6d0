/*
 * Builds a playable match world on the station map from the data folder and lets a test act as
 * both the server and the player's stick. SetUp first sets the global services, then loads the
 * map, registers the avatar prefab, builds the walls, and adds vents, avatars and finally the
 * World that ties them together. Tests inject server messages through Receive and its wrappers,
 * advance time with FixedStep, and read results from avatar positions, vent arrows and the HUD
 * call list. The global sink and session point at state of one test, so TearDown has to clear them
 * again.
 */
#pragma once

#include <flatbuffers/flatbuffers.h>
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/StationContent.h"
#include "content/StationMap.h"
#include "content/StationPhysics.h"
#include "core/EventManager.h"
#include "engine/bodies/Physics2D.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Application.h"
#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "engine/ui/VirtualJoystick.h"
#include "match/AvatarPrefab.h"
#include "match/GameplayManager.h"
#include "match/MatchHooks.h"
#include "match/MatchSession.h"
#include "match/PlayerController.h"
#include "match/Vent.h"
#include "match/VentSystem.h"
#include "match/World.h"
#include "protocol/GameMessageSink.h"
#include "protocol/PacketHelper.h"
#include "schema/game_generated.h"
#include "support/OfflineSession.h"

namespace vexor::testing {

using Bytes = std::vector<std::uint8_t>;

// The callable gets the builder and returns the offset of the root table, which Finish then seals.
// The caller only writes the Create call for its message.
template <typename Build>
Bytes Finish(Build build) {
    // 256 is just the starting size; the builder grows when a message needs more.
    flatbuffers::FlatBufferBuilder fbb(256);
    fbb.Finish(build(fbb));
    // The bytes are copied because the buffer belongs to the builder, which is gone once the
    // function returns.
    return Bytes(fbb.GetBufferPointer(), fbb.GetBufferPointer() + fbb.GetSize());
}

using LocalSession = vexor::testing::OfflineSession;

// Drops everything the world sends, so a test needs no transport. Server answers have to be fed in
// through Receive.
struct QuietSink final : protocol::GameMessageSink {
    void Send(protocol::GameUDPEndpoints, std::span<const std::uint8_t>, bool) override {}
};

// The HUD as the world drives it: every call written down by name.
class HudCalls final : public engine::Behaviour, public match::MatchHud {
  public:
    // Entries stay in call order and are not cleared between steps. A test that cares about one
    // action should clear the list before it.
    std::vector<std::string> calls;

    // Reports no camera request, and the camera, sensor and notice calls below leave no entry in
    // the list.
    bool CameraAccessRequested() const override { return false; }
    void ClearCameraAccess() override {}
    void OpenCameraView() override {}
    void CloseCameraView() override {}
    void OpenSensorsMap() override {}
    void CloseSensorsMap() override {}
    void ClearSensorAccess() override {}
    void ReleaseConsoles() override {}
    void ShowPublicWaitView() override {}
    void ShowRoomControls() override {}
    void UpdateViewFromState() override { calls.push_back("view"); }
    void Init() override {}
    void ShowNotice(std::string_view, float) override {}
    void SetPrimaryActionsEnabled(bool on) override {
        // The argument becomes part of the text, so a test can tell switching on from switching
        // off.
        calls.push_back(on ? "primary on" : "primary off");
    }
    void StartKillCooldown(float) override { calls.push_back("kill cooldown"); }
    void SetKillCooldownPaused(bool paused) override {
        calls.push_back(paused ? "kill paused" : "kill resumed");
    }
    void DisableKillButton() override { calls.push_back("kill off"); }
    void EnableVentButton() override { calls.push_back("vent on"); }
    void ShowVentButtonNormal() override { calls.push_back("vent normal"); }
    void EnableSabotageButtonUnlessCooling() override { calls.push_back("sabotage on"); }
    void HideVexorButtons() override { calls.push_back("vexor off"); }
    void ShowGameplayHud(bool) override { calls.push_back("gameplay"); }
};

// The game scene's world on the shipped station: the server's very walls in
// the physics (built before any avatar), avatar slots 1..kSlots at the spawn
// points, the map's vents with their arrows, a dead body prefab, the HUD's
// stick and a recording HUD. The local player is number 1. No update
// manager: a test runs the world's fixed step itself.
class StationWorldTest : public ::testing::Test {
  protected:
    static constexpr int kSlots = 10;
    static constexpr float kSpeed = 5;
    static constexpr const char* kBodyPath = "Test/DeadBody";

    // An ASSERT that fails here returns at once, and the test body is skipped. TearDown still
    // runs, so it must cope with a world that is only half built.
    void SetUp() override {
        engine::Settings::SetCurrent(std::make_unique<engine::Settings>());
        core::EventManager::Make();
        protocol::PacketHelper::SetSink(&quiet);
        match::MatchSession::SetCurrent(std::make_unique<LocalSession>());
        gm = match::GameplayManager::Make();
        gm->GameSettings.MaxPlayers = kSlots;
        gm->GameSettings.MinPlayers = 4;
        gm->GameSettings.MovementSpeed = kSpeed;
        gm->GameSettings.CrewVisionRadius = 6;

        const auto root = content::FindDataRoot();
        ASSERT_TRUE(root);
        auto loaded =
            content::StationMap::Load(*root / content::kConfigsFolder / content::kStationMapFile);
        ASSERT_TRUE(loaded.ok()) << loaded.error().ToString();
        // The map is kept in the fixture because the vent helpers go on reading its vents after
        // SetUp.
        map = std::move(loaded.value());
        // Slot n reads spawn point n - 1 below, so ten slots need indices 0 to 9 to exist.
        ASSERT_GE(map.spawnPoints.size(), static_cast<std::size_t>(kSlots));
        auto clips = match::AvatarPrefab::LoadClips(*root);
        ASSERT_TRUE(clips.ok()) << clips.error();
        // The prefab has to be registered before the avatar loop asks for it by path.
        match::AvatarPrefab::Register(app.App(), map.avatar, std::move(clips.value()));
        auto built = content::StationPhysics::Build(engine::Physics2D::Current().World(), map);
        ASSERT_TRUE(built.ok());
        station.emplace(std::move(built.value()));
        app.GetResources().Register(kBodyPath,
                                    [](engine::Node& body) { body.CreateChild("Sprite"); });

        engine::Engine& engine = app.GetEngine();
        joystick = engine.CreateNode("Joystick")->AddComponent<engine::VirtualJoystick>();
        engine::Node* stationNode = engine.CreateNode("Station");
        vents = stationNode->AddComponent<match::VentSystem>();
        engine::Node* ventsNode = stationNode->CreateChild("Vents");
        for (const auto& vent : map.vents) {
            engine::Node* node = ventsNode->CreateChild("Vent" + std::to_string(vent.number));
            node->SetLocalPosition({vent.position.x, vent.position.y, 0});
            auto* component = node->AddComponent<match::Vent>();
            // The arrows come from the vent system's own table rather than from the connections in
            // the map, so an arrow and its destination cannot disagree.
            for (int to : vents->GetDestinations(vent.number))
                component->AddArrow(to);
        }
        // Handed over only after the loop, when the parent holds all the vents and their arrows.
        vents->SetVents(ventsNode);

        engine::Node* worldNode = engine.CreateNode("World");
        hud = worldNode->CreateChild("Screens")->AddComponent<HudCalls>();
        for (int n = 1; n <= kSlots; ++n) {
            engine::Node* avatar =
                app.GetResources().Instantiate(match::AvatarPrefab::kPath, worldNode).value();
            avatar->SetName("Player" + std::to_string(n));
            // Player1 gets spawnPoints[0] and Player10 gets spawnPoints[9].
            avatar->GetComponent<match::PlayerController>()->SetSpawnPosition(
                map.spawnPoints[static_cast<std::size_t>(n - 1)]);
            // Slots start hidden; a test brings players in with Join.
            avatar->SetActive(false);
        }
        match::World::SceneReferences refs;
        refs.deadBodyTemplate = kBodyPath;
        refs.ventSystem = vents;
        refs.joystick = joystick;
        // The World is added last, when the avatars, the HUD, the vents and the stick it works
        // with are already in the scene.
        world = worldNode->AddComponent<match::World>(refs);
        // One frame passes before the test body begins.
        app.Step();
    }
    void TearDown() override {
        // The nodes go first, while the walls, the sink and the session they may still use exist.
        app.GetEngine().DestroyAllNodes();
        station.reset();
        // The sink is a member of this fixture, so the global pointer to it must not outlive the
        // test.
        protocol::PacketHelper::SetSink(nullptr);
        match::MatchSession::SetCurrent(nullptr);
    }

    // Each number serves as both of the first two arguments, and player 3 is named "P3". Joining 1
    // brings in the local player.
    void Join(std::initializer_list<int> numbers) {
        for (int n : numbers)
            gm->AddPlayer(static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n), 0, 0, false,
                          "P" + std::to_string(n));
    }
    // Hands the bytes straight to the gameplay manager, with no transport between.
    void Receive(protocol::GameUDPEndpoints endpoint, const Bytes& message) {
        gm->OnMessage(endpoint, message, 0);
    }
    // Builds the server's answer for a vent move and delivers it. An endpoint other than EnterVent
    // or NavigateToVent gets the exit message, so pass only the three vent endpoints.
    void VentMove(protocol::GameUDPEndpoints endpoint, int vexor, int vent) {
        const auto a = static_cast<std::uint8_t>(vexor);
        const auto v = static_cast<std::uint8_t>(vent);
        using E = protocol::GameUDPEndpoints;
        Bytes message;
        if (endpoint == E::EnterVent)
            message = Finish([&](auto& fbb) { return UDPPackets::CreateEnterVentAck(fbb, a, v); });
        else if (endpoint == E::NavigateToVent)
            message =
                Finish([&](auto& fbb) { return UDPPackets::CreateNavigateToVentAck(fbb, a, v); });
        else
            message = Finish([&](auto& fbb) { return UDPPackets::CreateExitVentAck(fbb, a, v); });
        Receive(endpoint, message);
    }
    void Kill(int killer, int victim, Vec2 at) {
        Receive(protocol::GameUDPEndpoints::KillPlayerAck, Finish([&](auto& fbb) {
                    return UDPPackets::CreateKillPlayerAck(fbb, static_cast<std::uint8_t>(killer),
                                                           static_cast<std::uint8_t>(victim), at.x,
                                                           at.y);
                }));
    }
    // A frame and the world's fixed step, the stick held as given.
    void FixedStep(Vec2 stick = {}) {
        // The stick is set before the frame, so the frame and the fixed step both see the same
        // input. Calling without an argument releases it.
        joystick->SetAxes(stick);
        app.Step(1.0f / 60.0f);
        world->_FixedUpdate();
    }

    // The result is dereferenced unchecked, so the number must be a slot from 1 to kSlots.
    match::PlayerController& Avatar(int number) const {
        return *world->GetPlayerController(number);
    }
    static Vec2 At(const match::PlayerController& avatar) {
        const Vec3 at = avatar.GetNode().WorldPosition();
        return {at.x, at.y};
    }
    Vec2 VentAt(int number) const {
        const Vec3 at = vents->GetVent(number)->WorldPosition();
        return {at.x, at.y};
    }
    // The vents whose arrows show.
    std::vector<int> ArrowsShown() const {
        // The result follows the order of the vents in the map. A vent without a pointers node
        // counts as not shown.
        std::vector<int> shown;
        for (const auto& vent : map.vents) {
            const engine::Node* pointers =
                vents->GetVent(vent.number)->FindChild(match::Vent::kPointers);
            if (pointers && pointers->ActiveSelf())
                shown.push_back(vent.number);
        }
        return shown;
    }

    // Declared before the application, so it is destroyed after it and is still there for late
    // sends.
    QuietSink quiet;
    engine::TestApplication app;
    content::StationMap map;
    // Optional because the walls can only be built in SetUp, once the map is loaded.
    std::optional<content::StationPhysics> station;
    // These pointers do not own anything. SetUp fills them, and those to nodes' components are
    // dead after TearDown.
    match::GameplayManager* gm = nullptr;
    engine::VirtualJoystick* joystick = nullptr;
    match::VentSystem* vents = nullptr;
    HudCalls* hud = nullptr;
    match::World* world = nullptr;
};

}  // namespace vexor::testing
