#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include <gtest/gtest.h>

#include "engine/scene/Application.h"
#include "engine/sdl/Window.h"

struct SDL_Renderer;
struct SDL_Surface;

namespace vexor::engine::sdl::test {

// A display for the window tests: the one in $DISPLAY, else a private Xvfb
// started for this process (and stopped when it ends). False when neither
// can be had; tests then skip.
bool EnsureDisplay();

// Where screenshots of the tests go: <build>/artifacts/.
std::filesystem::path ArtifactDir();

// A software-rendered window of a known size on the test display, an
// application on a stepped clock and the last captured frame.
class WindowFixture {
  public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 360;

    // Null (with the reason in `why`) when no window can be opened.
    static std::unique_ptr<WindowFixture> Make(std::string& why,
                                               const std::filesystem::path& images = {});
    ~WindowFixture();

    TestApplication& App() { return _app; }
    Engine& GetEngine() { return _app.GetEngine(); }
    Window& GetWindow() { return *_window; }

    // One engine frame, drawn and captured (not presented), then saved as
    // <artifacts>/<name>.png when a name is given.
    void Frame(const std::string& screenshot = {});
    // Events pushed into SDL's queue are handled by the next Frame().
    void Click(float x, float y);
    void PointerDown(float x, float y);
    void PointerMove(float x, float y);
    void PointerUp(float x, float y);
    // A finger event (SDL_FINGERDOWN, _MOTION or _UP) at window pixels.
    void Finger(std::uint32_t type, std::int64_t finger, float x, float y);
    void Type(const std::string& text);
    void Key(int keycode, bool down = true);
    void Wheel(float x, float y, int notches);

    struct Pixel {
        int r, g, b;
    };
    // From the last captured frame.
    Pixel At(float x, float y) const;
    // Pixels of a rectangle within `tolerance` of `wanted` on every channel.
    int CountNear(float x, float y, float w, float h, Pixel wanted, int tolerance = 40) const;

  private:
    explicit WindowFixture(std::unique_ptr<Window> window);

    TestApplication _app;
    std::unique_ptr<Window> _window;
    SDL_Surface* _frame = nullptr;
};

bool Near(WindowFixture::Pixel a, WindowFixture::Pixel b, int tolerance = 40);

// A colour as the pixel it is drawn as.
WindowFixture::Pixel PixelOf(Color c);

// The largest difference of one colour channel between two runs of 32-bit
// texels of the same size (the alpha byte left out).
int MaxChannelDifference(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b);

// A test of the engine's drawing on SDL's own renderer calls: the window
// and its software renderer, skipped when no window can be opened.
class RendererTest : public ::testing::Test {
  protected:
    void SetUp() override;

    std::unique_ptr<WindowFixture> _fixture;
    SDL_Renderer* _renderer = nullptr;
};

struct WindowServices {
    bool platform = true;
    bool audio = true;
};

// A screen test: the window, fresh settings and, unless told otherwise, a
// headless platform and a silent audio backend. A derived SetUp starts with
// `if (!OpenWindow()) return;`.
class WindowTest : public ::testing::Test {
  protected:
    // False, with the test skipped, when no window can be opened.
    bool OpenWindow(WindowServices services = {});
    // Closes the window, then clears the services.
    void TearDown() override;

    std::unique_ptr<WindowFixture> _fixture;
};

}  // namespace vexor::engine::sdl::test
