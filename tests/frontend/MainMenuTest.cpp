// The main menu and its private-room panels against a router on loopback:
// what the player's presses send, what is refused and how the menu comes
// back after a match.

#include "frontend/MainMenuUI.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/EventManager.h"
#include "core/EventNames.h"
#include "engine/platform/PlatformHeadless.h"
#include "engine/platform/PlatformServices.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "frontend/InviteCode.h"
#include "frontend/LevelLoader.h"
#include "frontend/PrivateRoomUI.h"
#include "frontend/RoomSettingsUI.h"
#include "frontend/UserManager.h"
#include "hud/GenericPopup.h"
#include "hud/PopupManager.h"
#include "hud/PopupPrefabs.h"
#include "match/GameplayManager.h"
#include "net/router/PlatformManager.h"
#include "net/router/RouterFixture.h"

namespace vexor::frontend {
namespace {

using net::router::Network;
using net::router::testing::Bytes;
using net::router::testing::Finished;
using net::router::testing::Str;
using Popup = hud::PopupManager::Popup;
using Builder = flatbuffers::FlatBufferBuilder;

// Builds the smallest profile answer the menu accepts here, an id and a name. Both strings are
// created before the table builder starts, because FlatBuffers allows no string to be created
// while a table is open.
Bytes Profile(const char* name) {
    return Finished(128, [&](Builder& b) {
        const auto id = b.CreateString("u-1");
        const auto nameOffset = b.CreateString(name);
        Packets::UserGetResponseBuilder answer(b);
        answer.add_ID(id);
        answer.add_Name(nameOffset);
        return answer.Finish();
    });
}

// A lookup answer that carries nothing but its result code. The code 3, for one, makes the menu
// say that the room is full.
Bytes FindRoomRefused(std::int32_t code) {
    return Finished(64, [&](Builder& b) { return Packets::CreateFindRoomAck(b, code); });
}

// The menu scene as the client builds it, a game scene that is only a
// marker, and the account on a loopback router.
class MainMenuTest : public net::router::testing::RouterSessionTest {
  protected:
    // Scenes are only registered here, so a test decides itself when the menu is built and what
    // happens before that. The builder sets menu whenever it runs, so a component pointer taken
    // before a reload must be fetched again through it.
    MainMenuTest() {
        engine::PlatformServices::SetCurrent(std::make_unique<engine::PlatformHeadless>());
        hud::RegisterPopupPrefabs(app.GetResources());
        app.Scenes().Register("MainMenu", [this](engine::Engine& engine) {
            hud::CreatePopupLayer(engine);
            LevelLoader::Create(engine);
            menu = &MainMenuUI::Build(engine);
        });
        app.Scenes().Register("Game", [](engine::Engine& engine) { engine.CreateNode("Station"); });
        net::router::PlatformManager::Make();
        popups = hud::PopupManager::Make();
        user = UserManager::Make();
    }
    // The platform services are shared by the whole process, so the headless ones are taken away
    // before the next test sets its own.
    ~MainMenuTest() override { engine::PlatformServices::SetCurrent(nullptr); }

    // The menu on its loading view until the profile answer, then its main
    // view once the bar has filled.
    void OpenMenu(const char* name = "Nova") {
        // An ASSERT inside a helper ends only the helper, not the test that called it; the test's
        // next checks then fail as well.
        ASSERT_TRUE(app.Scenes().Load("MainMenu"));
        // A frame of zero seconds lets the new scene run without giving the loading bar any time.
        app.Step(0);
        Network::Connect();
        // The answer goes to the router's latest connection, so the request must have arrived on
        // it first.
        ASSERT_TRUE(PumpUntil([&] { return router.Count("UG") == 1; }));
        EXPECT_TRUE(menu->LoadingViewShown());
        router.Send(router.Latest(), "u", "UG", Profile(name));
        ASSERT_TRUE(PumpUntil([&] { return user->IsUserGetDone(); }));
        // The profile alone does not bring up the main view; the bar must fill too, and 2.5
        // seconds are enough for that.
        Advance(2.5);
        ASSERT_TRUE(menu->MainViewShown());
    }

    engine::Node& MenuNode(std::string_view path) {
        engine::Node* node = app.GetEngine().Find(path);
        EXPECT_NE(node, nullptr) << path;
        return *node;
    }
    // Hands back what Click says, so a test can also expect a refusal, such as a second Play while
    // the first request is still open.
    bool Press(std::string_view path) {
        return MenuNode(path).GetComponent<engine::Button>()->Click();
    }
    std::string TextOf(std::string_view path) {
        return MenuNode(path).GetComponent<engine::Text>()->text;
    }

