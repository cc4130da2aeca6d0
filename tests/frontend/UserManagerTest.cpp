// The account component against a router on loopback: what it asks, what it
// does with the answers.

#include "frontend/UserManager.h"

#include <gtest/gtest.h>

#include "core/EventManager.h"
#include "core/EventNames.h"
#include "engine/platform/Platform.h"
#include "hud/GenericPopup.h"
#include "hud/PopupManager.h"
#include "hud/PopupPrefabs.h"
#include "net/game/UDPManager.h"
#include "net/router/PlatformManager.h"
#include "net/router/RouterFixture.h"
#include "netcode/Address.h"
#include "netcode/ConnectToken.h"
#include "schema/VtableProbe.h"

namespace vexor::frontend {
namespace {

using net::router::NetworkManager;
using net::router::testing::Bytes;
using net::router::testing::Finished;
using net::router::testing::Frame;
using net::router::testing::Str;
using Popup = hud::PopupManager::Popup;
using Builder = flatbuffers::FlatBufferBuilder;

// What the menus hear on the bus.
struct MenuEvents {
    int gameLoaded = 0;
    int findRoomFailed = 0;
    // Keeps the room ids and not just a count, so a test can check which room was announced.
    std::vector<std::string> startGameLoad;
    void OnGameLoaded() { ++gameLoaded; }
    void OnFindRoomFailed() { ++findRoomFailed; }
    void OnStartGameLoad(const core::EventDataPtr& data) {
        startGameLoad.push_back(core::EventCast<core::EventDataString>(data)->value);
    }
};

// Builds a profile answer in which the rate-us setting and the update notice are optional. Leaving
// rateUs empty omits the whole settings table, which is not the same as sending false.
Bytes Profile(const char* id, const char* name, std::optional<bool> rateUs = std::nullopt,
              const char* updateMessage = nullptr) {
    return Finished(256, [&](Builder& b) {
        const auto idOffset = b.CreateString(id);
        const auto nameOffset = b.CreateString(name);
        const auto code = b.CreateString("G-1");
        // Strings and the nested table must be finished before the answer's builder starts. A zero
        // offset means absent, and the matching checks further down keep such a field out of the
        // table.
        const auto message = updateMessage ? b.CreateString(updateMessage) : 0;
        const auto settings = rateUs ? Packets::CreateClientSettingsTable(b, *rateUs) : 0;
        Packets::UserGetResponseBuilder answer(b);
        answer.add_ID(idOffset);
        answer.add_Name(nameOffset);
        answer.add_GameCode(code);
        answer.add_HasUpdate(updateMessage != nullptr);
        if (updateMessage)
            answer.add_UpdateMsg(message);
        if (rateUs)
            answer.add_ClientSettings(settings);
        return answer.Finish();
    });
}

// The component sits between two observed ends. The router records its requests and sends scripted
// answers, while events and the popup manager show what the menus would notice. Frames move only
// while the fixture pumps, so each test sends, waits for a condition and then checks.
class UserManagerTest : public net::router::testing::RouterSessionTest {
  protected:
    UserManagerTest() {
        hud::RegisterPopupPrefabs(app.GetResources());
        hud::CreatePopupLayer(app.GetEngine());
        popups = hud::PopupManager::Make();
        user = UserManager::Make();
        auto* bus = core::EventManager::i();
        // Listening starts before any connection is made, so the first profile announcement is
        // already counted.
        bus->Listen<&MenuEvents::OnGameLoaded>(core::EventNames::GameLoaded, &events);
        bus->Listen<&MenuEvents::OnFindRoomFailed>(core::EventNames::FindRoomFailed, &events);
        bus->Listen<&MenuEvents::OnStartGameLoad>(core::EventNames::StartGameLoad, &events);
    }

    // Connects, waits for the profile request and answers it.
    void LoadProfile(const Bytes& answer) {
        // Nothing here asks for the profile; the acknowledged session makes the component request
        // it by itself.
        ASSERT_TRUE(ConnectAndAck());
        ASSERT_TRUE(PumpUntil([&] { return router.Count("UG") == 1; }));
        router.Send(router.Latest(), "u", "UG", answer);
        ASSERT_TRUE(PumpUntil([&] { return user->IsUserGetDone(); }));
    }

    // Lets everything sent so far arrive: the router answers a heartbeat last.
    void Settle() {
        // Sent after everything else, the heartbeat is also handled after everything else, so its
        // reply proves that the router's earlier answers have been processed and the client's
        // earlier requests have arrived.
        const auto answers = router.Count("HBA");
        router.Send(router.Latest(), "r", "HB");
        ASSERT_TRUE(PumpUntil([&] { return router.Count("HBA") == answers + 1; }));
    }

