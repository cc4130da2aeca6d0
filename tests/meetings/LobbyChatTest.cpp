// The in-match chat panel (the lobby chat): the waiting room's, and the
// dead's during the match, on the same pooled list as the meeting's.

#include "MeetingFixture.h"
#include "core/SystemFonts.h"
#include "hud/ChatActionButton.h"
#include "hud/GameUIPrefab.h"
#include "hud/UI.h"
#include "meetings/ChatText.h"

namespace vexor::meetings::test {
namespace {

using State = match::GameplayManager::State;

// Numbers start at 1, so player n sits at index n - 1 of PlayersList. All four are alive until a
// test marks one dead.
const std::vector<PlayerEntry> kFour = {{1, 0, "Ann"}, {2, 1, "Bob"}, {3, 2, "Cat"}, {4, 3, "Dee"}};

class LobbyChatTest : public MeetingTest {
  protected:
    // The base runs first because the HUD is built under the world node it creates.
    void SetUp() override {
        MeetingTest::SetUp();
        hudUi = &hud::BuildGameUI(world->GetNode());
    }

    // The players in the waiting room (or the match, with `state`).
    void Lobby(std::uint8_t me, const std::vector<PlayerEntry>& players,
               State state = State::WaitingForPlayers) {
        Players(me, players);
        // Players leaves the state at Playing, so the wanted state has to be set after it.
        gm->SetState(state);
    }

    engine::InputField& Field() { return *ui->GetParts().lobbyChatText.Get(); }
    engine::Button& SendButton() { return *ui->GetParts().lobbyChatButton.Get(); }
    ChatList& List() { return *ui->GetParts().lobbyList.Get(); }
    bool Notified() { return hudUi->buttons.chat.Get()->HasNotification(); }
    // Joins the two texts with a bar even when the second is empty, unlike the fixture's
    // ChatLines, which then drops the bar.
    std::vector<std::string> LobbyLines() {
        std::vector<std::string> lines;
        for (const auto& e : List().Elements())
            lines.push_back(e.text1 + "|" + e.text2);
        return lines;
    }
    // Replaces whatever the field held, then sends through the button's own click, so the panel's
    // rules on who may chat apply as they do for a player.
    void Type(std::string_view text) {
        Field().SetText(text);
        SendButton().Click();
    }