    // Lets everything sent so far arrive: the router answers a heartbeat last.
    void Settle() {
        // The count is taken before the heartbeat goes out, so the wait below ends with this
        // heartbeat's reply and not an earlier one. The client sends that reply on the same
        // ordered connection as its requests, so once it is in, an unchanged request count means
        // nothing was sent, not that something is still on its way.
        const auto answers = router.Count("HBA");
        router.Send(router.Latest(), "r", "HB");
        ASSERT_TRUE(PumpUntil([&] { return router.Count("HBA") == answers + 1; }));
    }

    // Takes the player's own path, from the main view to the panel to its join button. The closing
    // Settle makes the "FR" count final whether the code was looked up or refused.
    void JoinWithCode(std::string_view typed) {
        ASSERT_TRUE(Press("MainMenu/MainView/JoinRoom"));
        menu->PrivateRoom()->Field()->SetText(typed);
        ASSERT_TRUE(Press("MainMenu/PrivateRoom/Join"));
        Settle();
    }

    // Null means that no generic popup is showing, which lets tests use this both as a check and
    // as a condition to wait for.
    hud::GenericPopup* OpenGeneric() {
        if (!popups->IsOpen(Popup::Generic))
            return nullptr;
        return dynamic_cast<hud::GenericPopup*>(popups->GetPopup(Popup::Generic));
    }
    // Gives an empty string both without a popup and for a popup without a message; a test that
    // must tell the two apart asks OpenGeneric.
    std::string PopupMessage() {
        hud::GenericPopup* popup = OpenGeneric();
        return popup ? popup->CurrentData()->MessageString.value_or("") : std::string();
    }
    // The player confirms the popup.
    void Confirm() {
        hud::GenericPopup* popup = OpenGeneric();
        ASSERT_NE(popup, nullptr);
        popup->OnClickYes();
        Advance(1);
    }

    // Null until the menu scene has been built for the first time.
    MainMenuUI* menu = nullptr;
    hud::PopupManager* popups = nullptr;
    UserManager* user = nullptr;
};

// Settings that cannot be written keep nothing past the run: the menu tells
// the player once, not again on the next visit.
TEST_F(MainMenuTest, SettingsThatCannotBeSavedAreToldOnce) {
    // A plain file takes the place of the folder, so nothing can be created below it, whatever
    // rights the test runs with. The process id keeps runs side by side from sharing the file.
    const std::filesystem::path blocker =
        std::filesystem::temp_directory_path() / ("vexor-menu-" + std::to_string(::getpid()));
    // The unnamed stream closes at the end of this statement, so the file is on disk before the
    // settings get a path below it.
    std::ofstream(blocker) << "a file where the settings folder should be";
    engine::Settings::SetCurrent(std::make_unique<engine::Settings>(blocker / "settings.json"));
    // The write fails before any menu exists, so the menu has to learn of it from the settings
    // when it opens.
    EXPECT_FALSE(engine::Settings::Current().SetString("display_name", "Nova"));
    OpenMenu();
    ASSERT_NE(OpenGeneric(), nullptr);
    EXPECT_EQ(OpenGeneric()->CurrentData()->HeaderString.value_or(""), "not saved");
    EXPECT_NE(PopupMessage().find("Changes last until the game closes."), std::string::npos)
        << PopupMessage();
    Confirm();
    EXPECT_EQ(OpenGeneric(), nullptr);

    // The second visit builds the menu afresh within the same run. A flag kept only in the menu
    // object would be lost here and the notice would come again.
    ASSERT_TRUE(app.Scenes().Load("MainMenu"));
    app.Step(0);
    Advance(1);
    EXPECT_EQ(OpenGeneric(), nullptr) << "told once a run";
    std::filesystem::remove(blocker);
}

TEST_F(MainMenuTest, CodesTypedOrPastedAreLookedUpAsRoomIdsOrRefused) {
    struct Case {
        std::string_view typed;
        std::string_view lookedUp;  // empty: refused
    };
    // The length is judged after whitespace has dropped out: " ab cd ef\n" is 10 characters as
    // typed but 6 as looked up. The refused codes of 4 and 11 characters sit just outside the
    // range of 5 to 10.
    const Case cases[] = {
        {"abcdef", "ABCDEF"},          // lower case: room ids are upper case
        {" ab cd ef\n", "ABCDEF"},     // spaces and a pasted newline drop out
        {"Ab3Xy", "AB3XY"},            // 5 characters, the shortest
        {"abcdefghij", "ABCDEFGHIJ"},  // 10, the longest
        {"abcd", ""},
        {"abcdefghijk", ""},
        {"    ", ""},
        {"", ""},
    };
    OpenMenu();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed));
        // The router keeps its frames from case to case, so each case compares with the count
        // before its own press.
        const auto asked = router.Count("FR");
        JoinWithCode(c.typed);
        if (c.lookedUp.empty()) {
            EXPECT_EQ(router.Count("FR"), asked) << "nothing is sent";
            EXPECT_EQ(PopupMessage(), "Invite code length must be between 5-10 characters!");
            EXPECT_EQ(OpenGeneric()->CurrentData()->HeaderString, "error");
            // The popup has to go before the next case, whose message check could otherwise read
            // this one.
            Confirm();
            EXPECT_FALSE(popups->IsOpen(Popup::Generic));
            continue;
        }
        ASSERT_EQ(router.Count("FR"), asked + 1);
        // The newest frame is the one to read, since lookups of earlier cases are still in the
        // list.
        EXPECT_EQ(Str(router.Received("FR").back()->As<Packets::FindRoom>()->RoomID()), c.lookedUp);
        EXPECT_TRUE(popups->IsOpen(Popup::Wait));
        // No answer to the lookup is sent in this test, so the wait popup stays up until it is
        // closed by hand for the next case.
        popups->Close(Popup::Wait);
    }
}

