/*
 * Chat is checked at three depths: who may hear a line, what is left of its text, and both
 * together in a room. The first two tests call ChatRecipients and CleanChatText directly with
 * tables of cases. The others send lines through a RoomHarness and look at what each player
 * received, which also covers the sender's number, the time stamp and the change of phase during a
 * match.
 */
#include <gtest/gtest.h>

#include "RoomHarness.h"

namespace vexor::server::game::testing {
namespace {

TEST(ChatRouting, WhoHearsWhom) {
    Roster roster;
    for (uint8_t n = 1; n <= 4; ++n)
        roster.Add(n, "u", "p");
    // Players 1 and 2 live, 3 and 4 are dead, so each group has a listener left once the sender is
    // taken out.
    roster.Find(3)->dead = true;
    roster.Find(4)->dead = true;
    const PlayerMask all = Bit(1) | Bit(2) | Bit(3) | Bit(4);
    const PlayerMask dead = Bit(3) | Bit(4);
    struct Case {
        ChatPhase phase;
        uint8_t sender;
        PlayerMask to;
    };
    // The sender is never among the recipients: the dead are {3, 4}, so a line from 3 goes to 4
    // alone. An empty mask means nobody hears it.
    const Case cases[] = {
        {ChatPhase::Lobby, 1, all & ~Bit(1)},
        {ChatPhase::Meeting, 1, all & ~Bit(1)},   // the living speak to everyone
        {ChatPhase::Meeting, 3, dead & ~Bit(3)},  // the dead only to the dead
        {ChatPhase::Playing, 1, 0},               // the living are silent while playing
        {ChatPhase::Playing, 4, dead & ~Bit(4)},
        {ChatPhase::Finished, 3, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChatRecipients(c.phase, *roster.Find(c.sender), roster), c.to)
            << "phase " << int(c.phase) << " sender " << int(c.sender);
    }
}

TEST(ChatRouting, TextIsCleanedLikeTheClientDoes) {
    const std::string hundredAs(100, 'a');
    // These 101 characters take 303 bytes. The cut to 100 characters must leave 300 bytes, and a
    // cut by bytes would split a character.
    const std::string euros = [] {
        std::string s;
        for (int i = 0; i < 101; ++i)
            s += "\xE2\x82\xAC";  // U+20AC, three bytes
        return s;
    }();
    struct Case {
        std::string in;
        std::string out;
    };
    // In the third row everything from the opening to the closing bracket goes, leaving the space
    // on either side, hence two spaces. The last row passes its length, 8, because a plain literal
    // would end at the zero byte.
    const Case cases[] = {
        {"<b>hi</b>", "hi"},
        {"a <color=#FF0000>red</color> word", "a red word"},
        {"1 < 2 and 3 > 2", "1  2"},  // anything between brackets is markup
        {"a < b", "a < b"},           // no closing bracket, nothing to strip
        {"<x\n>y", "<x\n>y"},         // the tag pattern does not cross a line
        {hundredAs + "b", hundredAs},
        {euros, euros.substr(0, 300)},        // cut by characters, not bytes
        {std::string("ok\xFF\xC0!"), "ok!"},  // invalid UTF-8 dropped
        {std::string("nul\0byte", 8), "nulbyte"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanChatText(c.in), c.out) << c.in;
}

TEST(ChatRouting, RoomStampsSenderAndServerTime) {
    RoomHarness h;
    uint8_t a = h.Join();
    uint8_t b = h.Join();
    h.Advance(2);
    EXPECT_EQ(h.Send(a, in::ChatMessage{"<i>hello</i>"}), Verdict::Accepted);
    auto lines = h.Received<out::ChatMessage>(b);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].PlayerNumber, a);
    EXPECT_EQ(lines[0].Message, "hello");
    // The two seconds advanced above are the last 2000, so the stamp is in milliseconds.
    EXPECT_EQ(lines[0].Time, 1002000u);
    // The sender gets no echo of its own line.
    EXPECT_EQ(h.Count<out::ChatMessage>(a), 0);
    // Markup is removed before the check for empty text, so a line of tags alone is refused.
    EXPECT_EQ(h.Send(a, in::ChatMessage{"<b></b>"}), Verdict::Refused) << "nothing left to say";
}

// The routing in a running match: two Agents are killed, then a meeting is
// called and voted out.
TEST(ChatRouting, InAMatchTheDeadTalkAmongThemselvesAndAMeetingHearsTheLiving) {
    RoomHarness h;
    h.StartGame(5);
    const uint8_t vexor = h.FirstVexor();
    const auto agents = h.Agents();
    const uint8_t ghost = agents[0], ghost2 = agents[1], living = agents[2];
    // Each kill needs the cooldown to have run out first, or it would not be accepted.
    h.Advance(1.1);
    ASSERT_EQ(h.Send(vexor, in::KillPlayer{ghost}), Verdict::Accepted);
    h.Advance(1.1);
    ASSERT_EQ(h.Send(vexor, in::KillPlayer{ghost2}), Verdict::Accepted);
    // Who heard the line `text`, sent by `from` now.
    const auto heard = [&](uint8_t from, const std::string& text) {
        // Drops earlier traffic so that only this line can match. The verdict of the send is
        // ignored, because a silenced speaker should simply give an empty list. The result follows
        // the order of Present(), which the expected lists must share.
        h.Clear();
        h.Send(from, in::ChatMessage{text});
        std::vector<uint8_t> to;
        for (uint8_t n : h.room.Players().Present())
            for (const auto& line : h.Received<out::ChatMessage>(n))
                if (line.Message == text && line.PlayerNumber == from)
                    to.push_back(n);
        return to;
    };
    EXPECT_EQ(heard(ghost, "boo"), std::vector<uint8_t>{ghost2}) << "playing: ghosts only";
    EXPECT_TRUE(heard(living, "hello?").empty()) << "the living cannot chat while playing";

    // From here on the phase is a meeting, which changes who hears the same speakers.
    ASSERT_EQ(h.Send(living, in::EmergencyMeeting{}), Verdict::Accepted);
    // Everyone but the speaker, the two ghosts included.
    std::vector<uint8_t> othersOfLiving;
    for (uint8_t n : h.room.Players().Present())
        if (n != living)
            othersOfLiving.push_back(n);
    EXPECT_EQ(heard(living, "who?"), othersOfLiving) << "a meeting hears the living";
    EXPECT_EQ(heard(ghost, "it was red"), std::vector<uint8_t>{ghost2})
        << "the dead are heard by the dead only";
}

}  // namespace
}  // namespace vexor::server::game::testing
