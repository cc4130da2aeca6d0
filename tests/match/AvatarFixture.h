/*
 * Sets up avatars for tests without a server or a real transport. AvatarTest registers the prefabs
 * with the shipped map and clips, makes the gameplay manager and a joystick, and points
 * PacketHelper at an InputCapture. Spawn makes an avatar, LocalStep feeds it a stick position for
 * one fixed step, and the input messages it sends are decoded into the capture's list. ServerState
 * supplies the opposite direction, a player state such as the server would send.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "common/Math.h"
#include "content/StationContent.h"
#include "content/StationMap.h"
#include "engine/bodies/Physics2D.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Application.h"
#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "engine/ui/VirtualJoystick.h"
#include "match/AvatarPrefab.h"
#include "match/GameplayManager.h"
#include "match/PlayerController.h"
#include "protocol/GameMessageSink.h"
#include "protocol/PacketHelper.h"
#include "protocol/ReadVerified.h"
#include "schema/game_generated.h"

namespace vexor::testing {

// An InputState as it left the avatar.
struct SentInputs {
    // The prediction ID the message gives as its start; the inputs keep their order from the
    // message.
    std::uint32_t start = 0;
    std::vector<Vec2> inputs;
    bool reliable = true;
};

// The transport as PacketHelper sees it: decodes every InputState.
class InputCapture final : public protocol::GameMessageSink {
  public:
    std::vector<SentInputs> messages;
    // Counts InputState payloads that fail verification; they add nothing to the message list.
    int undecodable = 0;

    void Send(protocol::GameUDPEndpoints endpoint, std::span<const std::uint8_t> payload,
              bool reliable) override {
        if (endpoint != protocol::GameUDPEndpoints::InputState)
            return;
        // The decoded table points into this copy, so the copy has to outlive the reads below.
        // Only plain values go into SentInputs, which may then be kept after Send returns.
        const std::vector<std::uint8_t> copy(payload.begin(), payload.end());
        const auto* state = protocol::ReadVerifiedSilent<UDPPackets::InputState>(copy);
        if (!state) {
            ++undecodable;
            return;
        }
        SentInputs sent{state->StartPredictionID(), {}, reliable};
        // The vector is optional in the message; when it is absent the entry is still recorded,
        // with no inputs.
        if (const auto* inputs = state->Inputs()) {
            for (const auto* input : *inputs)
                sent.inputs.push_back({input->X(), input->Y()});
        }
        messages.push_back(std::move(sent));
    }
};

// One avatar's entry of a world state, as the world hands it to the avatar.
class ServerState {
  public:
    // The finished bytes are copied out because the builder frees its buffer when the constructor
    // ends.
    ServerState(std::uint32_t predictionID, double x, double y, std::uint8_t player = 1) {
        flatbuffers::FlatBufferBuilder builder(64);
        builder.Finish(UDPPackets::CreatePlayerState(builder, player, x, y, predictionID));
        _bytes.assign(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
    }
    // The reference points into this object's bytes, so it must not be kept longer than the
    // ServerState.
    const UDPPackets::PlayerState& operator*() const {
        return *flatbuffers::GetRoot<UDPPackets::PlayerState>(_bytes.data());
    }

  private:
    std::vector<std::uint8_t> _bytes;
};

inline content::StationMap ShippedMap() {
    const auto root = content::FindDataRoot();
    EXPECT_TRUE(root.has_value()) << "no data folder";
    auto map =
        content::StationMap::Load(*root / content::kConfigsFolder / content::kStationMapFile);
    EXPECT_TRUE(map.ok()) << map.error().ToString();
    // A map that fails to load is reported above and replaced by an empty one, so the fixture can
    // still be built.
    return map.ok() ? std::move(map.value()) : content::StationMap{};
}

// A test application with the avatar prefabs registered, a room moving at
// `kSpeed` and a joystick; avatars are made as the world's slots are.
class AvatarTest : public ::testing::Test {
  protected:
    static constexpr float kSpeed = 4;
    static constexpr float kStep = 1.0f / 60.0f;

    // The map member is already loaded when this body runs, as members are initialised first. If
    // the clips fail to load, the failure is reported and empty clips are registered, so Spawn
    // still finds its prefab.
    AvatarTest() {
        engine::Settings::SetCurrent(std::make_unique<engine::Settings>());
        const auto root = content::FindDataRoot();
        auto clips = root ? match::AvatarPrefab::LoadClips(*root)
                          : Result<match::AvatarPrefab::Clips>::Fail("no data folder");
        EXPECT_TRUE(clips.ok()) << clips.error();
        match::AvatarPrefab::Register(
            app.App(), map.avatar,
            clips.ok() ? std::move(clips.value()) : match::AvatarPrefab::Clips{});
        match::GameplayManager::Make()->GameSettings.MovementSpeed = kSpeed;
        joystick = app.GetEngine().CreateNode("Joystick")->AddComponent<engine::VirtualJoystick>();
        protocol::PacketHelper::SetSink(&sink);
    }
    // PacketHelper holds a plain pointer to the sink. This body runs before the members are
    // destroyed, so the pointer is cleared while the sink still exists.
    ~AvatarTest() override { protocol::PacketHelper::SetSink(nullptr); }

    // Only a local avatar is given the joystick. The returned reference belongs to a node of the
    // application and not to the caller.
    match::PlayerController& Spawn(int number, Vec2 at, bool local) {
        auto made = app.GetResources().Instantiate(match::AvatarPrefab::kPath);
        EXPECT_TRUE(made.ok());
        engine::Node& node = *made.value();
        node.SetName("Player" + std::to_string(number));
        auto& avatar = *node.GetComponent<match::PlayerController>();
        avatar.Number = number;
        avatar.SetSpawnPosition(at);
        if (local)
            avatar.SetIsCurrentPlayer(true, joystick);
        return avatar;
    }

    // What the world does for the local avatar in one fixed step.
    bool LocalStep(match::PlayerController& avatar, Vec2 stick) {
        // The stick is set first, because the avatar reads it in the next call. When that call
        // reports that no input was applied, the body is put to rest and the physics is stepped
        // here.
        joystick->SetAxes(stick);
        const bool applied = avatar.ReadAndSendInputState(_sendSequence++);
        if (!applied) {
            avatar.RestBody();
            engine::Physics2D::Current().Simulate(kStep);
        }
        return applied;
    }

    static Vec2 Flat(Vec3 v) { return {v.x, v.y}; }
    static Vec2 At(const match::PlayerController& avatar) {
        return Flat(avatar.GetNode().WorldPosition());
    }

    content::StationMap map = ShippedMap();
    InputCapture sink;
    engine::TestApplication app;
    engine::VirtualJoystick* joystick = nullptr;

  private:
    // Counts up on each LocalStep, whether the input was applied or not, and wraps from 65535 to
    // 0.
    std::uint16_t _sendSequence = 0;
};

}  // namespace vexor::testing