TEST_F(MainMenuTest, PasteTakesTheClipboardIntoTheCodeField) {
    OpenMenu();
    engine::PlatformServices::Current().SetClipboardText("qk7 z2m\n");
    ASSERT_TRUE(Press("MainMenu/MainView/JoinRoom"));
    ASSERT_TRUE(Press("MainMenu/PrivateRoom/Paste"));
    // The field keeps the pasted text as it was, space and newline included. Only the request
    // carries the cleaned code, so "qk7 z2m\n" leaves as "QK7Z2M".
    EXPECT_EQ(menu->PrivateRoom()->Field()->Text(), "qk7 z2m\n");
    ASSERT_TRUE(Press("MainMenu/PrivateRoom/Join"));
    Settle();
    ASSERT_EQ(router.Count("FR"), 1u);
    EXPECT_EQ(Str(router.Received("FR")[0]->As<Packets::FindRoom>()->RoomID()), "QK7Z2M");
}

TEST_F(MainMenuTest, APrivateRoomIsCreatedWithTheChosenVexorCountAndLanguage) {
    OpenMenu();
    ASSERT_TRUE(Press("MainMenu/MainView/CreateRoom"));
    RoomSettingsUI& settings = *menu->RoomSettings();
    // The panel opens with one Vexor, and the player range follows the count: 5-7 for one, 8-10
    // for two.
    EXPECT_EQ(settings.VexorCount, 1);
    EXPECT_EQ(TextOf("MainMenu/RoomSettings/TotalPlayers"), "5-7");

    // The language is picked on the main view, not in the room panel, yet it must travel with the
    // room request.
    MenuNode("MainMenu/MainView/Languages/Spanish").GetComponent<engine::Toggle>()->SetIsOn(true);
    engine::Toggle* two =
        MenuNode("MainMenu/RoomSettings/VexorCount/Vexors2").GetComponent<engine::Toggle>();
    two->SetIsOn(true);
    EXPECT_EQ(settings.VexorCount, 2);
    EXPECT_EQ(TextOf("MainMenu/RoomSettings/TotalPlayers"), "8-10");
    // Only the second toggle was touched, so the first one being off shows that the two exclude
    // each other.
    EXPECT_FALSE(MenuNode("MainMenu/RoomSettings/VexorCount/Vexors1")
                     .GetComponent<engine::Toggle>()
                     ->IsOn());

    // The speed is shown only: it goes round and is never sent.
    for (const char* shown : {"fast", "slow", "normal"}) {
        ASSERT_TRUE(Press("MainMenu/RoomSettings/Speed"));
        EXPECT_EQ(TextOf("MainMenu/RoomSettings/Speed/Label"), shown);
    }

    ASSERT_TRUE(Press("MainMenu/RoomSettings/Create"));
    Settle();
    ASSERT_EQ(router.Count("NG"), 1u);
    const auto* asked = router.Received("NG")[0]->As<Packets::NewGame>();
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->VexorCount(), 2);
    EXPECT_TRUE(asked->Private());
    EXPECT_EQ(asked->Language(), 4) << "Spanish";
    EXPECT_TRUE(popups->IsOpen(Popup::Wait));
    // The choice is also stored, as the same number that the request carries.
    EXPECT_EQ(engine::Settings::Current().GetInt(MainMenuUI::kChatLanguageKey), 4);

    // Back to one Vexor: the panel says so again.
    MenuNode("MainMenu/RoomSettings/VexorCount/Vexors1")
        .GetComponent<engine::Toggle>()
        ->SetIsOn(true);
    EXPECT_EQ(settings.VexorCount, 1);
    EXPECT_EQ(TextOf("MainMenu/RoomSettings/TotalPlayers"), "5-7");
}

