/*
 * Feeds server messages to a real match client and records what comes out. A helper such as
 * Emergency or Chat builds a flatbuffer with Finish and hands it through Send to GameplayManager;
 * the results are read from the meeting screen, from Sent for outgoing packets and from Events for
 * bus events. SetUp installs process-wide objects that TearDown takes away again. A test calls
 * Players before any message, then moves time on with app.Run or the Run helpers, since animations
 * and timers advance only with that clock.
 */
#pragma once

// A meeting as the client lives it: the real match state machine and world,
// the meeting screen built under the world, the server's messages fed to
// GameplayManager::OnMessage, a stepped clock, and every sent message and
// meeting event written down.

#include <gtest/gtest.h>

#include <flatbuffers/flatbuffers.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/EventManager.h"
#include "core/EventNames.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Application.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "match/GameplayManager.h"
#include "match/MatchSession.h"
#include "match/World.h"
#include "meetings/BannerUI.h"
#include "meetings/ChatList.h"
#include "meetings/ChatSystemUI.h"
#include "meetings/EjectionUI.h"
#include "meetings/EmergencyMeetingUI.h"
#include "meetings/MeetingScreen.h"
#include "protocol/GameMessageSink.h"
#include "protocol/PacketHelper.h"
#include "schema/game_generated.h"

namespace vexor::meetings::test {

using protocol::GameUDPEndpoints;
using Bytes = std::vector<std::uint8_t>;

// Takes a callable that receives the builder and returns the root table's offset. Strings and
// vectors must be created before the table that holds them is begun; passing them as arguments of
// a Create call ensures that.
template <typename Build>
Bytes Finish(Build build) {
    // 256 is only the starting size; the builder grows when a message needs more.
    flatbuffers::FlatBufferBuilder fbb(256);
    fbb.Finish(build(fbb));
    // The buffer belongs to the builder and goes away with it, so the bytes are copied out.
    return Bytes(fbb.GetBufferPointer(), fbb.GetBufferPointer() + fbb.GetSize());
}

// Stands in for the signed-in player and the connection. The local number can be changed at any
// time, and the calls that would act on the transport or open popups do nothing.
struct Session final : match::MatchSession {
    std::uint8_t number = 1;
    std::uint8_t LocalPlayerNumber() const override { return number; }
    std::string LocalProfileName() const override { return "Me"; }
    std::string JoinedRoomID() const override { return "ROOM"; }
    bool TransportExists() const override { return true; }
    void DisconnectTransport() override {}
    void StartReplay(float, float) override {}
    void CloseRouterSession() override {}
    void SetWaitPopupOpen(bool) override {}
    void ShowKickedPopup(std::string_view, std::string_view, std::function<void()>) override {}
};

// What the client sent, as the server would read it.
struct Sent final : protocol::GameMessageSink {
    std::vector<std::pair<GameUDPEndpoints, Bytes>> messages;
    // The payload is a view of the caller's memory, so it is copied to stay readable after the
    // call. The last argument is not recorded.
    void Send(GameUDPEndpoints endpoint, std::span<const std::uint8_t> payload, bool) override {
        messages.emplace_back(endpoint, Bytes(payload.begin(), payload.end()));
    }
    // The kind is checked before decoding because a flatbuffer does not say which table it holds;
    // reading another message as a vote would give nonsense.
    std::vector<int> Votes() const {
        std::vector<int> votes;
        for (const auto& [kind, bytes] : messages)
            if (kind == GameUDPEndpoints::RegisterVote)
                votes.push_back(
                    flatbuffers::GetRoot<UDPPackets::RegisterVote>(bytes.data())->Vote());
        return votes;
    }
    // Keeps the order of sending, so back() is the latest line sent.
    std::vector<std::string> Chats() const {
        std::vector<std::string> lines;
        for (const auto& [kind, bytes] : messages)
            if (kind == GameUDPEndpoints::ChatMessage)
                lines.push_back(
                    flatbuffers::GetRoot<UDPPackets::ChatMessage>(bytes.data())->Message()->str());
        return lines;
    }
};

// The meeting's events in order, by name ("g-pe:3" names the ejected).
struct Events final : engine::Object {
    // Holds short labels written by the handlers below. The order of the entries is the order in
    // which the events were dispatched.
    std::vector<std::string> seen;
    void OnEjected(const core::EventDataPtr& d) {
        seen.push_back("g-pe:" +
                       std::to_string(core::EventCast<core::EventKillPlayerData>(d)->PlayerNumber));
    }
    void OnReset(const core::EventDataPtr&) { seen.push_back("g-pr"); }
    void OnClosed(const core::EventDataPtr&) { seen.push_back("ui-cuh"); }
    void OnEnded(const core::EventDataPtr&) { seen.push_back("g-eg"); }
    // Matches the whole entry: after an ejection of player 3, "g-pe:3" is found but "g-pe" is not.
    bool Saw(std::string_view name) const {
        return std::find(seen.begin(), seen.end(), name) != seen.end();
    }
};

// The flags come last and default to false, so a list needs to spell out only the dead and the
// vexor.
struct PlayerEntry {
    std::uint8_t number;
    std::uint8_t color;
    const char* name;
    bool dead = false;
    bool vexor = false;
};

// The pointers to bus, gm, session, world and ui are filled by SetUp and owned elsewhere; only
// app, sent and events belong to the fixture itself.
class MeetingTest : public ::testing::Test {
  protected:
    // Discussion and voting as the server times them in these tests.
    static constexpr int kDiscussion = 10;
    static constexpr int kVoting = 15;

