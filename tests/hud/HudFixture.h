/*
 * Builds a headless game scene with the whole HUD in it and gives tests the means to act on it.
 * The constructor installs the process-wide services first, then fills the match model, then
 * builds the HUD under the world, so that the HUD starts with a bus, settings and players in
 * place. Tests push input in through the event bus and the model, move time with Step, and read
 * back either HUD state or the requests caught by the sink. The destructor takes the installed
 * services down again.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/EventData.h"
#include "core/EventManager.h"
#include "core/EventNames.h"
#include "engine/platform/PlatformHeadless.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Application.h"
#include "engine/scene/Node.h"
#include "hud/ActionButton.h"
#include "hud/GameUIPrefab.h"
#include "hud/UI.h"
#include "match/GameplayManager.h"
#include "match/MatchSession.h"
#include "match/SensedPlayer.h"
#include "match/World.h"
#include "protocol/GameMessageSink.h"
#include "protocol/PacketHelper.h"
#include "schema/game_generated.h"
#include "support/OfflineSession.h"

namespace vexor::hud::testing {

using core::EntityType;
using protocol::GameUDPEndpoints;

// What the HUD's requests put on the wire.
struct Sink : protocol::GameMessageSink {
    struct Sent {
        GameUDPEndpoints kind;
        std::vector<std::uint8_t> payload;
    };
    std::vector<Sent> sent;
    void Send(GameUDPEndpoints kind, std::span<const std::uint8_t> payload, bool) override {
        // The bytes are copied because the span only borrows the sender's buffer, which need not
        // outlive the call.
        sent.push_back({kind, {payload.begin(), payload.end()}});
    }
    // The player number of the last request of `kind`, -1 when none was sent.
    template <typename Table>
    int LastPlayer(GameUDPEndpoints kind) const {
        // Walks from the newest message back, so an earlier request of the same kind never hides a
        // later one.
        for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
            if (it->kind != kind)
                continue;
            // GetRoot does no checking of its own, so the bytes are verified first. A malformed
            // payload gives -2, which keeps it apart from the -1 for nothing sent.
            flatbuffers::Verifier verifier(it->payload.data(), it->payload.size());
            if (!verifier.VerifyBuffer<Table>(nullptr))
                return -2;
            return flatbuffers::GetRoot<Table>(it->payload.data())->PlayerNumber();
        }
        return -1;
    }
};

using Session = vexor::testing::OfflineSession;

// The local avatar as the HUD finds it under the world.
class TestAvatar final : public engine::Behaviour, public match::SensedPlayer {
  public:
    // Tests set this directly to put the local player in a vent.
    bool venting = false;
    bool IsAlive() const override { return true; }
    // Stays false even after StartGame(true), which records the role in the players list and in
    // the GameStarted event instead.
    bool IsVexor() const override { return false; }
    bool IsVenting() const override { return venting; }
    bool GetIsCurrentPlayer() const override { return true; }
};

// A game scene with a world, the match model (the local player is number
// 1, players 2 to 4 are others), the HUD built under the world, a local
// avatar at the origin and the requests caught by a sink.
class HudScene {
  public:
    // At game start the vexor's buttons wait kStartTime + kStartCooldown = 15 seconds, the same as
    // kMeetingCooldown. A test that must tell the two apart has to let time pass in between, as a
    // label of 15 fits both.
    static constexpr std::uint8_t kStartTime = 5;
    static constexpr std::uint8_t kStartCooldown = 10;
    static constexpr std::uint8_t kKillCooldown = 25;
    static constexpr std::uint8_t kMeetingCooldown = 15;

    HudScene() {
        engine::Settings::SetCurrent(std::make_unique<engine::Settings>());
        engine::PlatformServices::SetCurrent(std::make_unique<engine::PlatformHeadless>());
        core::EventManager::Make();
        // Set before the HUD exists, so whatever it sends while being built already lands in the
        // sink.
        protocol::PacketHelper::SetSink(&sink);
        match::MatchSession::SetCurrent(std::make_unique<Session>());
        gm = match::GameplayManager::Make();
        gm->SetGameDetails(1, "ROOM42", nullptr);
        auto& s = gm->GameSettings;
        s.MinPlayers = 4;
        s.MaxPlayers = 10;
        s.IdealWaitTimeInSeconds = 30;
        s.StartTimeInSeconds = kStartTime;
        s.PrivateRoomStartTimeInSeconds = 3;
        s.KillCooldownTime = kKillCooldown;
        s.GameStartVexorActionCooldown = kStartCooldown;
        s.EmergencyMeetingVexorActionCooldown = kMeetingCooldown;
        // Four players meet MinPlayers exactly, which lets a host's start button be usable without
        // adding anyone.
        for (std::uint8_t n = 1; n <= 4; ++n)
            gm->AddPlayer(n, n, 0, 0, false, "P" + std::to_string(n));
        worldNode = app.GetEngine().CreateNode("World");
        world = worldNode->AddComponent<match::World>();
        ui = &BuildGameUI(*worldNode);
        ui->Init();  // as the world does at the first join
        engine::Node* avatarNode = worldNode->CreateChild("LocalAvatar");
        avatar = avatarNode->AddComponent<TestAvatar>();
        objects = app.GetEngine().CreateNode("Objects");
        // Drops whatever the set-up sent, so each test counts its requests from zero.
        sink.sent.clear();
    }

    ~HudScene() {
        // The global pointer refers to a member of this object and must be cleared before that
        // member is destroyed.
        protocol::PacketHelper::SetSink(nullptr);
        match::MatchSession::SetCurrent(nullptr);
        engine::PlatformServices::SetCurrent(nullptr);
        engine::Settings::SetCurrent(nullptr);
    }

    // The role is dealt and the game begins, as the match announces it.
    void StartGame(bool vexor, bool dead = false) {
        // State and roles are written before the event goes out, so a handler that looks at the
        // model during the dispatch finds the new game there.
        gm->SetState(match::GameplayManager::State::Playing);
        for (auto& player : gm->PlayersList) {
            player.Vexor = vexor && player.IsCurrent;
            player.Dead = dead && player.IsCurrent;
        }
        // With vexor false, player 2 is announced as the vexor, though only the local player's
        // flag is ever raised in the list above.
        std::vector<std::uint8_t> vexors{static_cast<std::uint8_t>(vexor ? 1 : 2)};
        core::EventManager::i()->Dispatch(core::EventNames::GameStarted,
                                          std::make_shared<core::EventGameStartData>(vexors));
    }

    engine::Node& Object(std::string name, float x, float y) {
        // The object hangs under a root of its own, not under the world, so its coordinates do not
        // depend on the world node.
        engine::Node* node = objects->CreateChild(std::move(name));
        node->SetLocalPosition({x, y, 0});
        return *node;
    }

    void Sense(bool on, EntityType kind, std::uint8_t id, engine::Node& object) {
        // Reach is announced, not measured: the object's position plays no part in whether this
        // event is sent, and nothing goes out of reach until a test sends the off event.
        core::EventManager::i()->Dispatch(
            on ? core::EventNames::SensorTriggerOn : core::EventNames::SensorTriggerOff,
            std::make_shared<core::EventSensorTriggeredData>(id, kind, &object));
    }

    void Step(double seconds) { app.Run(seconds); }

    // Declared before the application, which goes first.
    Sink sink;
    engine::TestApplication app;
    match::GameplayManager* gm = nullptr;
    engine::Node* worldNode = nullptr;
    match::World* world = nullptr;
    UI* ui = nullptr;
    TestAvatar* avatar = nullptr;
    engine::Node* objects = nullptr;
};

// GoogleTest constructs a new fixture for each test, so no test sees another's scene or messages.
class HudTest : public ::testing::Test, public HudScene {};

}  // namespace vexor::hud::testing
