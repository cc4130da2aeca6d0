/*
 * Runs the match World against server messages built by hand and checks what players would notice:
 * avatars, bodies, notices, input locks and the end of the match. A test feeds encoded messages to
 * GameplayManager::OnMessage and advances time with app.Step or app.Run. Results are read from the
 * avatars and from four recorders: session calls, sent endpoints, captured log lines and a counter
 * of end screens. The managers, the session and the sink are global, so SetUp installs them before
 * the World is added and TearDown destroys the nodes before it clears the session and the sink.
 */
#include "match/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/SoundManager.h"
#include "common/Log.h"
#include "content/StationContent.h"
#include "core/EventManager.h"
#include "core/EventNames.h"
#include "core/UpdateManager.h"
#include "engine/audio/AudioNullBackend.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Application.h"
#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "match/AvatarPrefab.h"
#include "match/GameplayManager.h"
#include "match/MatchLog.h"
#include "match/MatchSession.h"
#include "match/PlayerController.h"
#include "net/game/SnapshotManager.h"
#include "protocol/GameMessageSink.h"
#include "protocol/PacketHelper.h"
#include "schema/game_generated.h"

namespace {

using namespace vexor;
using protocol::GameUDPEndpoints;
using Bytes = std::vector<std::uint8_t>;
namespace Names = core::EventNames;

// Both the number of avatars made and the room's player limit, so each player number from 1 to 8
// has a slot.
constexpr int kSlots = 8;
constexpr const char* kBodyPath = "Test/DeadBody";

// Stands for the local client: it answers fixed facts and writes down the calls that Count later
// looks for. The kicked popup leaves no entry and its callback is not run.
struct Session : match::MatchSession {
    std::vector<std::string> calls;
    // This number makes slot 1 the current player once player 1 joins.
    std::uint8_t LocalPlayerNumber() const override { return 1; }
    std::string LocalProfileName() const override { return "Me"; }
    std::string JoinedRoomID() const override { return "ROOM42"; }
    bool TransportExists() const override { return true; }
    void DisconnectTransport() override { calls.push_back("disconnect"); }
    void StartReplay(float, float) override { calls.push_back("replay"); }
    void CloseRouterSession() override { calls.push_back("close-router"); }
    // Opening and closing get different words, so a test can count the closings alone.
    void SetWaitPopupOpen(bool open) override { calls.push_back(open ? "wait" : "unwait"); }
    void ShowKickedPopup(std::string_view, std::string_view, std::function<void()>) override {}
};

// Keeps only the endpoints, in sending order. The tests check which message went out and when, not
// its contents.
struct Sink : protocol::GameMessageSink {
    std::vector<GameUDPEndpoints> sent;
    void Send(GameUDPEndpoints e, std::span<const std::uint8_t>, bool) override {
        sent.push_back(e);
    }
};

template <typename Build>
Bytes Finish(Build build) {
    flatbuffers::FlatBufferBuilder fbb(128);
    fbb.Finish(build(fbb));
    // Copies the finished message out, as the builder frees its buffer on return.
    return Bytes(fbb.GetBufferPointer(), fbb.GetBufferPointer() + fbb.GetSize());
}

// The match lines, as the match log writes them.
class LogCapture {
  public:
    LogCapture() {
        // The sink holds a pointer to this object, so the object must not be copied or moved, and
        // the destructor has to remove the sink.
        Log::SetSink([this](LogLevel, std::string_view tag, std::string_view line) {
            // Lines with other tags are dropped, so a match text in some other log cannot satisfy
            // a test.
            if (tag == "match")
                lines.emplace_back(line);
        });
    }
    ~LogCapture() { Log::SetSink({}); }
    // Looks for the text inside a single line; a text spread over two lines is not found.
    bool Has(std::string_view text) const {
        for (const auto& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> lines;
};

// A world with avatar slots 1..kSlots made from the avatar prefab, a match
// log for its screens and a room of up to kSlots players; the local player
// is number 1.
class WorldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Settings::SetCurrent(std::make_unique<engine::Settings>());
        core::EventManager::Make();
        // With the update manager present, running the application also runs the world's fixed
        // step, so these tests do not call it themselves.
        core::UpdateManager::Make();
        protocol::PacketHelper::SetSink(&sink);
        auto owned = std::make_unique<Session>();
        // The plain pointer is taken before ownership moves away, so tests can still read the
        // recorded calls.
        session = owned.get();
        match::MatchSession::SetCurrent(std::move(owned));
        gm = match::GameplayManager::Make();
        gm->GameSettings.MaxPlayers = kSlots;
        gm->GameSettings.CrewVisionRadius = 6;
        gm->GameSettings.VexorVisionRadius = 10;

        auto& resources = app.GetResources();
        const auto root = content::FindDataRoot();
        ASSERT_TRUE(root);
        // A failed load stops here, before any avatar is made, and the test body is skipped.
        auto clips = match::AvatarPrefab::LoadClips(*root);
        ASSERT_TRUE(clips.ok()) << clips.error();
        match::AvatarPrefab::Register(app.App(), {{0.7f, 0.35f}, {0, -0.35f}, 0.5f},
                                      std::move(clips.value()));
        resources.Register(kBodyPath, [](engine::Node& body) { body.CreateChild("Sprite"); });

        engine::Node* node = app.GetEngine().CreateNode("World");
        engine::Node* screens = node->CreateChild("Screens");
        screens->AddComponent<match::MatchLog>();
        // Must come before the next statement, which uses the LogStartEndScreen on this node
        // without a null check.
        match::MatchLog::AddStandIns(*screens, *node, {});
        // Counts finished end sequences, which is how the tests tell a sequence that ran once from
        // one that ran twice or is still held.
        screens->GetComponent<match::LogStartEndScreen>()->onFinished =
            [this](const core::EventGameEndData&) { ++endScreens; };
        for (int n = 1; n <= kSlots; ++n) {
            engine::Node* avatar = resources.Instantiate(match::AvatarPrefab::kPath, node).value();
            avatar->SetName("Player" + std::to_string(n));
            // Slot n spawns at x = n, so Player2 starts at (2, 0) and every avatar has a place of
            // its own.
            avatar->GetComponent<match::PlayerController>()->SetSpawnPosition(
                {static_cast<float>(n), 0});
            // An avatar stays hidden until a player joins its slot.
            avatar->SetActive(false);
        }
        match::World::SceneReferences refs;
        refs.deadBodyTemplate = kBodyPath;
        world = node->AddComponent<match::World>(refs);
        // The first frame runs here, so a test begins with the join request already sent.
        app.Step();
    }
    void TearDown() override {
        // The world goes first, while the session and the sink it may call are still set.
        app.GetEngine().DestroyAllNodes();
        protocol::PacketHelper::SetSink(nullptr);
        match::MatchSession::SetCurrent(nullptr);
    }

