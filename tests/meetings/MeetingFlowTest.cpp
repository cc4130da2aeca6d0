// A meeting from the server's broadcast to "ui-cuh": what the screen shows,
// what the client sends, and that every meeting closes on its own timers.

#include "MeetingFixture.h"

namespace vexor::meetings::test {
namespace {

// Each entry is player number, colour index and name. Numbers start at 1 and colours at 0, so
// player 4 has colour 3, the value checked when Dee leaves.
const std::vector<PlayerEntry> kFour = {{1, 0, "Ann"}, {2, 1, "Bob"}, {3, 2, "Cat"}, {4, 3, "Dee"}};

TEST_F(MeetingTest, AVoteCastAsTheTimerRunsOutIsSentAndTheLeaderIsEjected) {
    Players(1, kFour);
    Emergency(2);
    EXPECT_TRUE(world->UIBusy());
    RunDiscussionOpening();
    ASSERT_TRUE(ui->Messaging());
    // Before voting a card press opens nothing.
    Press(*Card(3));
    EXPECT_FALSE(Card(3)->SelectionOpen());

    // Three seconds of voting run for 3.2, so the countdown is spent but no result has come. A
    // card must still open and send its vote in that gap.
    StartVoting(3);
    app.Run(3.2);
    EXPECT_EQ(Text(ui->GetParts().timer.Get(), "secs"), "0");
    EXPECT_LE(ui->TimeLeft(), 0);
    ASSERT_TRUE(Press(*Card(3)));
    EXPECT_TRUE(Card(3)->SelectionOpen());
    ASSERT_TRUE(Press(*Card(3), "selected/yes_btn"));
    EXPECT_EQ(sent.Votes(), std::vector<int>{3});
    EXPECT_TRUE(Shown(*Card(1), "white_bg/profile_dp/voted"));
    EXPECT_FALSE(Card(3)->SelectionOpen());
    // One vote a meeting: the skip is not sent after it.
    PressSkip();
    PressSkip("tip/yes_btn");
    EXPECT_EQ(sent.Votes(), std::vector<int>{3});

    VoteAck(1, 0);
    // Votes are indexed by voter, with entry 0 unused: 1, 2 and 3 vote for 3, while -1 is player
    // 4's skip, so 3 leads by three to one. The flag tells whether the ejected player was a Vexor.
    Result({0, 3, 3, 3, -1}, false);
    EXPECT_EQ(Text(ui->GetParts().timer.Get(), "secs"), "Ended");
    RunToClose();
    EXPECT_EQ(events.seen, (std::vector<std::string>{"g-pr", "g-pe:3", "ui-cuh"}));
    EXPECT_TRUE(gm->GetPlayer(3)->Dead);
    EXPECT_EQ(ui->StatusOf(3), ProfileStatus::Ejected);
    EXPECT_FALSE(world->UIBusy());
}

TEST_F(MeetingTest, TheSkipIsConfirmedSentAsMinusOneAndASkipMajorityEjectsNobody) {
    Players(1, kFour);
    Report(4, 2);
    RunDiscussionOpening();
    StartVoting();
    engine::Node* skip = ui->GetParts().skipButton.Get();
    ASSERT_TRUE(skip->ActiveSelf());
    ASSERT_TRUE(PressSkip());
    EXPECT_TRUE(skip->Find("tip")->ActiveSelf());
    PressSkip("tip/no_btn");
    EXPECT_FALSE(skip->Find("tip")->ActiveSelf());
    EXPECT_TRUE(sent.Votes().empty());
    PressSkip();
    PressSkip("tip/yes_btn");
    EXPECT_EQ(sent.Votes(), std::vector<int>{-1});

    Result({0, -1, -1, 2, -1}, false);
    // The wait is 2 seconds before the tally, half a second for each of four votes, 3 more before
    // the ejection screen and 0.1 to spare: 7.1 in all.
    app.Run(2 + 0.5 * 4 + 3 + 0.1);
    EjectionUI& ejection = *ui->GetParts().ejection.Get();
    EXPECT_EQ(ejection.Animation(), "SkipVote");
    EXPECT_EQ(Text(ejection.View(), "Message"), EjectionUI::kNobodyText);
    // One marker for each of the three skips; the vote for 2 is not among them.
    EXPECT_EQ(ui->GetParts().skipBg->Find("vote_result")->ChildCount(), 3u);
    RunToClose();
    EXPECT_EQ(events.seen, (std::vector<std::string>{"g-pr", "ui-cuh"}));
}

TEST_F(MeetingTest, TheTallyEjectsOnlyASingleLeadingPlayer) {
    Players(1, kFour);
    Emergency(1);
    const struct {
        std::vector<int> votes;
        int first;
        bool ejected;
    } cases[] = {
        {{0, 2, 2, -1, 3}, 2, true},
        {{0, 2, 2, -1, -1}, 2, false},  // a player and the skip tie
        {{0, 2, 3, 3, 2}, 2, false},    // two players tie
        {{0, 0, 0, 0, 0}, 1, false},    // nobody voted: everyone ties at 0
        {{0, -1, -1, -1, 4}, -1, false},
        {{}, 1, false},
    };
    // The leader is the first card with the highest count; -1 leads only when its count is higher
    // still, as with three against one in the fifth case. Ejection needs a player alone in front:
    // {0, 2, 2, -1, 3} gives player 2 two votes against one and one, so 2 goes. An empty list
    // counts as no votes at all.
    for (const auto& c : cases) {
        const auto [first, ejected] = ChatSystemUI::Leader(ui->ProfileViews(), c.votes);
        EXPECT_EQ(first, c.first) << ::testing::PrintToString(c.votes);
        EXPECT_EQ(ejected, c.ejected) << ::testing::PrintToString(c.votes);
    }
}

TEST_F(MeetingTest, ATieShowsTheMarkersAndEjectsNobody) {
    Players(1, kFour);
    Emergency(3);
    RunDiscussionOpening();
    StartVoting();
    Result({0, 2, 3, 3, 2}, true);
    // Stops at 4.1 seconds, after the four markers and before the ejection screen, which comes 3
    // seconds after the last of them.
    app.Run(2 + 0.5 * 4 + 0.1);
    EXPECT_EQ(Card(2)->VotingResult()->ChildCount(), 2u);
    EXPECT_EQ(Card(3)->VotingResult()->ChildCount(), 2u);
    EXPECT_EQ(Text(ui->GetParts().timer.Get(), "Text"), "Voting Ended");
    RunToClose();
    EXPECT_EQ(events.seen, (std::vector<std::string>{"g-pr", "ui-cuh"}));
    EXPECT_FALSE(gm->GetPlayer(2)->Dead);
    EXPECT_FALSE(gm->GetPlayer(3)->Dead);
}

TEST_F(MeetingTest, AVoterWhoLeavesShowsLeftCannotBeVotedForAndTheMeetingStillCloses) {
    Players(1, kFour);
    Emergency(2);
    // A departure during the banner is told to nobody: the chat is not open.
    app.Run(1);
    Leave(3);
    RunDiscussionOpening();
    StartVoting();
    // An acknowledgement carries the voter and the seconds the server has left, so it marks the
    // voter's card as well as correcting the timer.
    VoteAck(4, kVoting);
    EXPECT_FLOAT_EQ(ui->TimeLeft(), kVoting) << "the same whole seconds: kept";
    app.Run(1);
    VoteAck(2, 7);
    EXPECT_FLOAT_EQ(ui->TimeLeft(), 7) << "the server's time wins";
    Leave(4);
    ChatProfileView& leaver = *Card(4);
    EXPECT_TRUE(Shown(leaver, "white_bg/profile_dp/left_profile"));
    EXPECT_TRUE(Shown(leaver, "white_bg/profile_dp/voted"));
    EXPECT_FALSE(Press(leaver));
    EXPECT_FALSE(leaver.SelectionOpen());
    const auto& chat = ui->GetParts().chat->Elements();
    ASSERT_FALSE(chat.empty());
    EXPECT_EQ(chat.back().text1, "4.Dee has left");
    EXPECT_EQ(chat.back().textColor.r, 1);
    EXPECT_EQ(chat.back().color, 3) << "in the leaver's colour";
    for (const auto& line : ChatLines())
        EXPECT_EQ(line.find("3.Cat has left"), std::string::npos);

    // The server still counts the vote cast before the departure.
    Result({0, 2, -1, 0, 2}, false);
    // With two votes for 2, one skip and a 0 from player 3, who left without voting, player 2 is
    // ejected by two to one.
    RunToClose();
    EXPECT_EQ(events.seen, (std::vector<std::string>{"g-pr", "g-pe:2", "ui-cuh"}));
}

// The game ends (not by an ejection) with `left` seconds of voting left.
class GameEndInMeetingTest : public MeetingTest {
  protected:
    // The announcement must fall in a narrow window measured from GameEnd: not yet at
    // announcedAfter - 0.2, and exactly once by announcedAfter + 0.1.
    void EndWith(int voting, double elapsed, double announcedAfter) {
        Players(1, kFour);
        Emergency(2);
        RunDiscussionOpening();
        StartVoting(voting);
        app.Run(elapsed);
        GameEnd(2, 4);
        EXPECT_FALSE(events.Saw("g-eg")) << "the world holds the end during a meeting";
        app.Run(announcedAfter - 0.2);
        EXPECT_FALSE(events.Saw("g-eg"));
        app.Run(0.3);
        EXPECT_EQ(std::count(events.seen.begin(), events.seen.end(), "g-eg"), 1);
    }
};

TEST_F(GameEndInMeetingTest, WithLittleVotingLeftTheEndComesWhenTheCountdownDoes) {
    // 4 - 0.4 leaves 3.6 seconds, less than the five of the next test, so the remaining time
    // itself is the wait.
    EndWith(4, 0.4, 3.6);
}

TEST_F(GameEndInMeetingTest, WithMuchVotingLeftTheEndComesFiveSecondsLater) {
    EndWith(20, 0, 5);
}

TEST_F(MeetingTest, AGameEndedByTheEjectionWaitsForTheScreenToClose) {
    Players(1, kFour);
    gm->AliveVexorsCount = 1;
    Emergency(2);
    RunDiscussionOpening();
    StartVoting();
    Result({0, 2, 2, 2, 2}, true);
    GameEnd(1, 1);
    // The ejection screen opens about 7 seconds after the result, so at 8 it is still up and the
    // end must stay held, even past the five seconds of the test above.
    app.Run(8);
    EXPECT_FALSE(events.Saw("g-eg"));
    RunToClose();
    EXPECT_TRUE(events.Saw("ui-cuh"));
    EXPECT_EQ(std::count(events.seen.begin(), events.seen.end(), "g-eg"), 1);
}

}  // namespace
}  // namespace vexor::meetings::test
