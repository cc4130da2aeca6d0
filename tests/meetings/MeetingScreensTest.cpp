// The screens around the vote: the cards, the chat, the banners, the
// ejection screen and the emergency popup.

#include "MeetingFixture.h"
#include "engine/ui/ScrollRect.h"
#include "meetings/ChatText.h"
#include "meetings/MeetingLooks.h"

namespace vexor::meetings::test {
namespace {

const std::vector<PlayerEntry> kFour = {{1, 0, "Ann"}, {2, 1, "Bob"}, {3, 2, "Cat"}, {4, 3, "Dee"}};

std::vector<int> CardOrder(const ChatSystemUI& ui) {
    std::vector<int> order;
    for (const auto& view : ui.ProfileViews())
        order.push_back(view.PlayerNumber());
    return order;
}

// The chat and ejection scales differ, 0.8 against 1.5, so a hat placed with the wrong screen's
// values would fail the scale checks. The sprite name carries the index it was asked for.
struct Looks final : MeetingLooks {
    std::string HatSprite(int index) const override { return "hat" + std::to_string(index); }
    HatPlace ChatPlace(int) const override { return {3, 4, 0.8f}; }
    HatPlace EjectionPlace(int) const override { return {0, 10, 1.5f}; }
};

TEST_F(MeetingTest, CardsPutTheLocalPlayerFirstThenTheLivingTheDeadAndThoseWhoLeft) {
    Players(3, {{1, 0, "Ann"}, {2, 1, "Bob"}, {3, 2, "Cat", true}, {4, 3, "Dee", true}});
    // The index passed to the looks is one less than the hat number: 2 asks for index 1 and so
    // gives "hat1". A player whose number is not set gets no hat picture.
    gm->PlayersList[0].HatNumber = 2;
    MeetingLooks::SetCurrent(std::make_unique<Looks>());
    Emergency(1);  // 3 and 4 die before it: both recent deaths
    RunToClose();
    // Set directly between the two meetings, so only the filling of the cards for the second one
    // can bring the departure to the screen.
    gm->GetPlayer(2)->Left = true;
    Emergency(1);
    // The local player 3 stays first though dead; then come 1, alive, 4, dead, and 2, who left.
    EXPECT_EQ(CardOrder(*ui), (std::vector<int>{3, 1, 4, 2}));
    EXPECT_EQ(ui->StatusOf(4), ProfileStatus::Dead);
    ChatProfileView& left = *Card(2);
    EXPECT_EQ(left.ClickButton(), nullptr);
    EXPECT_TRUE(Shown(left, "white_bg/profile_dp/left_profile"));
    EXPECT_TRUE(Shown(*Card(4), "white_bg/profile_dp/dead"));
    EXPECT_TRUE(Shown(*Card(1), "push_btn"));
    EXPECT_FALSE(Shown(*Card(1), "report"));
    engine::Node* hat = Card(1)->Part("white_bg/profile_dp/hat");
    EXPECT_TRUE(hat->ActiveSelf());
    EXPECT_EQ(hat->GetComponent<engine::Image>()->sprite, "hat1");
    EXPECT_FLOAT_EQ(hat->LocalScale().x, -0.8f);
    EXPECT_FLOAT_EQ(hat->LocalScale().y, 0.8f);
    EXPECT_FALSE(Card(3)->Part("white_bg/profile_dp/hat")->ActiveSelf());
    // Every picture is dimmed but one meant to be translucent.
    auto* picture = Card(1)->Part("white_bg/profile_dp")->GetComponent<engine::Image>();
    EXPECT_FLOAT_EQ(picture->Alpha(), 0.4f);
    // The looks are set through a static call, so they are not tied to this test object; null
    // takes them away before another test runs.
    MeetingLooks::SetCurrent(nullptr);
}

TEST_F(MeetingTest, RecentDeathsAreToldAtTheFirstMeetingOnlyAndTheReportNamesTheReporter) {
    Players(1, {{1, 0, "Ann"}, {2, 1, "Bob", true}, {3, 2, "Cat", true}, {4, 3, "Dee"}});
    Report(2, 4);
    RunDiscussionOpening();
    const auto& chat = ui->GetParts().chat->Elements();
    ASSERT_GE(chat.size(), 3u);
    EXPECT_EQ(chat[0].elementKind, ChatElementKind::letsDiscuss);
    // In card order: the reported body (2) before the other death (3).
    EXPECT_EQ(chat[1].elementKind, ChatElementKind::notificationreport);
    // ChatLines joins an element's two texts with a bar, so the reporter after it is the second
    // text, and color2 is that player's colour, 3 for Dee.
    EXPECT_EQ(ChatLines()[1], "2.Bob was killed, reported by|4.Dee");
    EXPECT_EQ(chat[1].color2, 3);
    EXPECT_EQ(ChatLines()[2], "3.Cat was killed");
    EXPECT_TRUE(Shown(*Card(4), "report"));
    StartVoting();
    Result({}, false);
    RunToClose();

    // chat refers to the live list, so its size has to be copied now. The second meeting may add
    // just its opener and the caller's line.
    const std::size_t before = chat.size();
    Emergency(4);
    RunDiscussionOpening();
    EXPECT_EQ(ChatLines().back(), "4.Dee has called a meeting");
    EXPECT_EQ(chat.size(), before + 2) << "no deaths told again";
}

TEST_F(MeetingTest, EachEjectionTextNamesWhoWentWhatTheyWereAndHowManyVexorsRemain) {
    Players(1, {{1, 0, "Ann"},
                {2, 1, "Bob", false, true},
                {3, 2, "Cat"},
                {4, 3, "<color=#00FF00>Dee", false, true},
                {5, 4, "Eve"}});
    gm->AliveVexorsCount = 2;
    const struct {
        std::vector<std::int8_t> votes;
        bool vexor;
        std::string message, remain, animation;
    } cases[] = {
        {{0, 3, 3, 3, 3, 3}, false, "Cat  was not the VEXOR", "2 Vexors Remain", "Not_Vexor"},
        {{0, 2, 2, 2, 2, 2},
         true,
         "Bob  was a <color=#FF0000>VEXOR",
         "1 Vexor Remains",
         "Ejection_UI_Anim"},
        {{0, -1, -1, 5, 5, -1}, false, EjectionUI::kNobodyText, "1 Vexor Remains", "SkipVote"},
        // A name's markup is not taken for the screen's own.
        {{0, 4, 4, 4, 4, 4},
         true,
         "Dee  was a <color=#FF0000>VEXOR",
         "0 Vexors Remain",
         "Ejection_UI_Anim"},
    };
    EjectionUI& ejection = *ui->GetParts().ejection.Get();
    // The cases share one match and must run in this order, as each ejected Vexor lowers the count
    // for the next: 2 after Cat, 1 after Bob, still 1 after the skip (three skips to two votes for
    // 5), then 0 after Dee. Of these counts only 1 takes the singular wording.
    for (const auto& c : cases) {
        Emergency(1);
        RunDiscussionOpening();
        StartVoting();
        Result(c.votes, c.vexor);
        // Five players make the tally 2.5 seconds long instead of 2. The rest runs 1.1 seconds
        // beyond kSoundAt, when both texts are complete and the view has not closed yet.
        app.Run(2 + 0.5 * 5 + 3 + EjectionUI::kSoundAt + 1.1);
        EXPECT_EQ(Text(ejection.View(), "Message"), c.message);
        EXPECT_EQ(Text(ejection.View(), "Remain"), c.remain);
        EXPECT_EQ(ejection.Animation(), c.animation);
        EXPECT_TRUE(ejection.View()->ActiveSelf());
        RunToClose();
        EXPECT_FALSE(ejection.View()->ActiveSelf());
        EXPECT_TRUE(ejection.EjectionDone());
    }
    EXPECT_EQ(std::count(events.seen.begin(), events.seen.end(), "ui-cuh"), 4);
    EXPECT_FALSE(ejection.View()->Find("Character/Hat")->ActiveSelf()) << "no hat, no hat picture";
}

TEST_F(MeetingTest, AReportDuringTheKillBannerWaitsForItToEnd) {
    Players(1, kFour);
    BannerUI& banner = *ui->GetParts().banner.Get();
    bool killShown = false;
    // The callback runs when the banner ends, so killShown proves that the report did not replace
    // the kill banner for good.
    banner.ShowKillBanner({.killer = 2, .heading = "KILLED"}, [&] { killShown = true; });
    app.Run(1);
    Report(3, 1);
    EXPECT_EQ(banner.Animation(), "Kill_Banner");
    // One second has already run, so this stops 0.1 after the end of the kill banner. The waiting
    // report has started by then, but the meeting's base stays hidden until that second banner is
    // over too.
    app.Run(BannerUI::kAnimationSeconds - 1 + 0.1);
    EXPECT_TRUE(killShown);
    EXPECT_EQ(banner.Animation(), "Body_Report");
    EXPECT_EQ(Text(banner.View(), "Heading"), "Ann has reported Body!");
    EXPECT_FALSE(ui->GetParts().base->ActiveSelf());
    app.Run(BannerUI::kAnimationSeconds);
    EXPECT_FALSE(banner.View()->ActiveSelf());
    EXPECT_TRUE(ui->GetParts().base->ActiveSelf());
}

// A kill shows its victim and a report the body it found, on the red band
// of danger; an emergency shows its caller at the button, no second player
// that would read as its victim.
TEST_F(MeetingTest, EachBannerShowsItsOwnSecondPictureAndBand) {
    Players(1, kFour);
    BannerUI& banner = *ui->GetParts().banner.Get();
    engine::Node& view = *banner.View();
    const auto second = [&] { return view.Find("Character2"); };
    const auto band = [&] { return view.Find("Band")->GetComponent<engine::Image>()->color; };

    banner.ShowKillBanner({.killer = 2, .victimColor = 0, .heading = "KILLED"}, {});
    EXPECT_TRUE(second()->ActiveSelf());
    EXPECT_EQ(second()->GetComponent<engine::Image>()->sprite, "avatar");
    EXPECT_FALSE(view.Find("Button")->ActiveSelf());
    // The lambda returns the colour by value, so this copy survives the repainting of the band for
    // the next banner.
    const Color killBand = band();
    app.Run(BannerUI::kAnimationSeconds + 0.1);

    Emergency(3);
    EXPECT_EQ(banner.Animation(), "Emergency_Meeting");
    EXPECT_EQ(Text(&view, "Number"), "3");
    EXPECT_FALSE(second()->ActiveSelf());
    EXPECT_TRUE(view.Find("Button")->ActiveSelf());
    EXPECT_NE(band().r, killBand.r);
    RunToClose();

    Report(2, 4);
    EXPECT_EQ(banner.Animation(), "Body_Report");
    EXPECT_TRUE(second()->ActiveSelf());
    EXPECT_EQ(second()->GetComponent<engine::Image>()->sprite, "body");
    EXPECT_FALSE(view.Find("Button")->ActiveSelf());
}

TEST_F(MeetingTest, ChatLinesFromTheNetworkAreShownSafelyAndOwnLinesOnce) {
    Players(1, kFour);
    Emergency(2);
    RunDiscussionOpening();
    const std::string huge(10 * 1024, 'a');
    Chat(2, huge);
    Chat(3, "hi\x01\x1b[31m<color=#FF0000>there\x7f\xff");
    Chat(1, "my own line, echoed");
    Chat(9, "from nobody in the match");
    const auto& chat = ui->GetParts().chat->Elements();
    // Player 1's echo is dropped because an own line is already shown on sending, and 9 matches no
    // player, so of four arrivals two are listed. Asserted, since the elements are indexed below.
    ASSERT_EQ(chat.size(), 4u);  // the opener, the notification, two lines
    const ChatElement& big = chat[2];
    EXPECT_EQ(big.elementKind, ChatElementKind::otherChat);
    EXPECT_EQ(big.text1, "2.Bob");
    // The limit is 100 characters plus an ellipsis, which takes three bytes in UTF-8, hence the
    // length of 103 checked at the end.
    const std::string cut = std::string(100, 'a').append("\xE2\x80\xA6");
    EXPECT_EQ(big.text2, cut);
    // Control characters are dropped, the printable rest of the escape sequence stays, and the
    // invalid byte 0xFF becomes the replacement character U+FFFD.
    EXPECT_EQ(chat[3].text2, "hi[31m<color=#FF0000>there\xEF\xBF\xBD");
    EXPECT_LT(ChatList::HeightOf(big), 1000);
    EXPECT_LE(ui->GetParts().chat->PooledItems(),
              static_cast<std::size_t>(440 / ChatList::kItemHeight) + 2);
    for (auto* text : ui->GetParts().chat->GetNode().GetComponentsInChildren<engine::Text>(true))
        EXPECT_FALSE(text->richText) << "a line's markup is shown as typed";
    // The message log keeps all four arrivals, the two unlisted ones too, with the long text
    // already cut.
    EXPECT_EQ(ui->GetAllMessages().size(), 4u);
    EXPECT_EQ(ui->GetAllMessages()[0].size(), 103u);
}

TEST_F(MeetingTest, TheMeetingInputSendsTheBareLineUntilTheTallyBegins) {
    Players(1, kFour);
    Emergency(2);
    engine::InputField& field = *ui->GetParts().chatText.Get();
    engine::Button& send = *ui->GetParts().chatButton.Get();
    EXPECT_FALSE(send.interactable) << "closed until the discussion";
    RunDiscussionOpening();
    ASSERT_TRUE(send.interactable);
    // Tags are stripped from what the player types before it is sent and shown, unlike a received
    // line, which keeps them as plain text.
    field.SetText("<b>hello</b>");
    ASSERT_TRUE(send.Click());
    field.SetText("");
    send.Click();  // nothing to send
    EXPECT_EQ(sent.Chats(), std::vector<std::string>{"hello"});
    EXPECT_EQ(ChatLines().back(), "1.Ann|hello");
    EXPECT_EQ(ui->GetParts().chat->Elements().back().elementKind, ChatElementKind::playerChat);
    EXPECT_EQ(field.Text(), "");
    field.SetText("by return");
    field.Submit();  // the return key sends as the button does
    field.SetText("kept");
    field.EndEdit();  // leaving the field another way does not send
    EXPECT_EQ(sent.Chats(), (std::vector<std::string>{"hello", "by return"}));
    EXPECT_EQ(field.Text(), "kept");

    StartVoting();
    Result({}, false);
    // Chat stays open for the first 2 seconds after the result and shuts as the tally begins. From
    // then on neither the button nor the return key sends, and the typed text is not cleared.
    app.Run(2.1);
    field.SetText("too late");
    send.Click();
    field.Submit();
    EXPECT_EQ(sent.Chats().size(), 2u);
    EXPECT_EQ(field.Text(), "too late");
}

TEST_F(MeetingTest, TheChatListKeepsEveryLineButBindsOnlyThoseInViewAsItScrolls) {
    Players(1, kFour);
    Emergency(2);
    RunDiscussionOpening();
    for (int i = 0; i < 40; ++i)
        Chat(2, "line " + std::to_string(i));
    ChatList& list = *ui->GetParts().chat.Get();
    const std::size_t count = list.Elements().size();
    // The pool depends on the height to fill and not on the number of lines: the items that fit,
    // rounded down, plus two. It must stay this size while 42 elements scroll through it.
    const std::size_t pool = static_cast<std::size_t>(440 / ChatList::kItemHeight) + 2;
    EXPECT_EQ(list.PooledItems(), pool);
    EXPECT_NE(list.Shown(count - 1), nullptr) << "a new line scrolls to the bottom";
    EXPECT_EQ(list.Shown(0), nullptr);

    // Position 1 is the top of the content. The list binds its items anew during a frame, hence
    // the Step before anything is read.
    list.GetComponent<engine::ScrollRect>()->SetVerticalNormalizedPosition(1);
    app.Step();
    EXPECT_EQ(list.FirstVisible(), 0u);
    ASSERT_NE(list.Shown(0), nullptr);
    EXPECT_EQ(list.Shown(0)->elementKind, ChatElementKind::letsDiscuss);
    EXPECT_EQ(list.Shown(count - 1), nullptr);
    EXPECT_EQ(list.PooledItems(), pool);
    // HeightIndex holds running totals, so its last entry is the height of the whole list: the
    // opener, the notification and 40 chat lines.
    EXPECT_FLOAT_EQ(list.HeightIndex().back(),
                    ChatList::kOtherHeight * 2 + 40 * ChatList::kItemHeight);
}

// A push goes through the popup's own button, and the requests sent to the endpoint are counted,
// so a refused push shows as an unchanged count.
class EmergencyPopupTest : public MeetingTest {
  protected:
    EmergencyMeetingUI& Popup() { return *EmergencyMeetingUI::instance; }
    // The player opens the popup at the button and presses it.
    void Push() {
        Popup().ShowEmergencyPopup();
        Popup().View()->Find("Push")->GetComponent<engine::Button>()->Click();
    }
    int MeetingRequests() const {
        return static_cast<int>(
            std::count_if(sent.messages.begin(), sent.messages.end(),
                          [](auto& m) { return m.first == GameUDPEndpoints::EmergencyMeeting; }));
    }
};

TEST_F(EmergencyPopupTest, TheCountdownAndTheMeetingsLeftTextsAndWhenAPushIsRefused) {
    // Has to be set before Init, which builds the first text from it.
    gm->GameSettings.NumOfEmergencyMeetingPerUser = 2;
    Players(1, kFour);
    ASSERT_NE(EmergencyMeetingUI::instance, nullptr);
    Popup().Init();
    EXPECT_EQ(Popup().Message(),
              "YOU HAVE <color=#FF0000> 2 EMERGENCY <color=#2C3A6D> MEETINGS LEFT");
    // After 0.3 seconds 12.7 remain and the text says 12, so the seconds are rounded down.
    Popup().SetTimer(13);
    app.Run(0.3);
    EXPECT_EQ(Popup().Message(), "NEXT MEETING WILL BE AVAILABLE IN <color=#FF0000>12SEC");
    Popup().ShowEmergencyPopup();
    EXPECT_TRUE(Popup().PopupShown());
    Push();
    EXPECT_EQ(MeetingRequests(), 0) << "refused during the countdown";

    app.Run(13);
    EXPECT_EQ(Popup().Message(),
              "YOU HAVE <color=#FF0000> 2 EMERGENCY <color=#2C3A6D> MEETINGS LEFT");
    Push();
    EXPECT_FALSE(Popup().PopupShown());
    Push();
    EXPECT_EQ(MeetingRequests(), 1) << "a second push before the next countdown is refused";
    EXPECT_EQ(Popup().MeetingsLeft(), 1);

    // An accepted push blocks further ones until a countdown has run, so a short one is run here
    // to free the button.
    Popup().SetTimer(0.1f);
    app.Run(0.3);
    EXPECT_EQ(Popup().Message(),
              "YOU HAVE <color=#FF0000> 1 EMERGENCY <color=#2C3A6D> MEETING LEFT");
    Push();
    Popup().SetTimer(0.1f);
    app.Run(0.3);
    EXPECT_EQ(Popup().Message(),
              "YOU HAVE <color=#FF0000> 0 EMERGENCY <color=#2C3A6D> MEETING LEFT");
    // The allowance of two is spent, so this last push is refused although no countdown is
    // running.
    Push();
    EXPECT_EQ(MeetingRequests(), 2);
}

TEST_F(EmergencyPopupTest, ASabotageGreysTheButtonUntilItIsFixed) {
    gm->GameSettings.NumOfEmergencyMeetingPerUser = 1;
    Players(1, kFour);
    Popup().Init();
    bool sabotage = true;
    // Captured by reference, so changing the local below changes what the popup is told.
    Popup().sabotageActive = [&] { return sabotage; };
    Popup().ShowEmergencyPopup();
    EXPECT_EQ(Popup().Message(), EmergencyMeetingUI::kSabotageText);
    EXPECT_EQ(Popup().EffectAmount(), 1);
    Push();
    EXPECT_EQ(MeetingRequests(), 0);
    sabotage = false;
    bus->Dispatch(core::EventNames::CriticalSabotageEnded);
    EXPECT_EQ(Popup().Message(),
              "YOU HAVE <color=#FF0000> 1 EMERGENCY <color=#2C3A6D> MEETING LEFT");
    EXPECT_EQ(Popup().EffectAmount(), 0);
    // The meeting itself hides the popup.
    Emergency(1);
    EXPECT_FALSE(Popup().PopupShown());
}

}  // namespace
}  // namespace vexor::meetings::test