    // The name is "P" and the number, which the tests look for in the notices.
    void Join(std::initializer_list<int> numbers) {
        for (int n : numbers)
            gm->AddPlayer(static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n), 0, 0, false,
                          "P" + std::to_string(n));
    }
    void Leave(int number, bool kicked = false) {
        // The table and the endpoint must match, so the same flag picks both here and in the
        // OnMessage call.
        const Bytes message =
            kicked ? Finish([&](auto& fbb) { return UDPPackets::CreateKickUser(fbb, number); })
                   : Finish([&](auto& fbb) {
                         return UDPPackets::CreatePlayerDisconnect(fbb, number, 0, false);
                     });
        gm->OnMessage(kicked ? GameUDPEndpoints::KickUser : GameUDPEndpoints::PlayerDisconnect,
                      message, 0);
    }
    // Delivers the server's confirmation of a kill. The position is where the body is expected,
    // not where the victim's avatar stands.
    void Kill(int killer, int victim, float x, float y) {
        const Bytes message = Finish(
            [&](auto& fbb) { return UDPPackets::CreateKillPlayerAck(fbb, killer, victim, x, y); });
        gm->OnMessage(GameUDPEndpoints::KillPlayerAck, message, 0);
    }
    void End() {
        // Player 2 is the only Vexor named in the result.
        std::vector<std::uint8_t> vexors{2};
        const Bytes message =
            Finish([&](auto& fbb) { return UDPPackets::CreateGameEndDirect(fbb, 2, &vexors, 3); });
        gm->OnMessage(GameUDPEndpoints::GameEnd, message, 0);
    }
    // Copies the table in its own order and does not sort it, because the departure test checks
    // that order.
    std::vector<int> Others() const {
        const auto used = world->OtherPlayers();
        return {used.begin(), used.end()};
    }
    // The slot must be from 1 to kSlots, since the pointer is used unchecked.
    match::PlayerController& Avatar(int n) { return *world->GetPlayerController(n); }
    // Counts whole entries that are equal to the text, so "wait" does not count "unwait".
    int Count(std::string_view call) const {
        return static_cast<int>(std::count(session->calls.begin(), session->calls.end(), call));
    }

