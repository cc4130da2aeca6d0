// A game connection that fails before the game scene activates: the client,
// in this process with and without its window, gets a room whose connect
// token it cannot use from a router on loopback. The disconnected popup
// shows over the main menu and its Home button brings the menu back.

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "TestDisplay.h"
#include "app/ClientApp.h"
#include "engine/scene/Node.h"
#include "engine/sdl/Desktop.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiLayout.h"
#include "hud/GenericPopup.h"
#include "hud/PopupManager.h"
#include "net/router/RouterFixture.h"

namespace vexor::app {
namespace {

namespace fs = std::filesystem;
using net::router::testing::Bytes;
using net::router::testing::Finished;
using net::router::testing::TestRouter;
using Popup = hud::PopupManager::Popup;

// Plays a client against a test router in one thread, once headless and once with a window. The
// test waits for each request before answering it: first the user, then a new game whose token the
// transport refuses. It then follows the failure through the popup and the Home button back to a
// freshly loaded menu. RunUntil has to poll the router as well as turn the client's frames, since
// neither moves by itself.
enum class Screen { Headless, Window };

// Becomes the last part of the test's name, where GoogleTest accepts only letters, digits and
// underscores.
std::string ScreenName(const ::testing::TestParamInfo<Screen>& info) {
    return info.param == Screen::Window ? "Window" : "Headless";
}

class RefusedTokenTest : public ::testing::TestWithParam<Screen> {
  protected:
    void SetUp() override {
        if (GetParam() == Screen::Window) {
            if (!engine::sdl::test::EnsureDisplay())
                GTEST_SKIP() << "no display and no Xvfb";
            // Set before the client starts SDL, so the window variant needs neither a sound device
            // nor a graphics driver.
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("SDL_RENDER_DRIVER", "software", 1);
        }
        ASSERT_TRUE(router.listening) << router.listenError;
        // Both variants can run in the same process, so the id alone would give them the same
        // directory; the parameter's number keeps them apart.
        home = fs::temp_directory_path() / ("vexor-refused-token-" + std::to_string(::getpid()) +
                                            "-" + std::to_string(static_cast<int>(GetParam())));
        fs::remove_all(home);
    }
    void TearDown() override { fs::remove_all(home); }

    ClientOptions Options() const {
        ClientOptions options;
        options.headless = GetParam() == Screen::Headless;
        options.empty = false;
        options.dataDir = home;
        options.play.kind = PlayRequest::Kind::Public;
        return options;
    }

    // The test router serves on one port, so both port fields get the same number.
    net::router::RouterConfig Router() const {
        const auto port = static_cast<std::int32_t>(router.Port());
        return {"127.0.0.1", port, port, "/ws"};
    }

    // Frames on the system clock, the router answering, until `done`.
    bool RunUntil(ClientApp& client, const std::function<bool()>& done, double seconds = 10) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            // Without this the client's requests would stay unread and the wait would run to its
            // deadline.
            router.loop.Poll();
            client.App().GetEngine().Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // The player presses the popup's Home button: through the window where
    // there is one, else on the button itself.
    void PressHome(ClientApp& client, hud::GenericPopup& popup) {
        // A missing panel is turned into a null button, so the assertion reports it and nothing is
        // dereferenced.
        engine::Node* panel = popup.Panel(hud::GenericPopupType::Disconnected);
        engine::Node* home = panel ? panel->FindChild("Home") : nullptr;
        ASSERT_NE(home, nullptr) << "the disconnected panel's Home button moved";
        engine::sdl::Desktop* desktop = client.GetDesktop();
        if (!desktop) {
            ASSERT_TRUE(home->GetComponent<engine::Button>()->Click());
            return;
        }
        // The position comes from the window's own layout, so the click lands where the button is
        // drawn and also tests that input reaches it.
        const engine::UiElement* element = desktop->GetWindow().Renderer().Layout().Find(*home);
        ASSERT_NE(element, nullptr);
        // A click needs both halves at the same point. They are only queued here and take effect
        // in the frames the caller runs next.
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event event{};
            event.type = type;
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.x = static_cast<int>(element->rect.Center().x);
            event.button.y = static_cast<int>(element->rect.Center().y);
            SDL_PushEvent(&event);
        }
    }

    TestRouter router;
    fs::path home;
};

TEST_P(RefusedTokenTest, TheDisconnectedPopupsHomeButtonBringsTheMainMenuBack) {
    int menusLoaded = 0;
    ClientApp client(Options(), Router());
    ASSERT_TRUE(client.Start());
    ASSERT_EQ(client.GetDesktop() != nullptr, GetParam() == Screen::Window);
    // Adds 1 for each load of the menu and 0 for other scenes. Loads from before this registration
    // are not counted, so the test compares counts and does not rely on a total.
    client.App().Scenes().OnSceneLoaded(
        [&](const std::string& scene) { menusLoaded += scene == "MainMenu"; });

    // The reply goes to the router's latest connection, so the request must have arrived before
    // anything is sent.
    ASSERT_TRUE(RunUntil(client, [&] { return router.Count("UG") == 1; }));
    router.Send(router.Latest(), "u", "UG", Finished(128, [](flatbuffers::FlatBufferBuilder& b) {
                    return Packets::CreateUserGetResponse(b, b.CreateString("u-1"),
                                                          b.CreateString("Nova"));
                }));
    ASSERT_TRUE(RunUntil(client, [&] { return router.Count("NG") == 1; }));
    // A room whose token is no netcode.io token: the transport refuses it.
    router.Send(router.Latest(), "mm", "NG", Finished(128, [](flatbuffers::FlatBufferBuilder& b) {
                    const Bytes token(64, 0xAB);
                    return Packets::CreateNewGameResponseDirect(b, &token, 1000, "ROOM1");
                }));
    // Fetched only now, once the client has started and exchanged its first messages.
    auto* popups = hud::PopupManager::i();
    ASSERT_TRUE(RunUntil(client, [&] { return popups->IsOpen(Popup::Generic); }));
    auto* popup = dynamic_cast<hud::GenericPopup*>(popups->GetPopup(Popup::Generic));
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup->CurrentData(), nullptr);
    EXPECT_EQ(popup->CurrentData()->Type, hud::GenericPopupType::Disconnected);
    EXPECT_EQ(hud::GenericPopup::TextsOf(*popup->CurrentData()).message,
              "The room's ticket could not be used. Please try again.");
    // Let the popup settle in before the player presses it.
    RunUntil(
        client, [] { return false; }, 0.5);
    // The connection failed before the game scene could take over, so the popup lies over the
    // menu.
    EXPECT_EQ(client.App().Scenes().ActiveScene(), "MainMenu");

    // The menu is already the active scene before the press, so its name could not show that Home
    // did anything; only a higher count proves a new load.
    const int before = menusLoaded;
    PressHome(client, *popup);
    EXPECT_TRUE(RunUntil(client, [&] { return menusLoaded > before; }))
        << "the main menu was never loaded again";
    EXPECT_EQ(client.App().Scenes().ActiveScene(), "MainMenu");
    // Checked apart from the scene, because a reloaded menu does not by itself mean that the popup
    // has closed.
    EXPECT_TRUE(RunUntil(client, [&] { return !popups->IsOpen(Popup::Generic); }));
    client.Stop();
}

INSTANTIATE_TEST_SUITE_P(Screens, RefusedTokenTest,
                         ::testing::Values(Screen::Headless, Screen::Window), ScreenName);

}  // namespace
}  // namespace vexor::app