    void SetUp() override {
        engine::Settings::SetCurrent(std::make_unique<engine::Settings>());
        bus = core::EventManager::Make();
        gm = match::GameplayManager::Make();
        auto owned = std::make_unique<Session>();
        // The raw pointer is taken before ownership moves to MatchSession, so that Players can
        // still change the local number.
        session = owned.get();
        match::MatchSession::SetCurrent(std::move(owned));
        protocol::PacketHelper::SetSink(&sent);
        engine::Node& node = *app.GetEngine().CreateNode("World");
        world = node.AddComponent<match::World>();
        // The screen is built under the world's node, so the node and its World component come
        // first.
        ui = &BuildMeetingScreen(node);
        bus->Listen<&Events::OnEjected>(core::EventNames::PlayerEjected, &events);
        bus->Listen<&Events::OnReset>(core::EventNames::WorldReset, &events);
        bus->Listen<&Events::OnClosed>(core::EventNames::ChatUIHidden, &events);
        bus->Listen<&Events::OnEnded>(core::EventNames::GameEnded, &events);
    }

    void TearDown() override {
        // The sink points at a member of this fixture, so it is unhooked before that member is
        // destroyed.
        protocol::PacketHelper::SetSink(nullptr);
        // The session was handed over in SetUp, so the session pointer must not be used from here
        // on.
        match::MatchSession::SetCurrent(nullptr);
        engine::Settings::SetCurrent(nullptr);
    }

    // The match is playing with these players; `me` is the local one.
    void Players(std::uint8_t me, const std::vector<PlayerEntry>& players) {
        // Entries are appended, so a second call in the same test would add to the list instead of
        // replacing it.
        session->number = me;
        for (const auto& p : players)
            gm->PlayersList.push_back({.Number = p.number,
                                       .ColorIndex = p.color,
                                       .Vexor = p.vexor,
                                       .IsCurrent = p.number == me,
                                       .Name = p.name,
                                       .Left = false,
                                       .Dead = p.dead,
                                       .HatNumber = 0,
                                       .PetNumber = 0});
        gm->SetState(match::GameplayManager::State::Playing);
        // Comes last, once the local number, the player list and the state are all in place for
        // the screen to start from.
        ui->Init();
    }

    // Enters where a received packet would and is handled within the call; only what is animated
    // or timed still needs app.Run.
    void Send(GameUDPEndpoints kind, const Bytes& payload) { gm->OnMessage(kind, payload, 0); }