    // Declared before the application, which destroys the world first.
    Session* session = nullptr;
    Sink sink;
    LogCapture capture;
    engine::TestApplication app;
    match::World* world = nullptr;
    match::GameplayManager* gm = nullptr;
    int endScreens = 0;
};

TEST_F(WorldTest, TheFirstJoinInitialisesOnceAndLaterJoinsOnlyAddAvatars) {
    // Nobody has joined yet: the join request comes from the first frame in SetUp, and it is the
    // only message sent.
    EXPECT_EQ(sink.sent, (std::vector<GameUDPEndpoints>{GameUDPEndpoints::JoinMatch}));
    EXPECT_EQ(world->GetPlayerControllers().size(), static_cast<std::size_t>(kSlots));
    EXPECT_EQ(Avatar(3).Number, 3) << "slot n is child n";
    Join({1});
    ASSERT_EQ(world->CurrentPlayer(), &Avatar(1));
    EXPECT_TRUE(Avatar(1).GetNode().ActiveSelf());
    Join({2, 3});
    EXPECT_EQ(world->NumPlayers(), 3);
    // Three players have joined by now, yet the one-time work ran once, for the first of them.
    EXPECT_EQ(Count("close-router"), 1);
    EXPECT_EQ(Count("unwait"), 1);
    EXPECT_TRUE(Avatar(3).Activated);
    EXPECT_FALSE(Avatar(4).GetNode().ActiveSelf()) << "empty slots stay hidden";
    EXPECT_EQ(Avatar(2).GetName(), "P2");
}

TEST_F(WorldTest, DeparturesRefillTheTableOfOtherPlayersWithoutGaps) {
    Join({1, 3, 5, 7});
    EXPECT_EQ(Others(), (std::vector<int>{3, 5, 7}));
    Leave(3);
    // The last entry fills the gap: removing 3 from {3, 5, 7} moves 7 to its place and gives {7,
    // 5}.
    EXPECT_EQ(Others(), (std::vector<int>{7, 5}));
    EXPECT_FALSE(Avatar(3).GetNode().ActiveSelf());
    EXPECT_FALSE(Avatar(3).Activated);
    Join({4});
    // A newcomer goes to the end, whatever its number.
    EXPECT_EQ(Others(), (std::vector<int>{7, 5, 4}));
    Leave(9);  // no such player: nothing changes
    // Four had joined, one left and one came. The local player counts here but is not in the table
    // of others.
    EXPECT_EQ(world->NumPlayers(), 4);
}

TEST_F(WorldTest, AvatarsWearThePetsOfTheMatchAndItsChanges) {
    // The fourth argument is the pet: 0 means none, so player 1 starts without one and player 2
    // brings pet 3.
    gm->AddPlayer(1, 1, 0, 0, false, "P1");
    gm->AddPlayer(2, 2, 0, 3, false, "P2");
    EXPECT_EQ(Avatar(1).GetPet(), nullptr);
    ASSERT_NE(Avatar(2).GetPet(), nullptr) << "a player joins with its pet";
    const auto customize = [&](int number, int hat, int pet) {
        const Bytes message = Finish([&](auto& fbb) {
            // The message takes the pet before the hat, the reverse of the lambda's parameters:
            // customize(1, 2, 5) means hat 2 and pet 5.
            return UDPPackets::CreatePlayerHatPetCustomizeResponse(fbb, number, pet, hat);
        });
        gm->OnMessage(GameUDPEndpoints::PlayerHatPetCustomize, message, 0);
    };
    customize(1, 2, 5);
    EXPECT_NE(Avatar(1).GetPet(), nullptr);
    EXPECT_EQ(Avatar(1).HatNumber, 2);
    customize(2, 0, 0);
    EXPECT_EQ(Avatar(2).GetPet(), nullptr) << "pet 0 takes it away";
    Leave(1);
    EXPECT_EQ(Avatar(1).GetPet(), nullptr) << "a pet leaves with its player";
}

