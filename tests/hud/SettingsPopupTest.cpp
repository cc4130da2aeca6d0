/*
 * Opens the settings, rate-us and wait popups through the manager and clicks their buttons by node
 * path. Results are read from the places the popups act on: the stored settings, the engine's
 * target frame rate, the sound manager, the active scene and the headless platform's record of
 * opened addresses and quit requests. Settings persist within a test, so cases in a loop set or
 * delete the keys they depend on before opening anything.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "PopupTestApp.h"
#include "audio/SoundManager.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "hud/GenericPopup.h"
#include "hud/PopupLinks.h"
#include "hud/RateUsPopup.h"
#include "hud/SettingsPopup.h"
#include "hud/WaitPopup.h"

namespace vexor::hud {
namespace {

using testing::PopupTest;

class SettingsPopupTest : public PopupTest {
  protected:
    SettingsPopup& OpenSettings() {
        manager->Open(Popup::Settings);
        return *Get<SettingsPopup>(Popup::Settings);
    }
};

TEST_F(SettingsPopupTest, SwitchesShowTheStoredSettings) {
    struct Case {
        // An empty optional means the key is absent from the settings, which is a different case
        // from a stored 0.
        std::optional<int> muteSound;
        std::optional<int> fps;
        bool soundOn;
        bool fpsOn;
    };
    // Of these values only 1 mutes; 2 still counts as sound on. The frame rate switch is on for 30
    // and for no stored value, and off for 60 and for 45.
    const Case cases[] = {
        {std::nullopt, std::nullopt, true, true},
        {1, 60, false, false},
        {0, 30, true, true},
        {2, 45, true, false},
    };
    for (const Case& c : cases) {
        // Packs both values into one number, with -1 for an absent key: {1, 60} traces as 160 and
        // the first case as -101.
        SCOPED_TRACE(c.muteSound.value_or(-1) * 100 + c.fps.value_or(-1));
        // Without the deletes, an absent value would still show what the previous case stored.
        Settings().DeleteKey("MuteSound");
        Settings().DeleteKey("FPS");
        if (c.muteSound)
            Settings().SetInt("MuteSound", *c.muteSound);
        if (c.fps)
            Settings().SetInt("FPS", *c.fps);
        SettingsPopup& popup = OpenSettings();
        EXPECT_EQ(popup.SoundToggle()->IsOn(), c.soundOn);
        EXPECT_EQ(popup.FpsToggle()->IsOn(), c.fpsOn);
        EXPECT_EQ(popup.PerformanceNotice()->GetNode().ActiveSelf(), !c.fpsOn);
        manager->Close(Popup::Settings);
    }
    // A null instance proves that setting the switches from the stored values did not run the code
    // behind a sound click, which does bring the manager into being.
    EXPECT_EQ(audio::SoundManager::i(), nullptr) << "showing the switches changes nothing";
}

// Nothing is stored at the start, so both switches begin on. The first click on the frame rate
// switch therefore turns it off and stores 60, and the second brings back 30; the sound switch
// goes to 1 and back to 0 likewise.
TEST_F(SettingsPopupTest, TogglesStoreFrameRateAndMuteSwitch) {
    SettingsPopup& popup = OpenSettings();
    ASSERT_TRUE(popup.FpsToggle()->Click());
    EXPECT_EQ(Settings().GetInt("FPS"), 60);
    EXPECT_EQ(app.GetEngine().TargetFrameRate(), 60);
    EXPECT_TRUE(popup.PerformanceNotice()->GetNode().ActiveSelf());
    ASSERT_TRUE(popup.FpsToggle()->Click());
    EXPECT_EQ(Settings().GetInt("FPS"), 30);
    EXPECT_EQ(app.GetEngine().TargetFrameRate(), 30);
    EXPECT_FALSE(popup.PerformanceNotice()->GetNode().ActiveSelf());

    ASSERT_TRUE(popup.SoundToggle()->Click());
    EXPECT_EQ(Settings().GetInt("MuteSound"), 1);
    ASSERT_NE(audio::SoundManager::i(), nullptr);
    EXPECT_TRUE(audio::SoundManager::i()->IsMute());
    ASSERT_TRUE(popup.SoundToggle()->Click());
    EXPECT_EQ(Settings().GetInt("MuteSound"), 0);
    EXPECT_FALSE(audio::SoundManager::i()->IsMute());
}

TEST_F(SettingsPopupTest, QuitAsksToQuitInTheMenuAndToLeaveInAMatch) {
    struct Case {
        const char* scene;
        const char* header;
        const char* message;
    };
    const Case cases[] = {
        {"MainMenu", "Quit Game", "Are you sure you want to quit the game?"},
        {"Game", "Leave Room!", "Are you sure you want to leave the room?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        LoadScene(c.scene);
        SettingsPopup& settings = OpenSettings();
        ASSERT_TRUE(Click(settings, "Body/Quit"));
        auto* generic = Get<GenericPopup>(Popup::Generic);
        ASSERT_TRUE(manager->IsOpen(Popup::Generic));
        // Compares pointers, so the popup must hold the very object YesNoData hands out and not an
        // equal copy.
        EXPECT_EQ(generic->CurrentData(), GenericPopup::YesNoData().get());
        EXPECT_EQ(generic->HeaderText()->text, c.header);
        EXPECT_EQ(generic->MessageText()->text, c.message);

        // No closes the question only.
        ASSERT_TRUE(Click(*generic, "Body/Dialog/No"));
        EXPECT_FALSE(manager->IsOpen(Popup::Generic));
        EXPECT_TRUE(manager->IsOpen(Popup::Settings));
        // Closes the popup before the next case loads its scene and opens it again.
        manager->Close(Popup::Settings);
    }

    // In a match, Yes goes back to the menu without quitting.
    SettingsPopup& settings = OpenSettings();
    // The loop's last case loaded "Game", so this question is the one about leaving the room.
    ASSERT_TRUE(Click(settings, "Body/Quit"));
    ASSERT_TRUE(Click(*Get<GenericPopup>(Popup::Generic), "Body/Dialog/Yes"));
    // The new scene is checked after a step, the same order LoadScene uses.
    app.Step();
    EXPECT_EQ(app.Scenes().ActiveScene(), "MainMenu");
    EXPECT_FALSE(platform->QuitRequested());

    // In the menu, Yes quits.
    ASSERT_TRUE(Click(OpenSettings(), "Body/Quit"));
    ASSERT_TRUE(Click(*Get<GenericPopup>(Popup::Generic), "Body/Dialog/Yes"));
    EXPECT_TRUE(platform->QuitRequested());
}

TEST_F(SettingsPopupTest, PrivacyOpensTheStoredAddressAndCloses) {
    ASSERT_TRUE(Click(OpenSettings(), "Body/Privacy"));
    // Compares the whole list, so a click that opened the page twice would fail too.
    EXPECT_EQ(platform->OpenedUrls(),
              (std::vector<std::string>{std::string(PopupLinks::kDefaultPrivacyPolicy)}));
    EXPECT_FALSE(manager->IsOpen(Popup::Settings));

    // A stored address takes the place of the default at the next click, with no restart in
    // between.
    Settings().SetString(PopupLinks::kPrivacyPolicyKey, "https://vexor.example/p2");
    ASSERT_TRUE(Click(OpenSettings(), "Body/Privacy"));
    EXPECT_EQ(platform->OpenedUrls().back(), "https://vexor.example/p2");
    ASSERT_TRUE(Click(OpenSettings(), "Body/Back"));
    EXPECT_FALSE(manager->IsOpen(Popup::Settings));
}

using RateUsPopupTest = PopupTest;

TEST_F(RateUsPopupTest, TimedRequestComesOnGamesOneElevenAndSoOnOnce) {
    struct Case {
        int played;
        int shown;
        int done;
        bool due;
    };
    // A request is due when the played count is one above a multiple of ten, is greater than the
    // shown count, and done is 0. So 21/11 is due, 12/1 is not, 1/1 is not asked again, and -9/-20
    // is due because -9 is -10 + 1. With INT_MIN, subtracting one in plain int arithmetic would
    // overflow.
    const Case cases[] = {
        {0, 0, 0, false},       {1, 0, 0, true},    {1, 1, 0, false},  {2, 1, 0, false},
        {11, 1, 0, true},       {12, 1, 0, false},  {21, 11, 0, true}, {11, 1, 1, false},
        {INT_MIN, 0, 0, false}, {-9, -20, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.played << "/" << c.shown << "/" << c.done);
        Settings().SetInt("NumberOfGamesPlayed", c.played);
        Settings().SetInt("RateUsShownTimes", c.shown);
        Settings().SetInt("RateUsDone", c.done);
        EXPECT_EQ(RateUsPopup::TimedRequestDue(), c.due);
    }
}

TEST_F(RateUsPopupTest, ShowingRecordsTheGameCountSoItWaitsForGameEleven) {
    Settings().SetInt("NumberOfGamesPlayed", 1);
    ASSERT_TRUE(RateUsPopup::TimedRequestDue());
    manager->Open(Popup::RateUs);
    // The stored 1 equals the games played, so the same game count cannot bring the request up a
    // second time.
    EXPECT_EQ(Settings().GetInt("RateUsShownTimes"), 1);
    EXPECT_FALSE(RateUsPopup::TimedRequestDue());

    ASSERT_TRUE(Click(*Get<RateUsPopup>(Popup::RateUs), "Body/Close"));
    EXPECT_FALSE(manager->IsOpen(Popup::RateUs));
    // Closing without rating leaves the requests running, which is why game eleven is due below.
    EXPECT_EQ(Settings().GetInt("RateUsDone"), 0);
    Settings().SetInt("NumberOfGamesPlayed", 11);
    EXPECT_TRUE(RateUsPopup::TimedRequestDue());
}

TEST_F(RateUsPopupTest, RatingOpensTheStoreAndEndsTheRequests) {
    Settings().SetInt("NumberOfGamesPlayed", 11);
    manager->Open(Popup::RateUs);
    ASSERT_TRUE(Click(*Get<RateUsPopup>(Popup::RateUs), "Body/RateUs"));
    EXPECT_EQ(platform->OpenedUrls(),
              (std::vector<std::string>{std::string(PopupLinks::kDefaultStorePage)}));
    EXPECT_EQ(Settings().GetInt("RateUsDone"), 1);
    EXPECT_FALSE(manager->IsOpen(Popup::RateUs));
    // By the count alone 21 would be due, as in the 21/11 case above; the done flag is what holds
    // it back.
    Settings().SetInt("NumberOfGamesPlayed", 21);
    EXPECT_FALSE(RateUsPopup::TimedRequestDue());
}

using WaitPopupTest = PopupTest;

// The spinner reference stays usable after Close because the popup's node is deactivated and not
// destroyed. The second run must leave the angle exactly as it was.
TEST_F(WaitPopupTest, SpinsWhileShown) {
    manager->Open(Popup::Wait);
    BasePopup& wait = *manager->GetPopup(Popup::Wait);
    engine::Node& spinner = *wait.GetNode().Find("Spinner");
    app.Run(0.5);
    const float turned = spinner.LocalRotation().z;
    EXPECT_NE(turned, 0);
    manager->Close(Popup::Wait);
    app.Run(0.5);
    EXPECT_EQ(spinner.LocalRotation().z, turned);
    EXPECT_FALSE(wait.GetNode().ActiveSelf());
}

}  // namespace
}  // namespace vexor::hud
