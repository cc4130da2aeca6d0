// The boot component: the managers in their order once per run, the stored
// frame rate, the low-memory warning, and when received links reach the
// main menu.

#include "app/GameSystem.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/AssetManager.h"
#include "app/MatchFlow.h"
#include "common/Log.h"
#include "core/EventManager.h"
#include "core/EventNames.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioNullBackend.h"
#include "engine/platform/DeepLinkService.h"
#include "engine/platform/PlatformServices.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Application.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneManager.h"
#include "frontend/LevelLoader.h"
#include "hud/PopupPrefabs.h"

namespace vexor::app {
namespace {

namespace fs = std::filesystem;

// Counts what the boot component asks of the platform.
class CountingServices final : public engine::PlatformServices {
  public:
    std::string ClipboardText() const override { return {}; }
    bool SetClipboardText(std::string_view) override { return true; }
    bool OpenUrl(std::string_view) override { return true; }
    // Only counted, so a test can tell how many times a warning led here.
    void UnloadUnusedAssets() override { ++unloads; }
    int unloads = 0;
};

// Keeps the codes in the order of delivery. A link delivered without a code adds an empty string,
// so the size still counts deliveries.
struct LinkCodes {
    void On(const core::EventDataPtr& data) {
        codes.push_back(core::EventCast<core::EventDataString>(data)->value);
    }
    std::vector<std::string> codes;
};

// Surrounds a test application with fresh process-wide settings, platform services and a silent
// audio backend. Booting is left to each test, so that it can look at the state before it or pass
// a link service.
class GameSystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep runs and tests from sharing files.
        dir = fs::temp_directory_path() /
              ("vexor-boot-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        engine::Settings::SetCurrent(std::make_unique<engine::Settings>());
        auto counting = std::make_unique<CountingServices>();
        // The pointer is taken before ownership moves away; it stays usable until the platform
        // services are replaced in TearDown.
        services = counting.get();
        engine::PlatformServices::SetCurrent(std::move(counting));
        engine::AudioBackend::SetCurrent(std::make_unique<engine::AudioNullBackend>());
        // Registered ahead of any boot, since the popup manager is among the managers made there.
        hud::RegisterPopupPrefabs(app.GetResources());
        // The menu scene has to bring a level loader, because the link test starts the game scene
        // through it. The game scene below can stay empty.
        app.Scenes().Register(std::string(MatchFlow::kMainMenuScene), [](engine::Engine& engine) {
            frontend::LevelLoader::Create(engine);
        });
        app.Scenes().Register(std::string(MatchFlow::kGameScene), [](engine::Engine&) {});
    }
    void TearDown() override {
        // The application is a member and outlives this method, so its nodes are destroyed by hand
        // while the services they may use are still installed.
        app.GetEngine().DestroyAllNodes();
        engine::AudioBackend::SetCurrent(nullptr);
        engine::PlatformServices::SetCurrent(nullptr);
        engine::Settings::SetCurrent(nullptr);
        fs::remove_all(dir);
    }

    // Each call adds a new root node with its own boot component, so calling it twice imitates the
    // first scene being loaded again. Without an argument the component gets no link service.
    GameSystem& Boot(engine::DeepLinkService* links = nullptr) {
        auto* system = app.GetEngine().CreateNode("GameSystem")->AddComponent<GameSystem>(links);
        system->Boot();
        return *system;
    }

    std::vector<std::string> RootNames() {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < app.GetEngine().RootCount(); ++i)
            names.push_back(app.GetEngine().Root(i)->Name());
        return names;
    }

    engine::TestApplication app;
    CountingServices* services = nullptr;
    fs::path dir;
};