TEST_F(WorldTest, ANoticeNamesWhoLeftAndHow) {
    Join({1, 2, 3});
    Leave(2);
    Leave(3, true);
    // The notice needs the number and the name of a player who is already leaving, so both must be
    // read before the slot is emptied.
    EXPECT_TRUE(capture.Has("2. P2 has left the game"));
    EXPECT_TRUE(capture.Has("3. P3 was kicked out"));
}

TEST_F(WorldTest, AKillLeavesANamedBodyAndHidesTheVictimFromTheLiving) {
    Join({1, 2, 3, 4});
    Kill(2, 3, 4.5f, -1.25f);
    // The body is a root node of its own, named after the victim, so hiding the victim's avatar
    // does not hide it.
    engine::Node* body = app.GetEngine().FindRoot("DeadBody3");
    ASSERT_NE(body, nullptr);
    // Exact comparison is fine here, because 4.5 and -1.25 have exact float values.
    EXPECT_EQ(body->WorldPosition().x, 4.5f);
    EXPECT_EQ(body->WorldPosition().y, -1.25f);
    EXPECT_EQ(body->LocalScale().x, 0.5f);
    EXPECT_FALSE(Avatar(3).IsAlive());
    EXPECT_FALSE(Avatar(3).GetNode().ActiveSelf()) << "the living do not see ghosts";

    // Once the local player is dead, the next ghost stays in view.
    Kill(2, 1, 1, 0);
    EXPECT_TRUE(Avatar(3).GetNode().ActiveSelf()) << "a ghost sees the earlier ghosts";
    Kill(2, 4, 2, 0);
    EXPECT_TRUE(Avatar(4).GetNode().ActiveSelf());
    EXPECT_TRUE(Avatar(4).Activated);
}

TEST_F(WorldTest, AReportRemovesEveryBodyAtOnce) {
    Join({1, 2, 3, 4});
    Kill(2, 3, 0, 0);
    Kill(2, 4, 1, 0);
    // Only body 3 is reported, but body 4 must go too.
    world->ReportDeadBody(3);
    // The bodies are looked up after a frame, which gives the engine time to carry out the
    // removal.
    app.Step();
    EXPECT_EQ(app.GetEngine().FindRoot("DeadBody3"), nullptr);
    EXPECT_EQ(app.GetEngine().FindRoot("DeadBody4"), nullptr);
    EXPECT_EQ(sink.sent.back(), GameUDPEndpoints::ReportBody) << "the report goes out after";
}

TEST_F(WorldTest, AGameEndDuringAKillAnimationWaitsForTheBanner) {
    Join({1, 2});
    Kill(2, 1, 0, 0);  // the local player: the kill banner plays
    EXPECT_TRUE(world->WaitingForKillAnimation());
    End();
    EXPECT_EQ(Count("disconnect"), 1) << "the transport ends at once";
    // Half the banner's time is too short, so the end screen must still be held. The full length
    // added below makes one and a half, well past the end.
    app.Run(match::MatchLog::kBannerSeconds / 2);
    EXPECT_EQ(endScreens, 0);
    app.Run(match::MatchLog::kBannerSeconds);
    EXPECT_EQ(endScreens, 1);
    EXPECT_TRUE(capture.Has("the Vexors win"));
}

TEST_F(WorldTest, AGameEndAnnouncedTwiceRunsItsSequenceOnce) {
    Join({1, 2});
    const Bytes report =
        Finish([](auto& fbb) { return UDPPackets::CreateReportBodyInfo(fbb, 2, 1, 30); });
    gm->OnMessage(GameUDPEndpoints::ReportBody, report, 0);
    // The report opens the meeting screen, which locks the local player's input and has to hold
    // back the end that follows.
    EXPECT_TRUE(world->UIBusy());
    EXPECT_FALSE(world->LocalPlayerInputEnabled());
    End();
    app.Step();
    EXPECT_EQ(endScreens, 0) << "held while the meeting screen is up";
    // The meeting screen's own timer and its closing both announce the end.
    core::EventManager::i()->Dispatch(Names::GameEnded, gm->GameEndData);
    // Closing the chat frees the screen and announces the end a second time. The end screen and
    // the disconnect must still each happen once.
    core::EventManager::i()->Dispatch(Names::ChatUIHidden);
    app.Step();
    EXPECT_FALSE(world->UIBusy());
    EXPECT_EQ(endScreens, 1);
    EXPECT_EQ(Count("disconnect"), 1);
}