    hud::UI* hudUi = nullptr;
};

TEST_F(LobbyChatTest, TheHudButtonOpensThePanelAndItsCloseControlHidesIt) {
    Lobby(1, kFour);
    EXPECT_FALSE(ui->LobbyChatShown()) << "hidden at match setup";
    ASSERT_TRUE(hudUi->buttons.chat.Get()->IsShown()) << "the waiting room chats";
    // The HUD button only calls this link, so the test supplies the step that opens the panel.
    hudUi->links.openChat = [this] { ui->ShowLobbyChat(); };
    // Arrives while the panel is hidden, which is what raises the notification; opening the panel
    // clears it.
    Chat(2, "anyone here?");
    EXPECT_TRUE(Notified());
    engine::Node& button = hudUi->buttons.chat.Get()->GetNode();
    ASSERT_TRUE(button.GetComponent<engine::Button>()->Click());
    EXPECT_TRUE(ui->LobbyChatShown());
    EXPECT_FALSE(Notified()) << "seen";
    // Compares addresses: the field asking for the keyboard must be this panel's, not just any
    // input field.
    EXPECT_EQ(engine::InputField::TakeActivation(), &Field()) << "ready for typing";
    EXPECT_EQ(ui->GetParts().lobbyClose.Get()->GetNode().Name(), "Close") << "Escape presses it";
    ASSERT_TRUE(ui->GetParts().lobbyClose.Get()->Click());
    EXPECT_FALSE(ui->LobbyChatShown());
}

TEST_F(LobbyChatTest, ALineIsSentBareShownOnceAndTheInputCleared) {
    Lobby(1, kFour);
    ui->ShowLobbyChat();
    Type("<b>hello</b> all");
    // The line was already listed when it was sent, so the echo must not add a second one.
    // LobbyLines below expects a single entry for player 1.
    Chat(1, "hello all");  // the server's echo of the own number
    Chat(3, "hi Ann");
    Field().SetText("");
    SendButton().Click();  // nothing to send
    EXPECT_EQ(sent.Chats(), std::vector<std::string>{"hello all"});
    EXPECT_EQ(LobbyLines(), (std::vector<std::string>{"1.Ann|hello all", "3.Cat|hi Ann"}));
    EXPECT_EQ(List().Elements()[0].elementKind, ChatElementKind::playerChat);
    EXPECT_EQ(List().Elements()[1].elementKind, ChatElementKind::otherChat);
    EXPECT_EQ(Field().Text(), "");
    EXPECT_TRUE(ChatLines().empty()) << "no meeting has begun";

    // Return (the end of editing) sends as well, and the field stays ready.
    Field().SetText("ready?");
    // Takes the place of the send button: ending the edit has to send the text and then ask for
    // the keyboard again, so that the next line can be typed at once.
    Field().EndEdit();
    EXPECT_EQ(sent.Chats().back(), "ready?");
    EXPECT_EQ(engine::InputField::TakeActivation(), &Field());
}

// The same text is tried twice, first alive and then dead. The refused attempt must leave the
// field untouched, because the second click sends what is still in it.
TEST_F(LobbyChatTest, InTheMatchOnlyTheDeadChatAndTheirLinesAreGhostly) {
    Lobby(1, kFour, State::Playing);
    ui->ShowLobbyChat();
    Type("let me talk");
    EXPECT_TRUE(sent.Chats().empty()) << "the living talk in meetings only";
    EXPECT_EQ(Field().Text(), "let me talk") << "kept, not lost";
    EXPECT_TRUE(List().Elements().empty());

    // Index 0 is player 1, the local one. The flag is set directly, without a kill message, and
    // the next click must already see it.
    gm->PlayersList[0].Dead = true;
    SendButton().Click();
    EXPECT_EQ(sent.Chats(), std::vector<std::string>{"let me talk"});
    // The sender is marked dead before the line arrives, since its bubble is expected to be of the
    // ghost kind.
    gm->PlayersList[2].Dead = true;
    Chat(3, "boo");
    ASSERT_EQ(List().Elements().size(), 2u);
    EXPECT_EQ(List().Elements()[0].elementKind, ChatElementKind::playerGhostChat);
    EXPECT_EQ(List().Elements()[1].elementKind, ChatElementKind::otherGhostChat);
    EXPECT_FALSE(Notified()) << "the open panel shows the lines";
}

TEST_F(LobbyChatTest, TheMatchStartClosesThePanelAndEmptiesIt) {
    Lobby(1, kFour);
    ui->ShowLobbyChat();
    Chat(2, "gl hf");
    ASSERT_EQ(List().Elements().size(), 1u);
    // Dispatched straight on the bus, so the panel's reaction is tested without a server message
    // for the match start.
    bus->Dispatch(core::EventNames::GameStarted,
                  std::make_shared<core::EventGameStartData>(std::vector<std::uint8_t>{2}));
    EXPECT_FALSE(ui->LobbyChatShown());
    EXPECT_TRUE(List().Elements().empty());
    // Emptying must also give up the items that drew the lines, not only the entries behind them.
    EXPECT_EQ(List().PooledItems(), 0u);
}

TEST_F(LobbyChatTest, AMeetingClosesThePanelAndItsLinesReachBothLists) {
    Lobby(1, kFour, State::Playing);
    ui->ShowLobbyChat();
    Emergency(2);
    EXPECT_FALSE(ui->LobbyChatShown());
    // Runs the clock until the meeting's chat is open, so that the next line can be looked for in
    // both lists.
    RunDiscussionOpening();
    Chat(3, "it was Dee");
    EXPECT_EQ(ChatLines().back(), "3.Cat|it was Dee");
    EXPECT_EQ(LobbyLines(), std::vector<std::string>{"3.Cat|it was Dee"})
        << "bubbles only, no notifications";
    // The meeting closed the lobby panel, so a line that reaches its list counts as unseen there.
    EXPECT_TRUE(Notified());
}

TEST_F(LobbyChatTest, HostileLinesAndNamesAreShownSafelyAndHundredsStayPooled) {
    // Player 3's name loses ESC and 0x01. What stays is 13 characters up to "Overlong", two
    // replacement marks for the bad bytes and the N, which makes 16; the rest is cut.
    Lobby(1, {{1, 0, "Ann"},
              {2, 1, "Bob"},
              {3, 2, "\x1b[2JAn\x01Overlong\xff\xfeName-With-Many-Letters"}});
    ui->ShowLobbyChat();
    const std::string huge(10 * 1024, 'w');
    Chat(2, huge);
    // The explicit length of 10 keeps the NUL inside the string (4 + 1 + 5 bytes); without it the
    // text would end at "line". The received tag is kept as plain text, as stripping applies to
    // what the player sends.
    Chat(2, std::string("line\0break", 10) + "\r\n\t<color=#FF0000>red\xC0\xAF");
    Chat(3, "who am I");
    // Refers to the list's own elements, so the lines added further down show up here too.
    const auto& lines = List().Elements();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text2, std::string(100, 'w') + "\xE2\x80\xA6");
    EXPECT_EQ(lines[1].text2, "linebreak<color=#FF0000>red\xEF\xBF\xBD\xEF\xBF\xBD");
    // Sixteen characters of the name, then the ellipsis.
    EXPECT_EQ(lines[2].text1, "3.[2JAnOverlong\xEF\xBF\xBD\xEF\xBF\xBDN\xE2\x80\xA6");
    for (const auto& line : lines) {
        EXPECT_LT(ChatList::HeightOf(line), 200) << "no line takes over the list";
        EXPECT_EQ(line.text2.find('\x1b'), std::string::npos);
    }
    for (int i = 0; i < 400; ++i)
        Chat(2, "line " + std::to_string(i));
    // Gives the list some frames to lay itself out and scroll before its items are looked at.
    app.Run(0.1);
    EXPECT_EQ(lines.size(), 403u);
    // The pool is bound by how many rows fit a height of 460, plus two to spare, and not by the
    // number of lines.
    EXPECT_LE(List().PooledItems(), static_cast<std::size_t>(460 / ChatList::kItemHeight) + 2);
    ASSERT_NE(List().Shown(402), nullptr) << "scrolled to the newest";
    EXPECT_EQ(List().Shown(402)->text2, "line 399");
    for (auto* text : List().GetNode().GetComponentsInChildren<engine::Text>(true))
        EXPECT_FALSE(text->richText) << "a line's markup is shown as typed";
}

TEST_F(LobbyChatTest, ChatLabelsTakeTheSystemFontsAsFallbacks) {
    // The font paths are global, so they have to be in place before the line creates its labels.
    core::SystemFonts::Current() = {"/fonts/NotoSansCJK-Regular.ttc", ""};
    Lobby(1, kFour);
    ui->ShowLobbyChat();
    Chat(2, "你好");
    // Reset before the checks: the assertion below can leave the test early, and the paths would
    // then carry over into later tests. The labels hold their own lists by now.
    core::SystemFonts::Current() = {};
    auto texts = List().GetNode().GetComponentsInChildren<engine::Text>(true);
    ASSERT_FALSE(texts.empty());
    for (auto* text : texts)
        EXPECT_EQ(text->fallbackFonts, std::vector<std::string>{"/fonts/NotoSansCJK-Regular.ttc"});
}

}  // namespace
}  // namespace vexor::meetings::test
