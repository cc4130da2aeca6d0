// The camera view in the sabotage scene, driven by the server's camera
// answers as they arrive: pages and arrows, the scene cameras on only while
// shown, the blinking lights for anyone's answers and the release of a
// meeting.

#include <gtest/gtest.h>

#include "engine/scene/Camera.h"
#include "engine/ui/Button.h"
#include "sabotage/SabotageScene.h"
#include "sabotage/SecurityCameraManager.h"

namespace vexor::sabotage::testing {
namespace {

// Checks that the camera view obeys the server's answers and not the player's clicks. A click only
// asks and sets a flag in the HUD; the answer, fed in through the scene, makes the HUD call its
// showSecurityCamera link, which toggles the view. Closing works the same way. The fixture builds
// the view on the scene's map canvas, connects that link and starts a game where the local player
// is not the Vexor.
class SecurityCameraManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        view = &SecurityCameraManager::Build(*scene.mapCanvas, scene.map, *scene.hud);
        // The HUD reaches the view only through this link, so it has to be set before the first
        // answer arrives.
        scene.hud->links.showSecurityCamera = [this](bool show) { view->Toggle(show); };
        scene.Start(/*vexor=*/false);
    }

    // The answer holds only success and no player, so the HUD's own flag has to decide whether it
    // was meant for this client.
    void Access(bool success) {
        scene.Receive(GameUDPEndpoints::AccessCamera, [success](auto& fbb) {
            return UDPPackets::CreateAccessCameraAck(fbb, success);
        });
    }
    // The count says how many players still watch after the release, and it decides whether the
    // lights keep blinking.
    void Release(int stillWatching) {
        scene.Receive(GameUDPEndpoints::ReleaseCamera, [stillWatching](auto& fbb) {
            return UDPPackets::CreateReleaseCameraAck(fbb, true, stillWatching);
        });
    }
    // Needs both steps: the click sets the flag and the answer opens the view. A failed ASSERT
    // leaves only this helper, not the test that called it.
    void Open() {
        scene.hud->OnClickCamera();
        Access(true);
        ASSERT_TRUE(Shown());
    }
    bool Shown() const { return view->GetNode().ActiveSelf(); }
    // True when every light is on, so a false result means at least one is off.
    bool Lit() const {
        for (const engine::Node* blink : scene.blinks)
            if (!blink->ActiveSelf())
                return false;
        return true;
    }
    static bool On(const engine::Ref<engine::Node>& node) { return node.Get()->ActiveSelf(); }
    // Looks at each camera node's own switch and not at its parents'.
    int CamerasOn() const {
        int on = 0;
        for (const auto& camera : view->GetParts().cameras)
            on += camera.Get()->GetNode().ActiveSelf() ? 1 : 0;
        return on;
    }
    // Clicks the shown button `name`; false when none is shown.
    bool Press(std::string_view name) {
        // The search without an argument passes over hidden buttons. A greyed arrow is such a
        // case, which is why pressing it gives false.
        for (auto* b : view->GetNode().GetComponentsInChildren<engine::Button>())
            if (b->GetNode().Name() == name)
                return b->Click();
        return false;
    }
    // Page 1 with the right arrow enabled, or page 2 with the left one.
    void ExpectPage(int page) {
        const auto& p = view->GetParts();
        EXPECT_EQ(On(p.Screen1), page == 1);
        EXPECT_EQ(On(p.Screen2), page == 2);
        EXPECT_EQ(On(p.RightArrowActive), page == 1);
        EXPECT_EQ(On(p.RightArrowInActive), page == 2);
        EXPECT_EQ(On(p.LeftArrowActive), page == 2);
        EXPECT_EQ(On(p.LeftArrowInActive), page == 1);
    }

    SabotageScene scene;
    SecurityCameraManager* view = nullptr;
};

