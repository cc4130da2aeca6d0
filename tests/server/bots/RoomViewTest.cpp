/*
 * Server messages are encoded to bytes exactly as for the wire, handed to a bot's RoomView, and
 * the resulting room state, events and statistics are checked. The small builders make messages,
 * Feed encodes them and passes them to the view at a time the test controls, and the view queues
 * events until they are cleared. A test therefore joins and starts the game first and drains the
 * queue before the message it is about, or old events would be counted with the new ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BotParts.h"
#include "server/bots/RoomView.h"
#include "server/game/MessageCodec.h"

namespace vexor::server::bots::testing {
namespace {

namespace out = game::out;
using Event = RoomEvent::Kind;

// The server's messages, field by field (several fields are left at their
// defaults).
out::JoinMatchAck Joined(uint8_t number, std::vector<uint8_t> players) {
    out::JoinMatchAck join;
    join.Success = true;
    join.PlayerIndex = number;
    join.RoomID = "ROOM01";
    join.Settings.MinPlayers = 4;
    join.Settings.KillDistance = 2;
    join.Settings.MovementSpeed = 3;
    for (uint8_t n : players) {
        join.Players.emplace_back();
        join.Players.back().Number = n;
    }
    join.IsHost = true;
    return join;
}
// Success keeps its default here, and the view then reports the text as the tail of its failure:
// "room-full" becomes "join refused: room-full".
out::JoinMatchAck Refused(std::string why) {
    out::JoinMatchAck join;
    join.Message = std::move(why);
    return join;
}
out::GameStart Started(std::vector<uint8_t> vexors, std::vector<int8_t> tasks) {
    out::GameStart start;
    start.Vexors = std::move(vexors);
    // This has to come before the move below, since it takes its length from tasks. Two tasks give
    // two zeros, one per row.
    start.SubTasksSet.assign(tasks.size(), 0);
    start.Tasks = std::move(tasks);
    return start;
}
out::KickUser Kicked(int number) {
    out::KickUser kick;
    kick.PlayerNumber = number;
    return kick;
}
// Each entry is a vote's target, not a tally: in {0, 0, 3, 3} two votes name player 3, and 3 is
// ejected.
out::VotingResult Result(std::vector<int8_t> votes) {
    out::VotingResult result;
    result.Votes = std::move(votes);
    return result;
}
out::WorldState World(std::vector<game::out::PlayerState> states) {
    out::WorldState world;
    world.PlayerStates = std::move(states);
    return world;
}

// A bot's view fed the bytes the game server writes.
struct Feed {
    void Server(const game::ServerMessage& m, bool reliable = true, uint16_t sequence = 0) {
        flatbuffers::FlatBufferBuilder b;
        // The encoder works in the local builder, so the bytes are copied into a Bytes of their
        // own before they are passed on. The kind comes from the message itself and cannot
        // disagree with the payload.
        const auto bytes = game::EncodeServerMessage(m, b);
        Raw(game::EndpointOf(m), Bytes(bytes.begin(), bytes.end()), reliable, sequence);
    }
    // Takes a payload as it is, under whatever kind is given, so a test can also feed bytes that
    // no encoder would write. Server() ends here too, and both stamp the message with the current
    // value of now.
    void Raw(Kind kind, const Bytes& payload, bool reliable = true, uint16_t sequence = 0) {
        view.Read({static_cast<uint8_t>(kind), sequence, payload, reliable}, now);
    }
    // Returns the kinds in order of arrival and empties the queue. The details of an event
    // (killer, seconds, task) are lost here, so a test that needs them reads view.Events() first.
    std::vector<Event> TakeEvents() {
        std::vector<Event> kinds;
        for (const auto& e : view.Events())
            kinds.push_back(e.kind);
        view.ClearEvents();
        return kinds;
    }
    // Joined as number 2 with players 1 to 3, then the game started with
    // Vexor 3 and two tasks for us.
    void JoinAndStart() {
        Server(Joined(2, {1, 2, 3}));
        // Five seconds between the two messages tell the start time, 105, apart from the join
        // time, 100. The GameStarted event is left in the queue for the caller to take.
        now += 5;
        Server(Started({3}, {1, 2}));
    }
    const RoomState& Room() const { return view.State(); }

    double now = 100;
    // Declared before the view because members are initialised in this order and the view is given
    // these stats to count into.
    BotStats stats;
    RoomView view{Station(), stats};
};

TEST(RoomView, TheJoinTheStartAndTheWorldFillTheRoom) {
    Feed feed;
    feed.JoinAndStart();
    // A reference to the live state, not a copy: the checks after the world states below see their
    // effect through the same name.
    const auto& room = feed.Room();
    EXPECT_EQ(room.stage, RoomState::Stage::Playing);
    EXPECT_EQ(room.me, 2);
    EXPECT_TRUE(room.host);
    EXPECT_EQ(room.settings.minPlayers, 4);
    EXPECT_EQ(room.settings.killDistance, 2.0f);
    EXPECT_EQ(room.settings.speed, 3.0f);
    EXPECT_EQ(room.vexors, std::vector<uint8_t>{3});
    EXPECT_FALSE(room.IAmVexor());
    ASSERT_EQ(room.tasks.size(), 2u);
    // Task numbers in the start count from 1, so the second entry, 2, is tasks[1] of the
    // catalogue. Addresses are compared: the row points into the shared catalogue instead of
    // holding its own copy.
    EXPECT_EQ(room.tasks[1].task, &Station().Catalogue().tasks[1]);
    EXPECT_EQ(room.players.size(), 3u);
    EXPECT_EQ(room.position, Station().Layout().SpawnPoint(2));
    EXPECT_EQ(room.outcome.startedAt, 105);
    // The join raises no event of its own.
    EXPECT_EQ(feed.TakeEvents(), std::vector<Event>{Event::GameStarted});

    // World states are unreliable: numbers that never came are counted lost.
    for (uint16_t sequence : {0, 1, 4}) {
        feed.Server(World({{.PlayerIndex = 2, .X = 1.5, .Y = -2, .PredictionID = 9},
                           {.PlayerIndex = 3, .X = 4, .Y = 4, .PredictionID = 1}}),
                    false, sequence);
    }
    EXPECT_EQ(room.position, (Vec2{1.5f, -2}));
    // The 9 comes from our own entry, player 2; the prediction number of player 3 is not taken for
    // ours.
    EXPECT_EQ(room.appliedInputs, 9u);
    EXPECT_EQ(room.players.at(3).position, (Vec2{4, 4}));
    EXPECT_EQ(feed.stats.worldStates, 3u);
    // Sequences 0, 1 and 4 span five numbers, 0 to 4, of which 2 and 3 never came: five expected,
    // two missing. The join and the start were reliable and do not enter this count, but they do
    // make messagesIn five.
    EXPECT_EQ(feed.stats.unreliableExpected, 5u);
    EXPECT_EQ(feed.stats.unreliableMissing, 2u);
    EXPECT_EQ(feed.stats.messagesIn, 5u);
}

// Everyone hears every step done; only ours names its task, and it advances
// the row of that task.
TEST(RoomView, OnlyOurTaskStepsCountOnTheRowOfTheirTask) {
    Feed feed;
    feed.JoinAndStart();
    feed.TakeEvents();
    // Task 0 stands for a step done by someone else, so no event is raised for it.
    feed.Server(out::TaskCompleteStatus{.TasksDone = 1, .CompletedTaskID = 0, .SubTaskID = -1});
    EXPECT_TRUE(feed.TakeEvents().empty());
    // The status names the task by its catalogue number, not by its row in our list, so the number
    // is looked up from the row that should advance.
    const auto secondTask = static_cast<int8_t>(feed.Room().tasks[1].task->id);
    feed.Server(
        out::TaskCompleteStatus{.TasksDone = 2, .CompletedTaskID = secondTask, .SubTaskID = -1});
    EXPECT_EQ(feed.Room().tasks[0].done, 0);
    EXPECT_EQ(feed.Room().tasks[1].done, 1);
    EXPECT_EQ(feed.stats.tasksDone, 1);
    EXPECT_EQ(feed.TakeEvents(), std::vector<Event>{Event::TaskStepDone});
}

// A kill leaves a body until the meeting; the vote's result ejects the
// leader and puts everyone back on the spawn points.
TEST(RoomView, KillsMeetingsAndEjections) {
    Feed feed;
    feed.JoinAndStart();
    feed.TakeEvents();
    feed.Server(out::KillPlayerAck{.Initiator = 3, .PlayerNumber = 1, .X = 7, .Y = 8});
    EXPECT_FALSE(feed.Room().players.at(1).alive);
    EXPECT_EQ(feed.Room().bodies.at(1), (Vec2{7, 8}));
    // The event is read in place because TakeEvents() would keep only its kind.
    ASSERT_EQ(feed.view.Events().size(), 1u);
    EXPECT_EQ(feed.view.Events()[0].killer, 3);
    EXPECT_EQ(feed.view.Events()[0].victim, 1);
    EXPECT_EQ(feed.view.Events()[0].at, (Vec2{7, 8}));
    feed.TakeEvents();

    feed.Server(out::ReportBodyInfo{.PlayerNumber = 1, .KilledPlayer = 2, .TimeToVote = 30});
    EXPECT_TRUE(feed.Room().meeting);
    // The body of player 1 goes as soon as the meeting is announced, not when the vote is over.
    EXPECT_TRUE(feed.Room().bodies.empty());
    feed.Server(out::StartVoting{.VotingTime = 20});
    ASSERT_EQ(feed.view.Events().size(), 2u);
    // The report raised the first event and the voting the second. Its seconds are the 20 of the
    // voting message, not the 30 the report gave as time until the vote.
    EXPECT_EQ(feed.view.Events()[1].seconds, 20);
    feed.TakeEvents();

    feed.Server(Result({0, 0, 3, 3}));
    EXPECT_FALSE(feed.Room().meeting);
    EXPECT_FALSE(feed.Room().players.at(3).alive);
    EXPECT_TRUE(feed.Room().players.at(2).alive);
    EXPECT_EQ(feed.Room().position, Station().Layout().SpawnPoint(2));
    EXPECT_EQ(feed.TakeEvents(), std::vector<Event>{Event::MeetingOver});
}

// A critical sabotage is held with its broken repair points until it ends;
// a door is only an event. Each repair point's end, by anyone, strikes it.
TEST(RoomView, SabotagesAndTheirRepairPoints) {
    // The cases are picked from the catalogue by their properties, not by fixed numbers. The
    // critical one needs at least two repair points, so that one can be struck while another stays
    // broken.
    const auto& sabotages = Station().Catalogue().sabotages;
    const auto door =
        std::find_if(sabotages.begin(), sabotages.end(), [](const auto& d) { return d.Door(); });
    const auto critical = std::find_if(sabotages.begin(), sabotages.end(), [](const auto& d) {
        return !d.Door() && d.HasRepairPoints() && d.tasks.size() >= 2;
    });
    ASSERT_NE(door, sabotages.end());
    ASSERT_NE(critical, sabotages.end());
    Feed feed;
    feed.JoinAndStart();
    feed.TakeEvents();

    feed.Server(out::Sabotage{static_cast<int8_t>(door->id)});
    // Zero means that no critical sabotage is going on, and a door leaves it so.
    EXPECT_EQ(feed.Room().critical, 0);
    ASSERT_EQ(feed.view.Events().size(), 1u);
    EXPECT_EQ(feed.view.Events()[0].sabotage, door->id);
    feed.TakeEvents();
    feed.Server(out::Sabotage{99});  // none of the catalogue's
    EXPECT_TRUE(feed.TakeEvents().empty());

    feed.Server(out::Sabotage{static_cast<int8_t>(critical->id)});
    EXPECT_EQ(feed.Room().critical, critical->id);
    EXPECT_EQ(feed.Room().brokenPoints, critical->tasks);
    feed.Server(out::SabotageTaskStartAck{true});
    // The first event is the sabotage itself, the second the answer to starting a repair.
    ASSERT_EQ(feed.view.Events().size(), 2u);
    EXPECT_TRUE(feed.view.Events()[1].ok);
    // Striking the first point leaves the rest in order: of points {a, b} only {b} stays broken.
    // The sabotage goes on until its own finish arrives.
    feed.Server(out::SabotageTaskEndAck{static_cast<int8_t>(critical->tasks[0])});
    EXPECT_EQ(feed.Room().brokenPoints,
              std::vector<int>(critical->tasks.begin() + 1, critical->tasks.end()));
    EXPECT_EQ(feed.view.Events()[2].task, critical->tasks[0]);
    feed.TakeEvents();

    feed.Server(out::SabotageFinish{static_cast<int8_t>(door->id)});
    EXPECT_EQ(feed.Room().critical, critical->id) << "a door reopening ends no critical one";
    feed.Server(out::SabotageFinish{static_cast<int8_t>(critical->id)});
    EXPECT_EQ(feed.Room().critical, 0);
    EXPECT_TRUE(feed.Room().brokenPoints.empty());
    // Both finishes raise SabotageOver, though only the second changed the critical state. A
    // reader of the event has to look at the room to know which kind ended.
    EXPECT_EQ(feed.TakeEvents(), (std::vector<Event>{Event::SabotageOver, Event::SabotageOver}));
}

// What stops a bot, and what must not: a table that does not verify, or a
// player list left out, changes nothing.
TEST(RoomView, FailuresAreNamedAndBadTablesChangeNothing) {
    struct Case {
        const char* name;
        Kind kind;
        Bytes payload;
        // Empty for the messages that must leave the room as it was; the loop below then compares
        // players and position as well.
        std::string failure;
    };
    const auto bytes = [](const game::ServerMessage& m) {
        flatbuffers::FlatBufferBuilder b;
        const auto s = game::EncodeServerMessage(m, b);
        return Bytes(s.begin(), s.end());
    };
    // A well-formed table whose player vector is simply absent. Unlike the 0xEE rows it is a
    // readable table, so what is tested is how the view treats the missing vector.
    flatbuffers::FlatBufferBuilder noPlayers;
    noPlayers.Finish(UDPPackets::CreatePlayerJoin(noPlayers));
    // The two kicks differ only in the number: 2 is the bot itself and stops it, 3 is another
    // player and does not.
    const Case cases[] = {
        {"refused", Kind::JoinMatch, bytes(Refused("room-full")), "join refused: room-full"},
        {"unreadable join", Kind::JoinMatch, Bytes(12, 0xEE), "unreadable join answer"},
        {"unreadable start", Kind::GameStart, Bytes(12, 0xEE), "unreadable game start"},
        {"kicked", Kind::KickUser, bytes(Kicked(2)), "kicked from the room"},
        {"someone else kicked", Kind::KickUser, bytes(Kicked(3)), ""},
        {"a world state that does not verify", Kind::WorldState, Bytes(40, 0xEE), ""},
        {"a join without its players", Kind::PlayerJoin,
         Bytes(noPlayers.GetBufferPointer(), noPlayers.GetBufferPointer() + noPlayers.GetSize()),
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Feed feed;
        // A join answer is the first message a view gets, so those rows use a fresh one. The
        // others need a game in progress, and the kick rows need the view to know it is player 2.
        if (c.kind != Kind::JoinMatch) {
            feed.JoinAndStart();
            feed.TakeEvents();
        }
        // Has to be a copy, because Room() returns the live state and comparing that with itself
        // would prove nothing.
        const RoomState before = feed.Room();
        feed.Raw(c.kind, c.payload);
        EXPECT_EQ(feed.Room().failure, c.failure);
        if (c.failure.empty()) {
            EXPECT_EQ(feed.Room().players.size(), before.players.size());
            EXPECT_EQ(feed.Room().position, before.position);
        }
        // A failure is told through the failure text alone and raises no event.
        EXPECT_TRUE(feed.view.Events().empty());
    }
}

}  // namespace
}  // namespace vexor::server::bots::testing