    // The seconds travel in one byte, so values above 255 wrap: 300 would arrive as 44.
    void Emergency(std::uint8_t caller, int discussion = kDiscussion) {
        Send(GameUDPEndpoints::EmergencyMeeting, Finish([&](auto& fbb) {
                 return UDPPackets::CreateEmergencyMeetingInfo(
                     fbb, caller, static_cast<std::uint8_t>(discussion));
             }));
    }
    void Report(std::uint8_t dead, std::uint8_t reporter, int discussion = kDiscussion) {
        Send(GameUDPEndpoints::ReportBody, Finish([&](auto& fbb) {
                 return UDPPackets::CreateReportBodyInfo(fbb, dead, reporter,
                                                         static_cast<std::uint8_t>(discussion));
             }));
    }
    void StartVoting(int seconds = kVoting) {
        Send(GameUDPEndpoints::StartVoting, Finish([&](auto& fbb) {
                 return UDPPackets::CreateStartVoting(fbb, static_cast<std::uint8_t>(seconds));
             }));
    }
    // Uses the same endpoint as the client's own vote but a different table: the server answers
    // with RegisterVoteAck, while Sent::Votes decodes RegisterVote.
    void VoteAck(std::uint8_t voter, int secondsLeft) {
        Send(GameUDPEndpoints::RegisterVote, Finish([&](auto& fbb) {
                 return UDPPackets::CreateRegisterVoteAck(fbb, voter,
                                                          static_cast<std::uint8_t>(secondsLeft));
             }));
    }
    // Votes by voter number; index 0 carries none.
    void Result(const std::vector<std::int8_t>& votes, bool vexor) {
        Send(GameUDPEndpoints::VotingResult, Finish([&](auto& fbb) {
                 return UDPPackets::CreateVotingResult(fbb, fbb.CreateVector(votes), vexor);
             }));
    }
    // Passes the length along with the text, so a NUL inside a line reaches the client instead of
    // ending the string.
    void Chat(std::uint8_t sender, std::string_view text) {
        Send(GameUDPEndpoints::ChatMessage, Finish([&](auto& fbb) {
                 return UDPPackets::CreateChatMessage(
                     fbb, sender, fbb.CreateString(text.data(), text.size()), 7);
             }));
    }
    void Leave(std::uint8_t number) {
        Send(GameUDPEndpoints::PlayerDisconnect, Finish([&](auto& fbb) {
                 return UDPPackets::CreatePlayerDisconnect(fbb, number, 0, false);
             }));
    }
    // Tests vary only the winner and the reason; the vector is fixed at the single entry 2.
    void GameEnd(std::uint8_t winner, std::uint8_t reason) {
        Send(GameUDPEndpoints::GameEnd, Finish([&](auto& fbb) {
                 return UDPPackets::CreateGameEnd(fbb, winner, fbb.CreateVector(Bytes{2}), reason);
             }));
    }

    // From the meeting's start through the banner and the opening, until
    // the chat is open.
    void RunDiscussionOpening() { app.Run(BannerUI::kAnimationSeconds + 4.5); }
    // Long enough for any tally of these tests, the ejection screen and the
    // closing.
    void RunToClose() { app.Run(2 + 10 * 0.5 + 3 + EjectionUI::kAnimationSeconds + 2 + 0.5); }

    // Returns null for a number without a card. The pointer leads into the screen's own vector, so
    // fetch it again after anything that rebuilds the cards. The cast is needed because the screen
    // lends its views as const while the tests press them.
    ChatProfileView* Card(int number) {
        for (auto& view : const_cast<std::vector<ChatProfileView>&>(ui->ProfileViews()))
            if (view.PlayerNumber() == number)
                return &view;
        return nullptr;
    }
    // Asks about the whole chain of parents: a part that is switched on under a hidden parent
    // counts as not shown, and so does a missing part.
    bool Shown(ChatProfileView& card, std::string_view part) {
        engine::Node* node = card.Part(part);
        return node && node->ActiveInHierarchy();
    }
    // Without a part the card itself is pressed. False covers a missing node, a node without a
    // button and a click that the button refused, so a test can expect false for a control that
    // must not react.
    bool Press(ChatProfileView& card, std::string_view part = {}) {
        engine::Node* node = part.empty() ? card.Card() : card.Part(part);
        auto* button = node ? node->GetComponent<engine::Button>() : nullptr;
        return button && button->Click();
    }
    // Works like Press, with the skip button's node as the root for the named part.
    bool PressSkip(std::string_view part = {}) {
        engine::Node* skip = ui->GetParts().skipButton.Get();
        engine::Node* node = part.empty() ? skip : skip->Find(part);
        auto* button = node ? node->GetComponent<engine::Button>() : nullptr;
        return button && button->Click();
    }
    // The "<missing>" result keeps an absent label apart from one that is there but empty.
    std::string Text(engine::Node* root, std::string_view path) {
        engine::Node* node = root ? root->Find(path) : nullptr;
        auto* text = node ? node->GetComponent<engine::Text>() : nullptr;
        return text ? text->text : "<missing>";
    }
    // An entry without a second text gives just its first, with no bar: "3.Cat|it was Dee" for a
    // player's line, the bare text otherwise.
    std::vector<std::string> ChatLines() {
        std::vector<std::string> lines;
        for (const auto& e : ui->GetParts().chat->Elements())
            lines.push_back(e.text1 + (e.text2.empty() ? "" : "|" + e.text2));
        return lines;
    }

    // Declared first and therefore destroyed last, so the scene outlives the recorders below it.
    engine::TestApplication app;
    core::EventManager* bus = nullptr;
    match::GameplayManager* gm = nullptr;
    Session* session = nullptr;
    match::World* world = nullptr;
    ChatSystemUI* ui = nullptr;
    Sent sent;
    Events events;
};

}  // namespace vexor::meetings::test