TEST_F(MainMenuTest, ARefusedRoomLeavesTheMenuUsable) {
    OpenMenu();
    ASSERT_TRUE(Press("MainMenu/MainView/Play"));
    // The request has reached the router but gets no answer, so it is still open when Play is
    // pressed again.
    Settle();
    ASSERT_EQ(router.Count("NG"), 1u);
    EXPECT_FALSE(Press("MainMenu/MainView/Play")) << "one request at a time";

    // A lookup by code goes out even while the Play request is unanswered.
    JoinWithCode("ROOM42");
    router.Send(router.Latest(), "mm", "FR", FindRoomRefused(3));
    ASSERT_TRUE(PumpUntil([&] { return OpenGeneric() != nullptr; }));
    EXPECT_EQ(PopupMessage(), "The room you are trying to join is already full.");
    EXPECT_FALSE(popups->IsOpen(Popup::Wait));
    Confirm();

    EXPECT_TRUE(menu->MainViewShown());
    EXPECT_TRUE(menu->PrivateRoom()->IsShown()) << "the code can be corrected";
    // The first Play never got an answer. Once the refused lookup is confirmed the button takes a
    // press again, and the count goes from 1 to 2.
    ASSERT_TRUE(Press("MainMenu/MainView/Play"));
    Settle();
    EXPECT_EQ(router.Count("NG"), 2u);
}

TEST_F(MainMenuTest, AnInvalidLinkCodeIsRefusedAndAValidOneWaitsForTheProfile) {
    // OpenMenu is not used, because both links must arrive while the menu is still on its loading
    // view.
    ASSERT_TRUE(app.Scenes().Load("MainMenu"));
    app.Step(0);
    auto* bus = core::EventManager::i();
    // Four characters are one too few. The refusal needs neither a connection nor a profile, so it
    // shows before either exists.
    bus->Dispatch(core::EventNames::DeepLinkReceived, std::string("ABCD"));
    app.Step(0);
    EXPECT_EQ(PopupMessage(), "Invite code is invalid!");
    Confirm();

    // A valid code is held back instead: it shows no popup and sends nothing yet.
    bus->Dispatch(core::EventNames::DeepLinkReceived, std::string("xyz123"));
    Network::Connect();
    ASSERT_TRUE(PumpUntil([&] { return router.Count("UG") == 1; }));
    router.Send(router.Latest(), "u", "UG", Profile("Nova"));
    ASSERT_TRUE(PumpUntil([&] { return user->IsUserGetDone(); }));
    // The profile is in but the bar has had no time to fill. Settling first makes the zero below
    // mean that the lookup was withheld, not that it was late.
    Settle();
    EXPECT_EQ(router.Count("FR"), 0u) << "not before the loading bar is full";
    // Filling the bar meets the last condition, and the held code goes out once, in upper case.
    Advance(2.5);
    Settle();
    ASSERT_EQ(router.Count("FR"), 1u);
    EXPECT_EQ(Str(router.Received("FR")[0]->As<Packets::FindRoom>()->RoomID()), "XYZ123");
}