TEST_F(SecurityCameraManagerTest, TheCamerasStandAtTheStationsSpotsAndAreOffWhileHidden) {
    // The sizes are compared first because the loop indexes both lists with the same n.
    ASSERT_EQ(scene.map.cameras.size(), SecurityCameraManager::kCameras);
    for (std::size_t n = 0; n < SecurityCameraManager::kCameras; ++n) {
        const engine::Camera* camera = view->GetParts().cameras[n].Get();
        ASSERT_NE(camera, nullptr) << n;
        EXPECT_EQ(camera->GetNode().WorldPosition().x, scene.map.cameras[n].position.x) << n;
        EXPECT_EQ(camera->GetNode().WorldPosition().y, scene.map.cameras[n].position.y) << n;
        EXPECT_EQ(camera->orthographicSize, scene.map.cameras[n].viewSize) << n;
        // Ties each camera to its screen: the texture it draws into, prefixed with "camera:", must
        // be the sprite name used for feed n.
        EXPECT_EQ("camera:" + camera->targetTexture, SecurityCameraManager::FeedSprite(n)) << n;
    }
    EXPECT_FALSE(Shown());
    EXPECT_EQ(CamerasOn(), 0);
}

TEST_F(SecurityCameraManagerTest, EveryOpeningStartsOnPageOneAndTheArrowsTurnThePages) {
    Open();
    EXPECT_EQ(CamerasOn(), 4);
    EXPECT_TRUE(Lit());
    ExpectPage(1);
    EXPECT_FALSE(Press("FocusLeft")) << "greyed on page 1";
    ASSERT_TRUE(Press("FocusRight"));
    ExpectPage(2);
    EXPECT_FALSE(view->left);
    EXPECT_FALSE(Press("FocusRight")) << "greyed on page 2";
    ASSERT_TRUE(Press("FocusLeft"));
    ExpectPage(1);
    // Leaves page 2 open before closing, so that page 1 after the second opening proves a reset.
    ASSERT_TRUE(Press("FocusRight"));

    ASSERT_TRUE(Press("Close"));  // asks; the answer closes
    EXPECT_EQ(scene.sink.Count(GameUDPEndpoints::ReleaseCamera), 1);
    EXPECT_TRUE(Shown());
    Release(0);
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(scene.hud->IsCameraAccess());
    EXPECT_EQ(CamerasOn(), 0);
    EXPECT_FALSE(Lit());

    Open();
    ExpectPage(1);
}

TEST_F(SecurityCameraManagerTest, AnotherPlayersAnswersSetOnlyTheBlinkingLights) {
    // Nobody clicked here, so the flag is unset and the answer may change only the lights.
    Access(true);  // someone else watches
    EXPECT_TRUE(Lit());
    EXPECT_FALSE(Shown());
    Release(1);  // one still watches
    EXPECT_TRUE(Lit());
    Release(0);
    EXPECT_FALSE(Lit());

    Open();
    Release(1);  // our view closes although another still watches
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(Lit());
}

TEST_F(SecurityCameraManagerTest, ARefusedAccessClearsTheFlagSoTheButtonCanAskAgain) {
    scene.hud->OnClickCamera();
    // The flag is set by the click, before any answer.
    ASSERT_TRUE(scene.hud->IsCameraAccess());
    Access(false);
    EXPECT_FALSE(scene.hud->IsCameraAccess());
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(Lit());
    // With the flag still set, this answer would be taken as ours and open the view.
    Access(true);  // another's later access opens nothing here
    EXPECT_FALSE(Shown());
}

TEST_F(SecurityCameraManagerTest, AMeetingReleasesWhatThisClientAskedFor) {
    scene.hud->ReleaseConsoles();  // nothing asked: nothing sent
    EXPECT_EQ(scene.sink.Count(GameUDPEndpoints::ReleaseCamera), 0);
    EXPECT_EQ(scene.sink.Count(GameUDPEndpoints::ReleaseSensors), 0);

    Open();
    // Sets the sensor flag directly, without a server message, so that two consoles are held at
    // once.
    scene.hud->SetSensorAccess(true);
    scene.hud->ReleaseConsoles();
    EXPECT_EQ(scene.sink.Count(GameUDPEndpoints::ReleaseCamera), 1);
    EXPECT_EQ(scene.sink.Count(GameUDPEndpoints::ReleaseSensors), 1);
    // ReleaseConsoles only asks; the view closes on this answer.
    Release(0);
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(scene.hud->IsCameraAccess());
}

}  // namespace
}  // namespace vexor::sabotage::testing
