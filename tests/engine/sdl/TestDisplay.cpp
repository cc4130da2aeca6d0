/*
 * Gives window tests a display, a window, synthetic input and pixels to check. Make finds or
 * starts an X server once per process, then opens the window. The input methods only queue SDL
 * events; Frame hands them to the engine, steps it, draws and keeps a capture, which At and
 * CountNear read until the next Frame replaces it. The test base classes skip when no window
 * opens, and WindowTest also sets the global services and clears them afterwards.
 */
#include "TestDisplay.h"

#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioNullBackend.h"
#include "engine/platform/PlatformHeadless.h"
#include "engine/platform/Settings.h"

extern char** environ;

// X11, fontconfig and the GL stack keep process-lifetime allocations.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libX11\nleak:libxcb\nleak:libfontconfig\nleak:libdbus\nleak:libGLX\n"
           "leak:libEGL\nleak:dri\nleak:libLLVM\nleak:libSDL2\nleak:libfreetype\n";
}

namespace vexor::engine::sdl::test {
namespace {

// The private X server of this process, stopped at exit.
struct PrivateServer {
    pid_t pid = -1;
    ~PrivateServer() {
        // The guard matters: kill with a pid of -1 would signal every process this one may signal.
        // The wait reaps the server so that no zombie is left.
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

PrivateServer g_server;

// SDL loads the X and GL libraries at run time and unloads them when video
// stops;
// kept loaded, what they hold for the process reads as theirs at exit.
void PinXLibraries() {
    // RTLD_NODELETE keeps each library mapped after SDL closes its own handle. One that is not
    // installed just gives null, which is ignored.
    for (const char* library :
         {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXinerama.so.1", "libXi.so.6",
          "libXfixes.so.3", "libXrandr.so.2", "libXss.so.1", "libxcb.so.1", "libGL.so.1",
          "libGLX.so.0", "libGLX_mesa.so.0", "libGLdispatch.so.0", "libEGL.so.1",
          "libEGL_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(library, RTLD_LAZY | RTLD_NODELETE);
}

bool StartXvfb() {
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    // A named string, because argv keeps a pointer into it until the spawn.
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb",        "-displayfd", fd.c_str(), "-screen",  "0",
                          "1280x800x24", "-nolisten",  "tcp",      "-noreset", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child keeps only the write end, under the same number it was given as -displayfd.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned =
        posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end closed, a server that dies early ends the pipe, and the read
    // below returns 0 instead of waiting for the timeout.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return false;
    }
    // Stored before the wait, so a server that never reports its number is still stopped at exit.
    g_server.pid = pid;
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    // Reads the display number one byte at a time up to the newline: "99\n" gives DISPLAY ":99".
    // The five seconds apply to each byte, not to the whole wait.
    while (poll(&wait, 1, 5000) > 0) {
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (number.empty())
        return false;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

}  // namespace

bool EnsureDisplay() {
    // A static local runs its initialiser once, so a failure is remembered too and later tests
    // skip without another try. An empty DISPLAY counts as unset.
    static const bool ready = [] {
        PinXLibraries();
        const char* display = std::getenv("DISPLAY");
        if (display && *display)
            return true;
        return StartXvfb();
    }();
    return ready;
}

std::filesystem::path ArtifactDir() {
    return VEXOR_ARTIFACT_DIR;
}

std::unique_ptr<WindowFixture> WindowFixture::Make(std::string& why,
                                                   const std::filesystem::path& images) {
    if (!EnsureDisplay()) {
        why = "no display and no Xvfb";
        return nullptr;
    }
    // Set before the window opens, so that SDL does not pick a real sound device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    WindowOptions options;
    options.width = kWidth;
    options.height = kHeight;
    // Software rendering unless asked otherwise: the same pixels everywhere.
    const char* driver = std::getenv("VEXOR_TEST_RENDER_DRIVER");
    options.renderDriver = driver ? driver : "software";
    options.title = "Vexor test";
    options.images = images;
    auto window = Window::Open(options);
    if (!window) {
        why = window.error();
        return nullptr;
    }
    return std::unique_ptr<WindowFixture>(new WindowFixture(std::move(window.value())));
}

WindowFixture::WindowFixture(std::unique_ptr<Window> window) : _window(std::move(window)) {}

WindowFixture::~WindowFixture() {
    if (_frame)
        SDL_FreeSurface(_frame);
    // Members go in reverse order, the window before the application, so the nodes are destroyed
    // here while the window still exists.
    _app.GetEngine().DestroyAllNodes();
}

void WindowFixture::Frame(const std::string& screenshot) {
    // Events are pumped before the step so that this frame's logic sees them. The capture comes
    // before Present, after which SDL no longer guarantees the back buffer's contents.
    _window->PumpEvents(GetEngine());
    _app.Step();
    _window->Draw(GetEngine());
    if (_frame)
        SDL_FreeSurface(_frame);
    _frame = _window->Capture();
    if (!screenshot.empty())
        _window->SaveScreenshot(ArtifactDir() / (screenshot + ".png"));
    _window->Present();
}

namespace {

// Fractions are cut off, so 280.9 becomes 280. No motion event goes with the button.
void PushButton(Uint32 type, float x, float y) {
    SDL_Event event{};
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = static_cast<int>(x);
    event.button.y = static_cast<int>(y);
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&event);
}

}  // namespace

void WindowFixture::PointerDown(float x, float y) {
    PushButton(SDL_MOUSEBUTTONDOWN, x, y);
}

void WindowFixture::PointerUp(float x, float y) {
    PushButton(SDL_MOUSEBUTTONUP, x, y);
}

void WindowFixture::Click(float x, float y) {
    PointerDown(x, y);
    PointerUp(x, y);
}

void WindowFixture::PointerMove(float x, float y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = static_cast<int>(x);
    event.motion.y = static_cast<int>(y);
    SDL_PushEvent(&event);
}

void WindowFixture::Finger(std::uint32_t type, std::int64_t finger, float x, float y) {
    SDL_Event event{};
    event.type = type;
    event.tfinger.fingerId = finger;
    // SDL gives finger positions as fractions of the window: pixel (320, 90) becomes (0.5, 0.25).
    event.tfinger.x = x / kWidth;
    event.tfinger.y = y / kHeight;
    SDL_PushEvent(&event);
}

void WindowFixture::Type(const std::string& text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // The event holds a fixed buffer, so longer text is cut to fit with its closing null.
    SDL_strlcpy(event.text.text, text.c_str(), sizeof(event.text.text));
    SDL_PushEvent(&event);
}

// Sends one event only: a key stays down until a second call with `down` false.
void WindowFixture::Key(int keycode, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.sym = keycode;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(keycode);
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&event);
}

void WindowFixture::Wheel(float x, float y, int notches) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = notches;
    event.wheel.mouseX = static_cast<int>(x);
    event.wheel.mouseY = static_cast<int>(y);
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&event);
}

// Without a frame, or outside it, every channel is -1, a value no captured pixel has.
WindowFixture::Pixel WindowFixture::At(float x, float y) const {
    if (!_frame)
        return {-1, -1, -1};
    const int px = static_cast<int>(x);
    const int py = static_cast<int>(y);
    if (px < 0 || py < 0 || px >= _frame->w || py >= _frame->h)
        return {-1, -1, -1};
    // Rows are stepped by pitch, as they may be padded. The frame must have 4 bytes per pixel; its
    // format then gives the channel order.
    const auto* row = static_cast<const Uint8*>(_frame->pixels) + py * _frame->pitch;
    Uint32 value = 0;
    SDL_memcpy(&value, row + px * 4, 4);
    Uint8 r = 0;
    Uint8 g = 0;
    Uint8 b = 0;
    SDL_GetRGB(value, _frame->format, &r, &g, &b);
    return {r, g, b};
}

int WindowFixture::CountNear(float x, float y, float w, float h, Pixel wanted,
                             int tolerance) const {
    int count = 0;
    // Both edges are truncated and the far one is left out: x 10.5 with w 4 covers columns 10 to
    // 13.
    for (int py = static_cast<int>(y); py < static_cast<int>(y + h); ++py) {
        for (int px = static_cast<int>(x); px < static_cast<int>(x + w); ++px) {
            if (Near(At(static_cast<float>(px), static_cast<float>(py)), wanted, tolerance))
                ++count;
        }
    }
    return count;
}

// Runs of unequal length give 255, the largest difference possible. For 0x102030 against 0x142038
// the channels differ by 4, 0 and 8, so the result is 8.
int MaxChannelDifference(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b) {
    int most = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        for (int shift : {0, 8, 16})
            most = std::max(most, std::abs(static_cast<int>((a[i] >> shift) & 0xFF) -
                                           static_cast<int>((b[i] >> shift) & 0xFF)));
    return a.size() == b.size() ? most : 255;
}

void RendererTest::SetUp() {
    std::string why;
    _fixture = WindowFixture::Make(why);
    if (!_fixture)
        GTEST_SKIP() << why;
    // The window owns this renderer; the test only borrows it.
    _renderer = SDL_GetRenderer(_fixture->GetWindow().Handle());
    ASSERT_NE(_renderer, nullptr);
}

bool Near(WindowFixture::Pixel a, WindowFixture::Pixel b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// Truncates rather than rounds, so 0.5 becomes 127. Alpha is dropped and nothing is clamped.
WindowFixture::Pixel PixelOf(Color c) {
    return {static_cast<int>(c.r * 255), static_cast<int>(c.g * 255), static_cast<int>(c.b * 255)};
}

bool WindowTest::OpenWindow(WindowServices services) {
    std::string why;
    _fixture = WindowFixture::Make(why);
    if (!_fixture) {
        // GTEST_SKIP returns void, so it is taken from a lambda.
        [&why] { GTEST_SKIP() << why; }();
        return false;
    }
    Settings::SetCurrent(std::make_unique<Settings>());
    if (services.platform)
        PlatformServices::SetCurrent(std::make_unique<PlatformHeadless>());
    if (services.audio)
        AudioBackend::SetCurrent(std::make_unique<AudioNullBackend>());
    return true;
}

void WindowTest::TearDown() {
    // The window and its nodes go first, while the services they may use are still set. This also
    // runs after a skipped SetUp, when the fixture is null.
    _fixture.reset();
    PlatformServices::SetCurrent(nullptr);
    AudioBackend::SetCurrent(nullptr);
    Settings::SetCurrent(nullptr);
}

}  // namespace vexor::engine::sdl::test