// Link codes as the links bring them (a malformed link brings none).
TEST_F(MainMenuTest, LinkCodesAreLookedUpAsRoomIdsOrCalledInvalid) {
    struct Case {
        // An owning string, because one case builds its code at run time and a view of that
        // temporary would dangle.
        std::string code;
        std::string_view lookedUp;  // empty: refused
    };
    const Case cases[] = {
        {"qk7z2", "QK7Z2"},
        {"QK7 Z2M", "QK7Z2M"},
        {"abcdefghij", "ABCDEFGHIJ"},
        {"abcdefghijk", ""},
        {std::string(40, 'A'), ""},
        {"abcd", ""},
        {"", ""},
    };
    OpenMenu();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const auto asked = router.Count("FR");
        // The event stands in for the platform's link and involves no press. With the main view
        // already up, a good code is looked up at once.
        core::EventManager::i()->Dispatch(core::EventNames::DeepLinkReceived, c.code);
        Settle();
        if (c.lookedUp.empty()) {
            EXPECT_EQ(router.Count("FR"), asked) << "nothing is sent";
            // The length limits are those of typed codes, but a bad link gets its own message,
            // since the player typed nothing to correct.
            EXPECT_EQ(PopupMessage(), "Invite code is invalid!");
            Confirm();
            continue;
        }
        ASSERT_EQ(router.Count("FR"), asked + 1);
        EXPECT_EQ(Str(router.Received("FR").back()->As<Packets::FindRoom>()->RoomID()), c.lookedUp);
        EXPECT_TRUE(popups->IsOpen(Popup::Wait));
        popups->Close(Popup::Wait);
    }
}

// The rate-us badge swells and shrinks for attention until the player
// opens the rate-us popup.
TEST_F(MainMenuTest, TheRateUsBadgePulsesUntilThePlayerRates) {
    OpenMenu();
    engine::Node& badge = MenuNode("MainMenu/MainView/RateUs/Attention");
    ASSERT_TRUE(badge.ActiveSelf());
    float largest = 1;
    // Forty frames of 1/30 second cover about 1.3 seconds. The scale is read after each frame, so
    // the peak is missed by no more than the tolerance below.
    for (int frame = 0; frame < 40; ++frame) {
        Advance(1.0 / 30);
        largest = std::max(largest, badge.LocalScale().x);
    }
    EXPECT_NEAR(largest, MainMenuUI::kRateUsPulseScale, 0.05f);
    EXPECT_LT(badge.LocalScale().x, largest) << "and back";

    ASSERT_TRUE(Press("MainMenu/MainView/RateUs"));
    EXPECT_TRUE(popups->IsOpen(Popup::RateUs));
    EXPECT_FALSE(badge.ActiveSelf());
    // Whatever size the pulse had reached at the press is taken as it is. The later comparison is
    // exact, because a stopped pulse no longer writes the scale.
    const float still = badge.LocalScale().x;
    Advance(0.4);
    EXPECT_EQ(badge.LocalScale().x, still) << "the pulse ends with it";
}

// The chat server's button shows only with a link and opens it.
TEST_F(MainMenuTest, TheChatServerButtonOpensTheDeploymentsLink) {
    // The link belongs to the class and not to one menu, so it is set before the scene is built.
    MainMenuUI::ChatServerLink = "https://chat.example.org/invite/vexor";
    OpenMenu();
    ASSERT_TRUE(MenuNode("MainMenu/MainView/ChatServer").ActiveSelf());
    ASSERT_TRUE(Press("MainMenu/MainView/ChatServer"));
    // Only the headless services record the opened addresses. A cast to a reference throws if
    // other services are current, so the test cannot pass by accident.
    auto& platform = dynamic_cast<engine::PlatformHeadless&>(engine::PlatformServices::Current());
    EXPECT_EQ(platform.OpenedUrls(),
              std::vector<std::string>{"https://chat.example.org/invite/vexor"});

    // Clearing the link checks the menu without it and also keeps it from reaching later tests.
    // The scene is loaded again so that a new menu reads the empty value.
    MainMenuUI::ChatServerLink.clear();
    ASSERT_TRUE(app.Scenes().Load("MainMenu"));
    app.Step(0);
    app.Step(0);
    EXPECT_FALSE(MenuNode("MainMenu/MainView/ChatServer").ActiveSelf()) << "no link, no button";
}

