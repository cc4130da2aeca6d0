/*
 * Tests how the popup manager opens, caches, counts and drops popups, within one scene and across
 * scene changes. Requests go in through Open and Close; the results are read from the manager's
 * state and from the popup nodes under PopupLayer. A closed popup is kept and reused while its
 * scene lives, and a scene change discards it. Requests made during a load wait for its end and
 * lose their data.
 */
#include <gtest/gtest.h>

#include "PopupTestApp.h"
#include "engine/ui/Text.h"
#include "hud/GenericPopup.h"
#include "hud/SettingsPopup.h"

namespace vexor::hud {
namespace {

using testing::PopupTest;
using PopupManagerTest = PopupTest;

std::shared_ptr<GenericPopup::Data> ErrorData(std::string header, std::string message) {
    return std::make_shared<GenericPopup::Data>(GenericPopupType::Error, std::move(header),
                                                std::move(message));
}

TEST_F(PopupManagerTest, OpensUnderThePopupLayerAndReusesTheCachedPopup) {
    manager->Open(Popup::Wait);
    BasePopup* wait = manager->GetPopup(Popup::Wait);
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(manager->IsOpen(Popup::Wait));
    EXPECT_TRUE(wait->GetNode().ActiveSelf());
    EXPECT_EQ(wait->GetNode().Parent(), app.GetEngine().FindRoot("PopupLayer"));

    manager->Close(Popup::Wait);
    EXPECT_FALSE(manager->IsOpen(Popup::Wait));
    EXPECT_FALSE(wait->GetNode().ActiveSelf()) << "hidden, not destroyed";
    manager->Open(Popup::Wait);
    // The same address proves that the hidden popup was shown again and no second one was built.
    EXPECT_EQ(manager->GetPopup(Popup::Wait), wait);
    EXPECT_TRUE(wait->GetNode().ActiveSelf());
}

TEST_F(PopupManagerTest, CounterResetsOnlyWhenTheLastPopupCloses) {
    manager->Open(Popup::Wait);
    manager->Open(Popup::Settings);
    EXPECT_EQ(manager->PopupCounter(), 2);

    manager->Close(Popup::Wait);
    EXPECT_TRUE(manager->IsOpen(Popup::Settings));
    // The counter is not the number of popups open now. It rises with each one opened and ignores
    // a close while another is still open: 1, 2, still 2, then 0 with the last.
    EXPECT_EQ(manager->PopupCounter(), 2);
    manager->Close(Popup::RateUs);  // not open: nothing happens
    EXPECT_EQ(manager->PopupCounter(), 2);

    manager->Close(Popup::Settings);
    EXPECT_EQ(manager->PopupCounter(), 0);
    manager->Open(Popup::Generic, ErrorData("error", "x"));
    EXPECT_EQ(manager->PopupCounter(), 1);
}

TEST_F(PopupManagerTest, ASecondRequestForAnOpenKindKeepsTheFirstMessage) {
    manager->Open(Popup::Generic,
                  ErrorData("sorry", "The room you are trying to join is already full."));
    // Generic is already open, so this request is dropped whole: neither the data, the visible
    // panel nor the counter may change.
    manager->Open(Popup::Generic, GenericPopup::DisconnectedData());

    auto* generic = Get<GenericPopup>(Popup::Generic);
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(generic->CurrentData()->Type, GenericPopupType::Error);
    EXPECT_TRUE(generic->Panel(GenericPopupType::Error)->ActiveSelf());
    EXPECT_FALSE(generic->Panel(GenericPopupType::Disconnected)->ActiveSelf());
    EXPECT_EQ(generic->ErrorMessage()->text, "The room you are trying to join is already full.");
    EXPECT_EQ(manager->PopupCounter(), 1);
}

TEST_F(PopupManagerTest, ASceneChangeDropsOpenPopupsAndTheirObjects) {
    manager->Open(Popup::Settings);
    // The handle turns false once its object is destroyed. A raw pointer would dangle after the
    // scene change and could not be tested.
    engine::Ref<BasePopup> settings = manager->GetPopup(Popup::Settings);

    LoadScene("Game");
    EXPECT_FALSE(manager->IsOpen(Popup::Settings));
    EXPECT_EQ(manager->PopupCounter(), 0);
    EXPECT_FALSE(settings) << "the old scene's popup object is gone";

    manager->Open(Popup::Settings);
    BasePopup* rebuilt = manager->GetPopup(Popup::Settings);
    // The cache must not hand back the destroyed popup, so a new one is built under the new
    // scene's layer.
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->GetNode().Parent(), app.GetEngine().FindRoot("PopupLayer"));
}

TEST_F(PopupManagerTest, RequestsDuringASceneLoadOpenAfterItWithoutTheirData) {
    // The new scene's own set-up asks for popups while the manager is busy.
    app.Scenes().Register("Game", [this](engine::Engine& e) {
        CreatePopupLayer(e);
        EXPECT_TRUE(manager->Busy());
        // Both requests are only noted here, which is why nothing is open yet inside the callback.
        // Just the kind survives the wait, not the message.
        manager->Open(Popup::Settings);
        manager->Open(Popup::Generic, ErrorData("oops!", "You have been kicked out of the room!"));
        EXPECT_FALSE(manager->IsOpen(Popup::Settings));
    });
    LoadScene("Game");

    EXPECT_FALSE(manager->Busy());
    EXPECT_TRUE(manager->IsOpen(Popup::Settings));
    EXPECT_TRUE(manager->IsOpen(Popup::Generic));
    // The waiting requests are counted like ordinary ones when they open.
    EXPECT_EQ(manager->PopupCounter(), 2);
    auto* generic = Get<GenericPopup>(Popup::Generic);
    EXPECT_EQ(generic->CurrentData(), nullptr) << "the data was dropped";
    // Without data it shows the error panel's own texts, which can be
    // dismissed.
    EXPECT_TRUE(generic->Panel(GenericPopupType::Error)->ActiveSelf());
    EXPECT_NE(generic->ErrorMessage()->text, "You have been kicked out of the room!");
    // The button has to close the popup even though no data was given.
    EXPECT_TRUE(Click(*generic, "Body/Panels/Error/Ok"));
    EXPECT_FALSE(manager->IsOpen(Popup::Generic));
}

TEST_F(PopupManagerTest, AKindWithoutAPrefabOpensNothing) {
    manager->Open(Popup::PlayerCustomization);  // registered by the customization screens
    EXPECT_FALSE(manager->IsOpen(Popup::PlayerCustomization));
    // A failed open must not raise the counter, since no close would follow to reset it.
    EXPECT_EQ(manager->PopupCounter(), 0);

    // A prefab whose root carries another kind of popup is refused too.
    app.GetResources().Register("Popups/PlayerCustomization", &SettingsPopup::BuildPrefab);
    manager->Open(Popup::PlayerCustomization);
    // The prefab can now be found, but its root carries a SettingsPopup, so finding one is not
    // enough for the kind to count as open.
    EXPECT_FALSE(manager->IsOpen(Popup::PlayerCustomization));
}

}  // namespace
}  // namespace vexor::hud