TEST_F(WorldTest, TheWorldOwnsTheSnapshotStoreAndItsStatesMoveRemoteAvatars) {
    ASSERT_NE(net::game::SnapshotManager::i(), nullptr);
    Join({1, 2});
    std::vector<flatbuffers::Offset<UDPPackets::PlayerState>> states;
    flatbuffers::FlatBufferBuilder fbb(128);
    states.push_back(UDPPackets::CreatePlayerState(fbb, 2, 6.5, -3, 0));
    // Player numbers start at 1 and there are eight slots, so the entries for 0 and 40 must be
    // skipped without harming the valid one for player 2.
    states.push_back(UDPPackets::CreatePlayerState(fbb, 0, 9, 9, 0));
    states.push_back(UDPPackets::CreatePlayerState(fbb, 40, 9, 9, 0));  // no such slot
    fbb.Finish(UDPPackets::CreateWorldState(fbb, fbb.CreateVector(states)));
    const Bytes state(fbb.GetBufferPointer(), fbb.GetBufferPointer() + fbb.GetSize());
    gm->OnMessage(GameUDPEndpoints::WorldState, state, 1);
    EXPECT_EQ(net::game::SnapshotManager::i()->PacketsReceived(), 1u);
    // The avatar does not jump. It starts to move from its spawn at (2, 0), and 0.2 seconds are
    // enough to reach (6.5, -3).
    EXPECT_TRUE(Avatar(2).IsLerping());
    app.Run(0.2);
    EXPECT_FLOAT_EQ(Avatar(2).GetNode().WorldPosition().x, 6.5f);
    EXPECT_FLOAT_EQ(Avatar(2).GetNode().WorldPosition().y, -3.0f);
    EXPECT_GT(world->SendSequence(), 0) << "the fixed step runs";

    // These bytes are no valid message, so the store must count one bad state and not apply it.
    const Bytes garbage(24, 0xEE);
    gm->OnMessage(GameUDPEndpoints::WorldState, garbage, 2);
    EXPECT_EQ(net::game::SnapshotManager::i()->BadStates(), 1u) << "verified once, there";

    // The fixture's world pointer is dead after this and the next step, so the rest of the test
    // and TearDown must not use it.
    world->GetNode().Destroy();
    app.Step();
    EXPECT_EQ(net::game::SnapshotManager::i(), nullptr) << "it goes with the world";
}

TEST_F(WorldTest, TheStartScreenHoldsInputAndGhostsSeeFarther) {
    Join({1, 2});
    std::vector<std::uint8_t> vexors{2};
    // Player 2 is the only Vexor named; the other fields are left empty.
    const Bytes start = Finish([&](auto& fbb) {
        return UDPPackets::CreateGameStartDirect(fbb, &vexors, nullptr, 0, nullptr);
    });
    gm->OnMessage(GameUDPEndpoints::GameStart, start, 0);
    EXPECT_FALSE(world->LocalPlayerInputEnabled());
    EXPECT_TRUE(Avatar(2).IsVexor());
    // Half a second beyond the screen's own time, so the check does not fall on the very frame it
    // closes.
    app.Run(match::MatchLog::kStartScreenSeconds + 0.5);
    EXPECT_TRUE(world->LocalPlayerInputEnabled()) << "the start screen closed";
}

TEST_F(WorldTest, TheWorldReleasesTheNamedSoundSourcesWhenItGoes) {
    // The backend is made current before the manager is created and asked to play, and it knows
    // the clip by name.
    auto backend = std::make_unique<engine::AudioNullBackend>();
    backend->AddClip("Loop", 5);
    engine::AudioBackend::SetCurrent(std::move(backend));
    auto* sounds = audio::SoundManager::Make();
    // The source carries the name of the avatar in slot 2, which is how the world can find it when
    // it goes.
    sounds->PlayFromUniqueSource("Player2", "Loop", true, 1, audio::SoundType::SFX);
    ASSERT_TRUE(sounds->IsPlayingUniqueSource("Player2"));
    world->GetNode().Destroy();
    app.Step();
    EXPECT_FALSE(sounds->IsPlayingUniqueSource("Player2"));
    // The backend is global and is not cleared in TearDown, so the test that set it removes it.
    engine::AudioBackend::SetCurrent(nullptr);
}

}  // namespace
