#include <SDL.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "TestDisplay.h"
#include "engine/audio/AudioBackend.h"
#include "engine/platform/PlatformServices.h"
#include "engine/scene/Application.h"
#include "engine/scene/Node.h"
#include "engine/sdl/Desktop.h"
#include "engine/sdl/SdlPlatformServices.h"
#include "engine/sdl/Window.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "support/Sanitized.h"

namespace vexor::engine::sdl::test {
namespace {

TEST(DesktopTest, DrawsEachEngineFrameAndQuitsWhenTheWindowCloses) {
    if (!EnsureDisplay())
        GTEST_SKIP() << "no display and no Xvfb";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TestApplication app;
    DesktopOptions options;
    options.window.width = 320;
    options.window.height = 180;
    options.window.renderDriver = "software";
    auto desktop = Desktop::Open(app.GetEngine(), options);
    ASSERT_TRUE(desktop) << desktop.error();
    EXPECT_NE(dynamic_cast<SdlPlatformServices*>(&PlatformServices::Current()), nullptr);

    Node* canvas = app.GetEngine().CreateNode("Canvas");
    canvas->AddComponent<Canvas>();
    Node* panel = canvas->CreateChild("Panel");
    panel->Rect().sizeDelta = {200, 200};
    panel->AddComponent<Image>()->color = {0, 0, 1, 1};
    // The hook draws and presents; the back buffer is drawn again here to
    // read it.
    app.Step();
    Window& window = desktop.value()->GetWindow();
    window.Draw(app.GetEngine());
    SDL_Surface* frame = window.Capture();
    ASSERT_NE(frame, nullptr);
    Uint8 r = 0, g = 0, b = 0;
    const auto* pixels = static_cast<const Uint8*>(frame->pixels);
    Uint32 centre = 0;
    SDL_memcpy(&centre, pixels + 90 * frame->pitch + 160 * 4, 4);
    SDL_GetRGB(centre, frame->format, &r, &g, &b);
    SDL_FreeSurface(frame);
    EXPECT_GT(b, 200);
    EXPECT_LT(r, 40);

    EXPECT_FALSE(PlatformServices::Current().QuitRequested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    app.Step();
    EXPECT_TRUE(PlatformServices::Current().QuitRequested());

    desktop.value().reset();
    app.Step();  // no hooks left behind
    PlatformServices::SetCurrent(nullptr);
    AudioBackend::SetCurrent(nullptr);
    app.GetEngine().DestroyAllNodes();
}

// A 320 x 180 window drawn by `driver` (empty: the one the window picks).
Result<std::unique_ptr<Window>> SmallWindow(std::string driver = {}) {
    WindowOptions options;
    options.width = 320;
    options.height = 180;
    options.renderDriver = std::move(driver);
    return Window::Open(options);
}

// The software renderer's frames reach the screen without OpenGL: SDL would
// otherwise turn the window into a GL one to show them through a texture,
// loading a GL driver that costs more memory than the game itself.
TEST(WindowTest, SoftwareRendererKeepsTheWindowOffOpenGl) {
    if (!EnsureDisplay())
        GTEST_SKIP() << "no display and no Xvfb";
    auto window = SmallWindow("software");
    ASSERT_TRUE(window) << window.error();
    TestApplication app;
    window.value()->Render(app.GetEngine());
    window.value()->Render(app.GetEngine());
    EXPECT_EQ(SDL_GetWindowFlags(window.value()->Handle()) & SDL_WINDOW_OPENGL, 0u);
}

// Without a GPU a window left to choose draws in software, off OpenGL.
TEST(WindowTest, WithoutAGpuTheDefaultRendererIsSoftware) {
    if (!EnsureDisplay())
        GTEST_SKIP() << "no display and no Xvfb";
    if (std::getenv("SDL_RENDER_DRIVER"))
        GTEST_SKIP() << "a render driver is named by the environment";
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);  // as another window's test left it
    std::error_code error;
    for (const auto& node : std::filesystem::directory_iterator("/dev/dri", error)) {
        if (node.path().filename().string().starts_with("renderD"))
            GTEST_SKIP() << "this machine has a GPU: " << node.path();
    }
    auto window = SmallWindow();
    ASSERT_TRUE(window) << window.error();
    SDL_RendererInfo info{};
    ASSERT_EQ(SDL_GetRendererInfo(SDL_GetRenderer(window.value()->Handle()), &info), 0);
    EXPECT_STREQ(info.name, "software");
    TestApplication app;
    window.value()->Render(app.GetEngine());
    EXPECT_EQ(SDL_GetWindowFlags(window.value()->Handle()) & SDL_WINDOW_OPENGL, 0u);
}

#if defined(__GLIBC__)
// Once the window is open a large freed block does not draw later large
// ones into the shared heap, where their holes would stay resident.
TEST(WindowTest, LargeBlocksKeepTheirOwnPagesAfterALargerOneWasFreed) {
    if (vexor::testing::kSanitized)
        GTEST_SKIP() << "the sanitizer's allocator is not glibc's";
    if (!EnsureDisplay())
        GTEST_SKIP() << "no display and no Xvfb";
    auto window = SmallWindow("software");
    ASSERT_TRUE(window) << window.error();

    // Volatile: the compiler would drop a block that is never used.
    void* volatile block = std::malloc(4 << 20);  // a clip's decoding buffer, say
    std::free(block);
    const std::size_t mapped = mallinfo2().hblks;
    block = std::malloc(512 << 10);
    EXPECT_EQ(mallinfo2().hblks, mapped + 1);
    std::free(block);
}
#endif

TEST(SdlPlatformServicesTest, OpensOnlyWebAddresses) {
    struct Case {
        const char* url;
        bool web;
    };
    const Case cases[] = {
        {"https://example.org/privacy", true},
        {"HTTP://example.org", true},
        {"https://", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://exa mple.org", false},
        {"https://example.org/\n--flag", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SdlPlatformServices::IsWebAddress(c.url), c.web) << c.url;
}

}  // namespace
}  // namespace vexor::engine::sdl::test
