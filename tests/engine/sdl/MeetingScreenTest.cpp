#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestDisplay.h"
#include "core/Constants.h"
#include "core/EventManager.h"
#include "core/SystemFonts.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneManager.h"
#include "engine/sdl/TextRenderer.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiLayout.h"
#include "hud/UiKit.h"
#include "match/GameplayManager.h"
#include "meetings/ChatList.h"
#include "meetings/ChatSystemUI.h"
#include "meetings/EjectionUI.h"
#include "meetings/MeetingScreen.h"

namespace vexor::engine::sdl::test {
namespace {

using Pixel = WindowFixture::Pixel;
using Constants = core::Game::Constants;

// The meeting screen in the window: six players (one dead, one gone), a
// body report, the voting and the tally, then the ejection screen.
class MeetingScreenTest : public WindowTest {
  protected:
    void SetUp() override {
        if (!OpenWindow())
            return;
        core::EventManager::Make();
        _gm = match::GameplayManager::Make();
        const char* names[] = {"Nova", "Bo", "Cyra", "Dax", "Eli", "Fen"};
        for (std::uint8_t n = 1; n <= 6; ++n)
            _gm->PlayersList.push_back({.Number = n,
                                        .ColorIndex = static_cast<std::uint8_t>(n * 2 - 2),
                                        .Vexor = false,
                                        .IsCurrent = n == 1,
                                        .Name = names[n - 1],
                                        .Left = n == 6,
                                        .Dead = n == 4,
                                        .HatNumber = 0,
                                        .PetNumber = 0});
        _gm->SetState(match::GameplayManager::State::Playing);
        TestApplication& app = _fixture->App();
        app.Scenes().Register("Game", [this](Engine& engine) {
            _ui = &meetings::BuildMeetingScreen(*engine.CreateNode("World"));
        });
        ASSERT_TRUE(app.Scenes().Load("Game"));
        _fixture->Frame();
        ASSERT_NE(_ui, nullptr);
        _ui->Init();
    }

    void Run(double seconds, const std::string& screenshot = {}) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i)
            _fixture->Frame();
        _fixture->Frame(screenshot);
    }

    // The window pixel at the centre of a node.
    Pixel At(std::string_view path) {
        Node* node = _fixture->GetEngine().Find(path);
        EXPECT_NE(node, nullptr) << path;
        const UiElement* element =
            node ? _fixture->GetWindow().Renderer().Layout().Find(*node) : nullptr;
        EXPECT_NE(element, nullptr) << path;
        return element ? _fixture->At(element->rect.Center().x, element->rect.Center().y) : Pixel{};
    }

    match::GameplayManager* _gm = nullptr;
    meetings::ChatSystemUI* _ui = nullptr;
};

TEST_F(MeetingScreenTest, TheCardsShowEachPlayerInColourAndTheTallyMarksTheVoters) {
    _ui->ShowChatUI(true, 4, 2, 30);
    Run(1, "meeting_banner");
    EXPECT_FALSE(_fixture->GetEngine().Find("MeetingCanvas/MeetingScreen")->ActiveSelf());
    Run(6);
    _ui->AddNewMessage("I saw Cyra near the reactor", 0, 3);
    _ui->AddNewMessage(std::string(10 * 1024, 'z'), 0, 5);
    _ui->StartVotingSession(20);
    Run(0.8, "meeting_overlay");
    // The big word lies on a dark band: the light chat panel does not show around it.
    EXPECT_LT(_fixture->At(590, 212).r, 100);
    EXPECT_GT(_fixture->CountNear(320, 180, 300, 30, {255, 255, 255}, 60), 50) << "the word";
    Run(1.7, "meeting_voting");

    // The panel over the dimmed station, the cards of the living in their
    // colours, the first card the local player's.
    EXPECT_TRUE(Near(_fixture->At(320, 40), PixelOf(hud::kit::kPanelColour), 16));
    EXPECT_TRUE(Near(At("MeetingCanvas/MeetingScreen/Panel/Cards/profile/white_bg/profile_dp"),
                     PixelOf(Constants::CharacterColors[0]), 30));
    EXPECT_TRUE(Near(At("MeetingCanvas/MeetingScreen/Panel/Cards/profile1/white_bg/profile_dp"),
                     PixelOf(Constants::CharacterColors[2]), 30));

    _ui->ShowVotingResult(std::vector<int>{0, 2, 3, 2, 0, -1, 0}, false);
    Run(2 + 0.5 * 3 + 0.5, "meeting_tally");
    Node* bo = _fixture->GetEngine().Find("MeetingCanvas/MeetingScreen/Panel/Cards/profile1");
    ASSERT_NE(bo, nullptr);
    EXPECT_EQ(bo->Find("vote_result")->ChildCount(), 2u);
    EXPECT_TRUE(Near(At("MeetingCanvas/MeetingScreen/Panel/Cards/profile1/vote_result/profile_bg"),
                     PixelOf(Constants::CharacterColors[0]), 30));

    Run(3 + meetings::EjectionUI::kSoundAt + 1.2, "meeting_ejection");
    EXPECT_TRUE(_fixture->GetEngine().Find("MeetingCanvas/Ejection")->ActiveSelf());
    EXPECT_GT(_fixture->CountNear(100, 60, 440, 40, {255, 255, 255}, 60), 50)
        << "the ejection line in white";
}