    // Does not look whether the popup is open, so callers check IsOpen first.
    hud::GenericPopup* Generic() {
        return dynamic_cast<hud::GenericPopup*>(popups->GetPopup(Popup::Generic));
    }

    MenuEvents events;
    hud::PopupManager* popups = nullptr;
    UserManager* user = nullptr;
};

TEST_F(UserManagerTest, FirstRunAsksForTheProfileAndStoresTheIdItIsGiven) {
    // The stored name has to be there before the connection, because the profile request carries
    // it.
    engine::Settings::Current().SetString(UserManager::kDisplayNameKey, "Nova");
    LoadProfile(Profile("u-7", "Nova"));

    const Frame& request = *router.Received("UG")[0];
    EXPECT_EQ(request.service, "u");
    const auto* asked = request.As<Packets::UserGet>();
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(Str(asked->Name()), "Nova");
    EXPECT_EQ(asked->OS(), 5);
    EXPECT_EQ(Str(asked->BuildVersion()), engine::Platform::Version());
    EXPECT_EQ(Str(asked->DeviceID()), net::router::PlatformManager::i()->GetDeviceID());
    // The vtable offset of slot n is 4 + 2n, so 4, 6, 8 and 10 are the first four fields. A fifth
    // field in the request would add 12 and fail here.
    EXPECT_EQ(vexor::testing::ProbeRoot(request.payload).PresentVtableOffsets(),
              (std::vector<int>{4, 6, 8, 10}))
        << "nothing beyond name, platform, version and device";

    EXPECT_EQ(user->CurrentUser.ID, "u-7");
    EXPECT_EQ(user->CurrentUser.Name, "Nova");
    EXPECT_EQ(user->CurrentUser.GameCode, "G-1");
    // The id is written to the settings as well as to the user, so that later joins can name it.
    EXPECT_EQ(engine::Settings::Current().GetString("user_id"), "u-7");
    EXPECT_EQ(events.gameLoaded, 1);
    EXPECT_FALSE(popups->IsOpen(Popup::Generic));
}

TEST_F(UserManagerTest, ServerDataInTheUnusedSlotsDoesNotHoldTheProfileBack) {
    // A server's own schema may keep anything in slots 2 and 4..7: here a
    // number, a string and a flag.
    const Bytes answer = Finished(256, [](Builder& b) {
        const auto id = b.CreateString("u-7");
        const auto name = b.CreateString("Nova");
        const auto serverText = b.CreateString("eu-west");
        Packets::UserGetResponseBuilder profile(b);
        profile.add_ID(id);
        profile.add_Name(name);
        // Offsets follow from the slots: slot 2 is at 4 + 2*2 = 8, slot 4 at 12 and slot 7 at 18.
        // The numbers differ from the default 0 because FlatBuffers leaves out a value equal to
        // its default, and the slot would then stay empty.
        b.AddElement<std::uint64_t>(8, 0x0123456789ABCDEFull, 0);
        b.AddOffset(12, serverText);
        b.AddElement<std::uint8_t>(18, 1, 0);
        return profile.Finish();
    });
    // LoadProfile returns without a failure only if the answer passes verification, so a client
    // that gave these slots types of its own would fail here.
    LoadProfile(answer);
    EXPECT_EQ(user->CurrentUser.ID, "u-7");
    EXPECT_EQ(user->CurrentUser.Name, "Nova");
    EXPECT_EQ(events.gameLoaded, 1);
}

TEST_F(UserManagerTest, LaterAcknowledgementsOnlyAnnounceTheKnownProfile) {
    LoadProfile(Profile("u-7", "Nova"));
    // The router goes away cleanly; the heartbeat watch notices and reconnects.
    router.Close(router.Latest());
    // Twenty seconds are long enough for the unanswered heartbeats to be noticed and the
    // connection to be given up.
    Advance(20);
    // Both conditions are needed: a second connection alone does not show that the known profile
    // was announced again.
    ASSERT_TRUE(PumpUntil([&] { return router.connected.size() == 2 && events.gameLoaded == 2; }));
    Settle();
    // Still the one request from LoadProfile; the second acknowledgement raised the event without
    // asking.
    EXPECT_EQ(router.Count("UG"), 1u);
    // Only the newest connection's join is read, since the first one was sent before the profile
    // answer brought the id.
    const auto* join = router.Received("JO", router.Latest())[0]->As<Packets::RouterJoin>();
    ASSERT_NE(join, nullptr);
    EXPECT_EQ(Str(join->UserID()), "u-7") << "the next join names the stored id";
}

TEST_F(UserManagerTest, ProfileDecidesTheTimedRateUsPopupAndTheUpdateNotice) {
    struct Case {
        std::optional<bool> rateUs;
        const char* updateMessage;
        // The expected setting. An answer without the settings table counts as enabled, so the
        // first case expects true.
        bool timedRateUs;
    } cases[] = {
        {std::nullopt, nullptr, true},
        {false, nullptr, false},
        {true, "Version 2 is out", true},
    };
    for (const auto& c : cases) {
        // Starts from the opposite of what is expected, so the check passes only if the answer
        // really wrote the value. In the first case the flag begins as false and must become true.
        user->CurrentUser.ClientSettings.TimedRateUsPopupEnabled = !c.timedRateUs;
        if (NetworkManager::i())
            NetworkManager::i()->Reload();
        // A new profile answer replaces the user, whatever came before.
        router.frames.clear();
        ASSERT_TRUE(ConnectAndAck());
        // Sent without waiting for a request, because a client that already knows its profile does
        // not ask again.
        router.Send(router.Latest(), "u", "UG", Profile("u-1", "Ace", c.rateUs, c.updateMessage));
        Settle();
        EXPECT_EQ(user->CurrentUser.ClientSettings.TimedRateUsPopupEnabled, c.timedRateUs);
        // Only the last case carries a notice, so no popup from an earlier case can be mistaken
        // for it.
        EXPECT_EQ(popups->IsOpen(Popup::Generic), c.updateMessage != nullptr);
        if (c.updateMessage) {
            const auto* data = Generic()->CurrentData();
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(data->Type, hud::GenericPopupType::NewUpdate);
            // The notice brings its message but no header of its own.
            EXPECT_FALSE(data->HeaderString.has_value());
            EXPECT_EQ(data->MessageString, c.updateMessage);
        }
    }
}

TEST_F(UserManagerTest, RequestsCarryWhatTheMenuAskedFor) {
    LoadProfile(Profile("u-7", "Nova"));
    user->UpdateUserName("Orion");
    EXPECT_EQ(user->CurrentUser.Name, "Orion") << "shown before the server has it";
    user->StartNewGame(2, true, core::Game::Constants::ChatLanguage::Spanish);
    user->FindRoom("QWERTY");
    // One wait covers all the requests above, as they share the connection with the heartbeat
    // reply.
    Settle();

    const auto* rename = router.Received("UP")[0]->As<Packets::UpdateProfile>();
    ASSERT_NE(rename, nullptr);
    EXPECT_EQ(Str(rename->Name()), "Orion");
    const Frame& newGame = *router.Received("NG")[0];
    EXPECT_EQ(newGame.service, "mm");
    const auto* game = newGame.As<Packets::NewGame>();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->VexorCount(), 2);
    EXPECT_TRUE(game->Private());
    EXPECT_EQ(game->Language(), 4);
    const auto* find = router.Received("FR")[0]->As<Packets::FindRoom>();
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(Str(find->RoomID()), "QWERTY");
}

TEST_F(UserManagerTest, AssignedRoomStartsTheGameTransportWithItsToken) {
    netcode::ConnectTokenParams params;
    params.protocolId = 0x56584f52ull;
    // Creation time and lifetime are fixed, so the token is valid until 1'700'000'060. The answers
    // below give 1'700'000'005, five seconds into that span.
    params.createTimestamp = 1'700'000'000;
    params.expireSeconds = 60;
    params.clientId = 9;
    // No server has to listen at this address: the expected state is that the client is still
    // sending its request.
    params.serverAddresses.Add(*netcode::Address::Parse("127.0.0.1:40999"));
    const auto token = netcode::GenerateConnectToken(params, netcode::Key::Random()).value();
    Bytes damaged(token.begin(), token.end());
    // Flipping all bits of the byte makes sure that it differs from the original, whatever that
    // was.
    damaged[0] ^= 0xff;  // the version string

    struct Case {
        Bytes token;
        netcode::ClientState state;
    } cases[] = {
        {Bytes(token.begin(), token.end()), netcode::ClientState::SendingConnectionRequest},
        {damaged, netcode::ClientState::InvalidConnectToken},
    };
    LoadProfile(Profile("u-7", "Nova"));
    for (const auto& c : cases) {
        const Bytes answer = Finished(1200, [&](Builder& b) {
            // The vector and the string are both arguments, so they are complete before the call
            // opens its table, in whichever order they are built.
            return Packets::CreateNewGameResponse(b, b.CreateVector(c.token), 1'700'000'005,
                                                  b.CreateString("KXQ7PA"));
        });
        router.Send(router.Latest(), "mm", "NG", answer);
        const auto heard = events.startGameLoad.size();
        // The event comes in both cases, even with the damaged token. Only the state of the
        // transport tells the two apart.
        ASSERT_TRUE(PumpUntil([&] { return events.startGameLoad.size() == heard + 1; }));
        EXPECT_EQ(events.startGameLoad.back(), "KXQ7PA");
        EXPECT_EQ(user->JoinedRoomID, "KXQ7PA");
        auto* transport = net::game::UDPManager::i();
        ASSERT_NE(transport, nullptr);
        EXPECT_EQ(transport->ClientState(), c.state);
        // Ends this attempt so that the next case's state comes from its own token.
        transport->DisconnectFromServer();
    }
}

TEST_F(UserManagerTest, RefusedRoomShowsItsReasonAndTheConfirmTellsTheMenu) {
    // Codes 2 to 4 have their own texts, and 5 and 6 share the general one. For 1 and 0 the popup
    // still opens, but without header or message, which the empty optionals stand for.
    struct Case {
        std::int32_t code;
        std::optional<std::string> header;
        std::optional<std::string> message;
    } cases[] = {
        {2, "error", "Could not find room, Please check the invite code once!"},
        {3, "sorry", "The room you are trying to join is already full."},
        {4, "sorry", "The room you are trying to join has already started."},
        {5, "oops!", "We are unable to serve your request!"},
        {6, "oops!", "We are unable to serve your request!"},
        {1, std::nullopt, std::nullopt},
        {0, std::nullopt, std::nullopt},
    };
    ASSERT_TRUE(ConnectAndAck());
    for (const auto& c : cases) {
        // The menu would have this popup up during a lookup. It is opened by hand here so that the
        // refusal has something to close.
        popups->Open(Popup::Wait);
        router.Send(router.Latest(), "mm", "FR", Finished(64, [&](Builder& b) {
                        return Packets::CreateFindRoomAck(b, c.code);
                    }));
        ASSERT_TRUE(PumpUntil([&] { return popups->IsOpen(Popup::Generic); })) << c.code;
        EXPECT_FALSE(popups->IsOpen(Popup::Wait));
        hud::GenericPopup* generic = Generic();
        const auto* data = generic->CurrentData();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->Type, hud::GenericPopupType::Error);
        EXPECT_EQ(data->HeaderString, c.header) << c.code;
        EXPECT_EQ(data->MessageString, c.message) << c.code;

        const int failedBefore = events.findRoomFailed;
        // The refusal must supply a confirm handler, as the menu hears of the failure only through
        // it.
        ASSERT_TRUE(data->OnClickYes);
        // Calling the handler directly with its popup does what the yes button would: it closes
        // the popup and raises FindRoomFailed once.
        data->OnClickYes(*generic);
        EXPECT_FALSE(popups->IsOpen(Popup::Generic));
        EXPECT_EQ(events.findRoomFailed, failedBefore + 1);
    }
}

TEST_F(UserManagerTest, AnswersThatDoNotVerifyChangeNothing) {
    ASSERT_TRUE(ConnectAndAck());
    // The profile request must be open, so that the bad answer is turned down for its content and
    // not for coming unasked.
    ASSERT_TRUE(PumpUntil([&] { return router.Count("UG") == 1; }));
    const Bytes garbage = {0x10, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f, 9, 9, 9, 9};
    for (const char* endpoint : {"UG", "NG", "FR"})
        router.Send(router.Latest(), endpoint[0] == 'U' ? "u" : "mm", endpoint, garbage);
    // The heartbeat comes after the bad answers on the same connection, so its reply shows that
    // they were processed and that the session outlived them.
    Settle();
    EXPECT_FALSE(user->IsUserGetDone());
    EXPECT_EQ(events.gameLoaded, 0);
    EXPECT_TRUE(events.startGameLoad.empty());
    // A transport is made only for an assigned room, so its absence shows that the bad room answer
    // went no further.
    EXPECT_EQ(net::game::UDPManager::i(), nullptr);
    EXPECT_FALSE(popups->IsOpen(Popup::Generic));
    EXPECT_EQ(State(), NetworkManager::State::Acked);
}

}  // namespace
}  // namespace vexor::frontend