TEST_F(GameSystemTest, BootMakesEachManagerOnceInItsOrder) {
    // Asked of the class and not of an instance, so this also fails if an earlier test in the
    // process left its boot state behind.
    EXPECT_FALSE(GameSystem::Initialized());
    Boot();
    EXPECT_TRUE(GameSystem::Initialized());
    EXPECT_EQ(GameSystem::MainThread, std::this_thread::get_id());
    // The boot component's own node comes first because it exists before Boot makes the managers.
    const std::vector<std::string> order = {
        "GameSystem",           "MainThreadExecuter", "EventManager", "PlatformManager",
        "UserManager",          "NetworkManager",     "SoundManager", "PopupManager",
        "CustomizationManager", "UpdateManager",      "AssetManager",
    };
    EXPECT_EQ(RootNames(), order);

    // The first scene loaded again brings a second boot component.
    Boot();
    app.Step();
    std::vector<std::string> again = order;
    again.push_back("GameSystem");
    EXPECT_EQ(RootNames(), again) << "no second set of managers";
    // This scene's builder creates nothing, so a root found afterwards must have lived through the
    // change and cannot have been made again.
    ASSERT_TRUE(app.Scenes().Load(MatchFlow::kGameScene));
    app.Step();
    for (const std::string& name : order)
        EXPECT_NE(app.GetEngine().FindRoot(name), nullptr) << name << " survives the scene change";
}

// A stored 60 is kept; no value, 45 and 0 all end at 30, so a number that is not accepted is
// replaced and not rounded to a near one.
TEST_F(GameSystemTest, TheStoredFrameRateIsTakenAtBoot) {
    struct Case {
        std::optional<int> stored;
        int fps;
    };
    for (const Case c : {Case{std::nullopt, 30}, Case{60, 60}, Case{45, 30}, Case{0, 30}}) {
        // A new application and new settings for each case, so neither a frame rate nor a stored
        // value carries over from the one before.
        engine::TestApplication run;
        engine::Settings::SetCurrent(std::make_unique<engine::Settings>());
        if (c.stored)
            engine::Settings::Current().SetInt(GameSystem::kFpsKey, *c.stored);
        run.GetEngine().CreateNode("GameSystem")->AddComponent<GameSystem>()->Boot();
        EXPECT_EQ(run.GetEngine().TargetFrameRate(), c.fps);
        // Clears the boot component and its managers before the next case swaps the settings and
        // boots again.
        run.GetEngine().DestroyAllNodes();
    }
}

TEST_F(GameSystemTest, TheLowMemoryWarningUnloadsUnusedAssets) {
    Boot();
    engine::PlatformServices::RaiseLowMemory();
    EXPECT_EQ(services->unloads, 1);
    // The second warning is raised after the node is gone, and the count must stay at 1: the
    // listener has to end with its component.
    app.GetEngine().DestroyAllNodes();
    app.Step();
    engine::PlatformServices::RaiseLowMemory();
    EXPECT_EQ(services->unloads, 1) << "nobody listens once the boot component is gone";
}

// A link waits while no menu can act on it: before the menu scene, while
// the menu loads the game scene and during the match; the latest one is
// delivered once the menu is back.
TEST_F(GameSystemTest, LinksReachTheMenuOnlyWhenItCanActOnThem) {
    const fs::path socket = dir / "l.sock";
    engine::DeepLinkService links(socket);
    // The role matters: only the listening process receives what Forward sends to the socket. The
    // link given here stands for the one the program was launched with.
    ASSERT_EQ(links.Start("vexor://join/abcde"), engine::DeepLinkService::Role::Listening);
    Boot(&links);
    LinkCodes received;
    // Possible only after Boot, which makes the event manager.
    core::EventManager::i()->Listen<&LinkCodes::On>(core::EventNames::DeepLinkReceived, &received);
    // Sends through the socket as a second process would, then runs one frame so the link can be
    // picked up. A failed assertion in here leaves the lambda only, not the test.
    const auto forward = [&](const std::string& link) {
        ASSERT_TRUE(engine::DeepLinkService::Forward(socket, link));
        app.Step();
    };

    app.Step();
    EXPECT_TRUE(received.codes.empty()) << "no menu scene yet";
    ASSERT_TRUE(app.Scenes().Load(MatchFlow::kMainMenuScene));
    app.Step();
    EXPECT_TRUE(received.codes.empty()) << "the menu scene switches in at the frame's end";
    app.Step();
    EXPECT_EQ(received.codes, std::vector<std::string>{"abcde"}) << "the launch link";

    // The code arrives decoded, so A%20B becomes "A B", while x?y is delivered with an empty code.
    forward("vexor://join/QWERT");
    forward("vexor://join/A%20B");
    forward("vexor://join/x?y");
    EXPECT_EQ(received.codes, (std::vector<std::string>{"abcde", "QWERT", "A B", ""}))
        << "the menu judges the codes; a malformed one comes without its code";

    // The load is begun but the menu scene is still active, so LOAD1 arrives in the gap where the
    // scene's name alone would suggest that the menu can act.
    ASSERT_TRUE(frontend::LevelLoader::i()->Load(MatchFlow::kGameScene));
    forward("vexor://join/LOAD1");
    frontend::LevelLoader::i()->LoadGameScene();
    app.Step();
    app.Step();
    ASSERT_EQ(app.Scenes().ActiveScene(), MatchFlow::kGameScene);
    // Only one link is held back: MATCH1 takes the place of LOAD1 and MATCH2 that of MATCH1. Three
    // links are sent, yet the count below grows from 4 to 5.
    forward("vexor://join/MATCH1");
    forward("vexor://join/MATCH2");
    EXPECT_EQ(received.codes.size(), 4u) << "none while loading or in the match";

    ASSERT_TRUE(app.Scenes().Load(MatchFlow::kMainMenuScene));
    app.Step();
    app.Step();
    EXPECT_EQ(received.codes.back(), "MATCH2") << "the latest, once the menu is back";
    EXPECT_EQ(received.codes.size(), 5u);
    // The listener is a local object, so it is taken off the list before it goes out of scope.
    core::EventManager::i()->RemoveListener<&LinkCodes::On>(core::EventNames::DeepLinkReceived,
                                                            &received);
    app.GetEngine().DestroyAllNodes();  // before the service it reads
}