// The in-match chat panel in the waiting room with a Chinese, an Arabic and
// an unknown-character line: the system's fonts draw the first two, and
// without them the Chinese line is as many empty boxes as the unknown one.
class LobbyChatScreenTest : public MeetingScreenTest {
  protected:
    void SetUp() override {
        core::SystemFonts::Current() = core::SystemFonts::Choose(TextRenderer::SystemFontFiles());
        MeetingScreenTest::SetUp();
    }
    void TearDown() override {
        MeetingScreenTest::TearDown();
        core::SystemFonts::Current() = {};
    }

    // The inked pixels (any darker than the white bubble) of the line
    // showing `text`; -1 when none shows it.
    int InkOf(const std::string& text) {
        for (auto* label : _fixture->GetEngine()
                               .Find("MeetingCanvas/LobbyChat")
                               ->GetComponentsInChildren<Text>()) {
            const UiElement* e =
                label->text == text
                    ? _fixture->GetWindow().Renderer().Layout().Find(label->GetNode())
                    : nullptr;
            if (!e)
                continue;
            int ink = 0;
            for (float y = e->rect.y; y < e->rect.y + e->rect.h; ++y)
                for (float x = e->rect.x; x < e->rect.x + e->rect.w; ++x)
                    ink += _fixture->At(x, y).r < 200;
            return ink;
        }
        return -1;
    }
};

TEST_F(LobbyChatScreenTest, ChineseAndArabicLinesAreDrawnFromTheSystemFonts) {
    if (core::SystemFonts::Current().cjk.empty() || core::SystemFonts::Current().arabic.empty())
        GTEST_SKIP() << "fonts-noto-cjk or fonts-noto-core not installed";
    _gm->SetState(match::GameplayManager::State::WaitingForPlayers);
    _ui->ShowLobbyChat();
    const std::string chinese = "你好大家好";
    const std::string arabic = "مرحبا بالجميع";
    const std::string unknown = "\U0010FFFD\U0010FFFD\U0010FFFD\U0010FFFD\U0010FFFD";
    _ui->AddNewMessage(chinese, 0, 2);
    _ui->AddNewMessage(arabic, 0, 3);
    _ui->AddNewMessage(unknown, 0, 5);
    Run(0.2, "lobby_chat_fonts");
    const int chineseInk = InkOf(chinese);
    const int arabicInk = InkOf(arabic);
    const int tofuInk = InkOf(unknown);
    ASSERT_GT(tofuInk, 0) << "the unknown characters draw as boxes";
    EXPECT_GT(arabicInk, tofuInk / 2);
    EXPECT_GT(chineseInk, tofuInk * 5 / 4) << "glyphs, not boxes";

    for (auto* label :
         _fixture->GetEngine().Find("MeetingCanvas/LobbyChat")->GetComponentsInChildren<Text>())
        label->fallbackFonts.clear();
    Run(0.1, "lobby_chat_no_fallbacks");
    EXPECT_EQ(InkOf(chinese), InkOf(unknown)) << "without the fallbacks: the same boxes";
    EXPECT_GT(InkOf(arabic), tofuInk / 2) << "the game's font has Arabic of its own";

    // The system's fonts as every label's fallbacks: the same line is drawn
    // anew with its glyphs.
    TextRenderer::SetSystemFallbacks(core::SystemFonts::Current().Fallbacks());
    Run(0.1, "lobby_chat_system_fallbacks");
    TextRenderer::SetSystemFallbacks({});
    EXPECT_EQ(InkOf(chinese), chineseInk);
}

}  // namespace
}  // namespace vexor::engine::sdl::test
