#include <gtest/gtest.h>

#include "RoomHarness.h"

namespace vexor::server::game::testing {
namespace {

TEST(ChatRouting, WhoHearsWhom) {
    Roster roster;
    for (uint8_t n = 1; n <= 4; ++n)
        roster.Add(n, "u", "p");
    roster.Find(3)->dead = true;
    roster.Find(4)->dead = true;
    const PlayerMask all = Bit(1) | Bit(2) | Bit(3) | Bit(4);
    const PlayerMask dead = Bit(3) | Bit(4);
    struct Case {
        ChatPhase phase;
        uint8_t sender;
        PlayerMask to;
    };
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
    EXPECT_EQ(lines[0].Time, 1002000u);
    EXPECT_EQ(h.Count<out::ChatMessage>(a), 0);
    EXPECT_EQ(h.Send(a, in::ChatMessage{"<b></b>"}), Verdict::Refused) << "nothing left to say";
}

}  // namespace
}  // namespace vexor::server::game::testing