// Tells two kinds of nothing apart: a bundle that loads but lacks the tag gives no atlas and no
// error, while a bundle that cannot be loaded gives no atlas and one logged error.
TEST_F(GameSystemTest, AssetBundlesGiveTheirAtlasesOrNothing) {
    Boot();
    AssetManager* assets = AssetManager::i();
    ASSERT_NE(assets, nullptr);
    EXPECT_EQ(assets->currentAssetType, AssetManager::AssetType::HD);
    // Points the lookup at the test's directory; bundles are files below Assets/AssetBundles
    // there, named by assetsSrc.
    assets->assetsRoot = dir;
    fs::create_directories(dir / "Assets" / "AssetBundles");
    std::ofstream(dir / "Assets" / "AssetBundles" / "hd") << R"({"Hats": ["cap", "crown"]})";
    std::ofstream(dir / "Assets" / "AssetBundles" / "broken") << R"({"Hats": [1]} trailing)";
    // From Assets/AssetBundles the name ../../secret leads exactly here. The file exists and is
    // valid, so that case fails because of its path and not for want of a file.
    std::ofstream(dir / "secret") << R"({"Hats": ["x"]})";

    std::vector<std::string> errors;
    // The sink writes to a local vector, so it must be reset before the test returns.
    Log::SetSink([&](LogLevel level, std::string_view, std::string_view line) {
        if (level == LogLevel::Error)
            errors.emplace_back(line);
    });
    struct Case {
        std::string bundle;
        std::string tag;
        std::optional<std::vector<std::string>> sprites;
        bool failedToLoad;
    };
    const Case cases[] = {
        {"hd", "Hats", std::vector<std::string>{"cap", "crown"}, false},
        {"hd", "Pets", std::nullopt, false},
        {"", "Hats", std::nullopt, true},
        {"missing", "Hats", std::nullopt, true},
        {"broken", "Hats", std::nullopt, true},
        {"../../secret", "Hats", std::nullopt, true},
    };
    for (const Case& c : cases) {
        errors.clear();
        assets->assetsSrc = c.bundle;
        // The expectations inside the callback prove nothing if it never runs. The flag also
        // requires the callback to have come before LoadFromAssetBundle returns.
        bool called = false;
        assets->LoadFromAssetBundle(c.tag, [&](std::optional<SpriteAtlasInfo> atlas) {
            called = true;
            ASSERT_EQ(atlas.has_value(), c.sprites.has_value()) << c.bundle;
            if (atlas) {
                EXPECT_EQ(atlas->name, c.tag);
                EXPECT_EQ(atlas->sprites, *c.sprites);
            }
        });
        EXPECT_TRUE(called) << c.bundle;
        EXPECT_EQ(errors, c.failedToLoad ? std::vector<std::string>{"Failed to load AssetBundle!"}
                                         : std::vector<std::string>{})
            << c.bundle;
    }
    Log::SetSink({});
}

}  // namespace
}  // namespace vexor::app