TEST_F(MainMenuTest, BackFromAMatchTheMenuStartsCleanAndKeepsTheName) {
    OpenMenu("Nova");
    ASSERT_TRUE(Press("MainMenu/MainView/NameView/Edit"));
    engine::InputField* field =
        MenuNode("MainMenu/MainView/NameChangeView/Field").GetComponent<engine::InputField>();
    // The underscore makes the name unacceptable, so the confirm button gives way to a text until
    // the name is corrected.
    field->SetText("Nova_2");
    EXPECT_FALSE(MenuNode("MainMenu/MainView/NameChangeView/Field/Button").ActiveSelf());
    EXPECT_TRUE(MenuNode("MainMenu/MainView/NameChangeView/Text (TMP)_1").ActiveSelf());
    field->SetText("Nova2");
    ASSERT_TRUE(Press("MainMenu/MainView/NameChangeView/Field/Button"));
    // The label changes at once; the router in this test sends no answer to the rename.
    EXPECT_EQ(TextOf("MainMenu/MainView/NameView/name"), "Nova2");

    // A match: the game scene, its state machine, the router session closed.
    match::GameplayManager* gm = match::GameplayManager::Make();
    // Leaves a mark in each piece of match state that the menu is expected to clear: room id,
    // players, host flag and state.
    gm->SetGameDetails(1, "ROOM42", nullptr);
    gm->AddPlayer(1, 3, 0, 0, false, "Nova2");
    gm->AddPlayer(2, 4, 0, 0, true, "Bot");
    gm->IsHost = true;
    gm->SetState(match::GameplayManager::State::Finished);
    ASSERT_TRUE(app.Scenes().Load("Game"));
    app.Step(0);
    // The session closes while the game scene is up, so opening it again is left to the returning
    // menu.
    Network::Disconnect();
    Advance(1);
    ASSERT_NE(app.GetEngine().FindRoot("Station"), nullptr);
    ASSERT_EQ(app.GetEngine().FindRoot("MainMenu"), nullptr);

    // The first session's join is already counted, so one more can only come from a new session.
    const auto joins = router.Count("JO");
    ASSERT_TRUE(app.Scenes().Load("MainMenu"));
    app.Step(0);
    ASSERT_TRUE(PumpUntil([&] { return router.Count("JO") == joins + 1; }))
        << "the session reopens";
    // The loading bar runs again on the way back, even though the profile is already known.
    Advance(2.5);
    Settle();
    ASSERT_EQ(match::GameplayManager::Make(), gm) << "the manager stays for the next room";
    EXPECT_TRUE(gm->GetPlayers().empty()) << "the next match starts from nothing";
    EXPECT_EQ(gm->GetState(), match::GameplayManager::State::WaitingForPlayers);
    EXPECT_FALSE(gm->IsHost);
    EXPECT_EQ(gm->GetGameDetails().RoomID, "");
    // The one request dates from OpenMenu; the new session must not ask again.
    EXPECT_EQ(router.Count("UG"), 1u) << "the profile is known";
    EXPECT_TRUE(menu->MainViewShown());
    EXPECT_EQ(TextOf("MainMenu/MainView/NameView/name"), "Nova2");
    EXPECT_TRUE(menu->RoomID.empty());
    // Play must be free again after the match, and its request must go out on the reopened
    // session.
    ASSERT_TRUE(Press("MainMenu/MainView/Play"));
    Settle();
    EXPECT_EQ(router.Count("NG"), 1u);
}

TEST_F(MainMenuTest, TheGameSceneWaitsForTheTransportOnceLoaded) {
    OpenMenu();
    // The event is raised by hand, without the room assignment that would normally create a game
    // transport along with it.
    core::EventManager::i()->Dispatch(core::EventNames::StartGameLoad, std::string("ROOM42"));
    Advance(1);
    LevelLoader* loader = LevelLoader::i();
    ASSERT_NE(loader, nullptr);
    // Loading and entering are separate steps: the scene is ready after a second, but the loader
    // holds it back and the menu stays active.
    EXPECT_TRUE(loader->Loaded());
    EXPECT_TRUE(menu->LoadingViewShown());
    EXPECT_EQ(app.Scenes().ActiveScene(), "MainMenu") << "no transport, no entry";
    EXPECT_EQ(app.GetEngine().FindRoot("Station"), nullptr);

    // After a cancel the prepared scene must not enter by itself, and the loader must not stand in
    // the way of a direct load.
    loader->Cancel();
    Advance(0.5);
    EXPECT_EQ(app.Scenes().ActiveScene(), "MainMenu");
    ASSERT_TRUE(app.Scenes().Load("Game")) << "a cancelled load holds no later one";
    Advance(0.5);
    EXPECT_EQ(app.Scenes().ActiveScene(), "Game");
}

}  // namespace
}  // namespace vexor::frontend
