/*
 * Opens the shared popup through the popup manager with different data and checks its panels,
 * texts, buttons and slide animation. Data carries the type, optional texts and optional actions:
 * the type picks the panel, missing or blank texts get defaults, and a click runs the matching
 * action or a built-in one. Open hands back the manager's popup, and Close starts a slide-out, so
 * the node stays active until enough time has run. Tests that reopen the popup depend on nothing
 * from the previous data or animation surviving.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "PopupTestApp.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "hud/GenericPopup.h"
#include "hud/PopupLinks.h"

namespace vexor::hud {
namespace {

using testing::PopupTest;
using Data = GenericPopup::Data;

class GenericPopupTest : public PopupTest {
  protected:
    // The manager takes over this reference to the data, so a test that needs the data afterwards
    // must keep its own copy of the pointer.
    GenericPopup& Open(std::shared_ptr<Data> data) {
        manager->Open(Popup::Generic, std::move(data));
        return *Get<GenericPopup>(Popup::Generic);
    }

    // Returning a list lets a test demand exactly one active panel. The loop covers types 0 to 5,
    // each of which must have a panel; a new type needs a higher bound or its panel goes
    // unchecked.
    static std::vector<GenericPopupType> ActivePanels(const GenericPopup& popup) {
        std::vector<GenericPopupType> active;
        for (int type = 0; type <= 5; ++type) {
            if (popup.Panel(GenericPopupType(type))->ActiveSelf())
                active.push_back(GenericPopupType(type));
        }
        return active;
    }

    // A text inside a hidden panel counts as not shown, even if its own node is active.
    static bool Shown(engine::Behaviour* part) { return part->GetNode().ActiveInHierarchy(); }
};

TEST_F(GenericPopupTest, EachTypeShowsItsOwnPanelAndTexts) {
    struct Case {
        const char* name;
        std::shared_ptr<Data> data;
        // A pointer to the getter lets a row say which text it expects; it is called on the popup
        // once that is open.
        engine::Text* (GenericPopup::*field)() const;
        std::string expected;
    };
    // A missing text, unlike a given one, asks for the default of the type, such as "oops!" as an
    // error's title.
    const auto make = [](GenericPopupType type, std::optional<std::string> header,
                         std::optional<std::string> message) {
        return std::make_shared<Data>(type, std::move(header), std::move(message));
    };
    const Case cases[] = {
        {"error title", make(GenericPopupType::Error, "error", "Invite code is invalid!"),
         &GenericPopup::ErrorTitle, "error"},
        {"error message", make(GenericPopupType::Error, "error", "Invite code is invalid!"),
         &GenericPopup::ErrorMessage, "Invite code is invalid!"},
        {"error default title", make(GenericPopupType::Error, std::nullopt, std::nullopt),
         &GenericPopup::ErrorTitle, "oops!"},
        {"update message", make(GenericPopupType::NewUpdate, std::nullopt, "Version 2 is out"),
         &GenericPopup::NewUpdateMessage, "Version 2 is out"},
        {"server error default header", GenericPopup::ServerErrorData(), &GenericPopup::HeaderText,
         "Server Error"},
        {"yes/no header", make(GenericPopupType::YesNo, "Quit Game", "Sure?"),
         &GenericPopup::HeaderText, "Quit Game"},
        {"yes/no message", make(GenericPopupType::YesNo, "Quit Game", "Sure?"),
         &GenericPopup::MessageText, "Sure?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GenericPopup& popup = Open(c.data);
        // The list must hold this one type, so a panel left active by the previous row fails the
        // check too.
        EXPECT_EQ(ActivePanels(popup), std::vector{c.data->Type});
        EXPECT_EQ(((popup.*c.field)())->text, c.expected);
        EXPECT_TRUE(Shown((popup.*c.field)()));
        // No time is run after closing, so the next row opens the popup without waiting for the
        // slide-out.
        manager->Close(Popup::Generic);
    }
}

// A failure popup never shows an empty text: what it shows is what the log
// of a run without a window prints.
TEST_F(GenericPopupTest, BlankTextsFallBackAndTheShownTextsAreTheLoggedOnes) {
    struct Case {
        std::shared_ptr<Data> data;
        engine::Text* (GenericPopup::*header)() const;
        engine::Text* (GenericPopup::*message)() const;
        std::string expectedHeader;
        std::string expectedMessage;
    };
    // A message of a space and a line break counts as blank and gets the default. The two
    // Disconnected rows have null getters, which sends them to the lookup by node name below.
    const Case cases[] = {
        {std::make_shared<Data>(GenericPopupType::Error, "", " \n"), &GenericPopup::ErrorTitle,
         &GenericPopup::ErrorMessage, "oops!", "Something went wrong..."},
        {std::make_shared<Data>(GenericPopupType::ServerError, "", ""), &GenericPopup::HeaderText,
         &GenericPopup::MessageText, "Server Error",
         "Something went wrong on our side. Please try again later."},
        {std::make_shared<Data>(GenericPopupType::Disconnected, std::nullopt,
                                "The connection to the room timed out."),
         nullptr, nullptr, "Disconnected", "The connection to the room timed out."},
        {GenericPopup::DisconnectedData(), nullptr, nullptr, "Disconnected",
         "You lost the connection to the room."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedMessage);
        // The texts are worked out from the data alone, before the popup opens, and the opened
        // popup must then show the same message.
        const GenericPopup::Texts texts = GenericPopup::TextsOf(*c.data);
        EXPECT_EQ(texts.header, c.expectedHeader);
        EXPECT_EQ(texts.message, c.expectedMessage);
        GenericPopup& popup = Open(c.data);
        if (c.header) {
            EXPECT_EQ((popup.*c.header)()->text, c.expectedHeader);
            EXPECT_EQ((popup.*c.message)()->text, c.expectedMessage);
        } else {
            // The disconnected panel's message is found by its node name, and its header is
            // checked through TextsOf alone.
            engine::Node* message =
                popup.Panel(GenericPopupType::Disconnected)->FindChild("Message");
            EXPECT_EQ(message->GetComponent<engine::Text>()->text, c.expectedMessage);
        }
        manager->Close(Popup::Generic);
    }
}

TEST_F(GenericPopupTest, QuestionButtonsFollowTheActionsGiven) {
    struct Case {
        GenericPopupType type;
        bool yesAction;
        bool noAction;
        bool yesShown;
        bool noShown;
    };
    // A question button shows if its action is set. The server error is the exception: with
    // neither action it still shows Yes, so that there is a way out.
    const Case cases[] = {
        {GenericPopupType::YesNo, true, false, true, false},
        {GenericPopupType::YesNo, false, true, false, true},
        {GenericPopupType::YesNo, true, true, true, true},
        {GenericPopupType::ServerError, false, false, true, false},
    };
    for (const Case& c : cases) {
        // Builds a number that identifies the row on failure: the type times ten, plus 2 for a Yes
        // action and 1 for a No action, so both together add 3.
        SCOPED_TRACE(static_cast<int>(c.type) * 10 + c.yesAction * 2 + c.noAction);
        auto data = std::make_shared<Data>(c.type, "h", "m");
        // An empty action is enough, because visibility depends on whether one is set and not on
        // what it does.
        if (c.yesAction)
            data->OnClickYes = [](GenericPopup&) {};
        if (c.noAction)
            data->OnClickNo = [](GenericPopup&) {};
        GenericPopup& popup = Open(data);
        EXPECT_EQ(Shown(popup.YesButton()), c.yesShown);
        EXPECT_EQ(Shown(popup.NoButton()), c.noShown);
        manager->Close(Popup::Generic);
    }
    // Panels without questions hide the question's parts.
    GenericPopup& error = Open(std::make_shared<Data>(GenericPopupType::Error, "e", "m"));
    EXPECT_FALSE(Shown(error.YesButton()));
    EXPECT_FALSE(Shown(error.HeaderText()));
}

TEST_F(GenericPopupTest, ConfirmButtonsRunTheDataActionsWithThePopup) {
    auto data = std::make_shared<Data>(GenericPopupType::YesNo, "h", "m");
    std::vector<std::string> ran;
    GenericPopup* seen = nullptr;
    // This action leaves the popup open on purpose, while the No action closes it, so the checks
    // can tell that running an action does not itself close anything.
    data->OnClickYes = [&](GenericPopup& popup) {
        ran.push_back("yes");
        seen = &popup;
    };
    data->OnClickNo = [&](GenericPopup& popup) {
        ran.push_back("no");
        manager->Close(popup.Type);
    };
    GenericPopup& popup = Open(data);
    EXPECT_TRUE(Click(popup, "Body/Dialog/Yes"));
    EXPECT_EQ(seen, &popup);
    EXPECT_TRUE(manager->IsOpen(Popup::Generic)) << "the action decides whether it closes";
    EXPECT_TRUE(Click(popup, "Body/Dialog/No"));
    // Comparing the whole list checks the order and also that neither action ran twice.
    EXPECT_EQ(ran, (std::vector<std::string>{"yes", "no"}));
    EXPECT_FALSE(manager->IsOpen(Popup::Generic));

    // An error popup's OK runs its Yes action.
    auto error = std::make_shared<Data>(GenericPopupType::Error, "sorry", "full");
    int confirmed = 0;
    error->OnClickYes = [&](GenericPopup&) { ++confirmed; };
    EXPECT_TRUE(Click(Open(error), "Body/Panels/Error/Ok"));
    EXPECT_EQ(confirmed, 1);
}

TEST_F(GenericPopupTest, AConfirmWithoutAnActionCloses) {
    // The server-error popup has no actions, yet its button is shown: it
    // must not trap the player.
    EXPECT_TRUE(Click(Open(GenericPopup::ServerErrorData()), "Body/Dialog/Yes"));
    EXPECT_FALSE(manager->IsOpen(Popup::Generic));
}

TEST_F(GenericPopupTest, PanelButtonsGoHomeUpdateOrQuit) {
    // Outside the Game scene Home just closes the popup. From the Game scene it also leads to the
    // menu, which is checked after a step.
    EXPECT_TRUE(Click(Open(GenericPopup::DisconnectedData()), "Body/Panels/Disconnected/Home"));
    EXPECT_FALSE(manager->IsOpen(Popup::Generic));
    EXPECT_FALSE(platform->QuitRequested());
    LoadScene("Game");
    EXPECT_TRUE(Click(Open(GenericPopup::DisconnectedData()), "Body/Panels/Disconnected/Home"));
    app.Step();
    EXPECT_EQ(app.Scenes().ActiveScene(), "MainMenu");

    auto later = std::make_shared<Data>(GenericPopupType::NewUpdate, std::nullopt, "v2");
    EXPECT_TRUE(Click(Open(later), "Body/Panels/NewUpdate/Later"));
    EXPECT_FALSE(manager->IsOpen(Popup::Generic));
    EXPECT_TRUE(platform->OpenedUrls().empty());
    // The checks that nothing has quit must come before the Update click, which does request it.
    EXPECT_FALSE(platform->QuitRequested());

    // The store address is read from the settings, so it is stored before the click. The single
    // expected entry also confirms that one click opens the page once.
    Settings().SetString(PopupLinks::kStorePageKey, "https://store.example/vexor");
    EXPECT_TRUE(Click(Open(GenericPopup::UpdateData()), "Body/Panels/Update/Update"));
    EXPECT_EQ(platform->OpenedUrls(), (std::vector<std::string>{"https://store.example/vexor"}));
    EXPECT_TRUE(platform->QuitRequested());
}

TEST_F(GenericPopupTest, SlidesInAndOutAndAQuickReopenStaysUp) {
    GenericPopup& popup = Open(GenericPopup::DisconnectedData());
    engine::Node& body = *popup.Body();
    // The popup opens 1000 units above its resting place, so with an opening height of 1000 the
    // rest height would be 0. It must be read before any time runs.
    const Vec2 rest = body.AnchoredPosition() - Vec2{0, 1000};
    EXPECT_FLOAT_EQ(popup.Overlay()->Alpha(), 0);
    // This is long enough for the whole slide; the overlay ends at 0.7, not at full opacity.
    app.Run(0.35);
    EXPECT_EQ(body.AnchoredPosition(), rest);
    EXPECT_FLOAT_EQ(popup.Overlay()->Alpha(), 0.7f);

    manager->Close(Popup::Generic);
    EXPECT_TRUE(popup.GetNode().ActiveSelf()) << "it slides away first";
    app.Run(0.35);
    EXPECT_FALSE(popup.GetNode().ActiveSelf());
    // Back at the starting offset, so the next opening slides in from the same place.
    EXPECT_EQ(body.AnchoredPosition(), (rest + Vec2{0, 1000}));

    // Closed and opened again before the slide-out ends.
    Open(GenericPopup::DisconnectedData());
    // A tenth of a second leaves the slide unfinished, so both the close and the reopen interrupt
    // a movement under way.
    app.Run(0.1);
    manager->Close(Popup::Generic);
    app.Run(0.1);
    Open(GenericPopup::DisconnectedData());
    // Runs well past the end of the interrupted slide-out: if that were still alive, it would hide
    // the popup or move it away by now.
    app.Run(0.5);
    EXPECT_TRUE(popup.GetNode().ActiveSelf());
    EXPECT_EQ(body.AnchoredPosition(), rest);
}

}  // namespace
}  // namespace vexor::hud
