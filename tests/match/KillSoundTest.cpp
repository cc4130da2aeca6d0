// A kill seen in the world: the victim's sounds and the kill-animation wait.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "AvatarFixture.h"
#include "audio/SoundClips.h"
#include "core/EventManager.h"
#include "core/UpdateManager.h"
#include "match/MatchSession.h"
#include "match/World.h"
#include "support/OfflineSession.h"

namespace vexor {
namespace {

constexpr int kSlots = 3;
constexpr const char* kBodyPath = "Test/DeadBody";

struct Session final : vexor::testing::OfflineSession {
    Session() {
        name = "P1";
        room = "ROOM";
    }
};

// Returns a copy of the finished message, since the builder's buffer ends with this function.
template <typename Build>
std::vector<std::uint8_t> Finish(Build build) {
    flatbuffers::FlatBufferBuilder fbb(128);
    fbb.Finish(build(fbb));
    return {fbb.GetBufferPointer(), fbb.GetBufferPointer() + fbb.GetSize()};
}

// Slots 1..3 of a world; player 1 is the local one.
class KillSoundTest : public testing::AvatarTest {
  protected:
    // The bus, the update manager and the session come first, then the slots, and the World
    // component only once its child nodes and body template exist. One step runs before the
    // players are added, so they join a world that is already running.
    KillSoundTest() {
        core::EventManager::Make();
        core::UpdateManager::Make();
        match::MatchSession::SetCurrent(std::make_unique<Session>());
        app.GetResources().Register(kBodyPath, [](engine::Node& body) {
            body.CreateChild("Sprite")->AddComponent<engine::SpriteRenderer>();
        });
        engine::Node* node = app.GetEngine().CreateNode("World");
        node->CreateChild("Screens");  // the slots start at child 1
        for (int n = 1; n <= kSlots; ++n) {
            engine::Node* slot =
                app.GetResources().Instantiate(match::AvatarPrefab::kPath, node).value();
            slot->SetName("Player" + std::to_string(n));
            slot->GetComponent<match::PlayerController>()->SetSpawnPosition(
                {static_cast<float>(n), 0});
            slot->SetActive(false);
        }
        match::World::SceneReferences refs;
        refs.deadBodyTemplate = kBodyPath;
        world = node->AddComponent<match::World>(refs);
        app.Step();
        auto* gm = match::GameplayManager::i();
        for (int n = 1; n <= kSlots; ++n) {
            gm->AddPlayer(static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n), 0, 0, false,
                          "P" + std::to_string(n));
        }
    }
    // The nodes go while the session is still set, so whatever they do on destruction can still
    // reach it.
    ~KillSoundTest() override {
        app.GetEngine().DestroyAllNodes();
        match::MatchSession::SetCurrent(nullptr);
    }

    // Sends the kill as a server message through the GameplayManager rather than calling the
    // world, so the whole path from message to sound is covered.
    void Kill(int killer, int victim) {
        const auto message = Finish([&](auto& fbb) {
            return UDPPackets::CreateKillPlayerAck(fbb, static_cast<std::uint8_t>(killer),
                                                   static_cast<std::uint8_t>(victim), 0.5f, 0.5f);
        });
        match::GameplayManager::i()->OnMessage(protocol::GameUDPEndpoints::KillPlayerAck, message,
                                               0);
    }

    match::World* world = nullptr;
};

// Looks the length up in the clip table, so the test follows a changed clip. An unknown clip gives
// 0, and the runs below would then have no length.
float KillClipSeconds() {
    for (const auto& clip : audio::SoundClips::kAll) {
        if (clip.name == audio::SoundClips::kKill)
            return clip.seconds;
    }
    return 0;
}

// The victim's node is inactive right after the kill, yet its sounds must play on, as they are
// what ends the wait.
TEST_F(KillSoundTest, ARemoteVictimsSoundsEndTheKillAnimationWaitAfterTheKillClip) {
    Kill(2, 3);
    ASSERT_TRUE(world->WaitingForKillAnimation());
    ASSERT_FALSE(world->GetPlayerController(3)->GetNode().ActiveSelf())
        << "the living local player no longer sees the victim";
    // The two runs straddle the end of the clip: 0.8 and then 0.8 + 0.4 = 1.2 of its length. A
    // clip of one second would be checked at 0.8 s and at 1.2 s.
    app.Run(KillClipSeconds() * 0.8);
    EXPECT_TRUE(world->WaitingForKillAnimation()) << "the kill clip still plays";
    app.Run(KillClipSeconds() * 0.4);
    EXPECT_FALSE(world->WaitingForKillAnimation()) << "the splash ends the wait";
}

}  // namespace
}  // namespace vexor
