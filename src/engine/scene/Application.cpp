/*
 * Ties an engine, its scenes and resources to one clock and registers the newest application as
 * current. Destruction tears down nodes and routines first, then makes the previous application
 * current again.
 */
#include "engine/scene/Application.h"

#include "engine/scene/Resources.h"
#include "engine/scene/SceneManager.h"

namespace vexor::engine {
namespace {

Application* g_current = nullptr;
std::uint64_t g_generation = 0;

}  // namespace

Application::Application(std::unique_ptr<Clock> clock)
    : _clock(clock ? std::move(clock) : std::make_unique<SystemClock>()),
      _engine(std::make_unique<Engine>(*_clock)),
      _scenes(std::make_unique<SceneManager>(*_engine)),
      _resources(std::make_unique<Resources>(*_engine)),
      _previous(g_current) {
    g_current = this;
    ++g_generation;
}

Application::~Application() {
    // Components see their OnDestroy while the scenes and resources exist
    // and this application is still the current one.
    _engine->DestroyAllNodes();
    _engine->Routines().StopAll();
    if (g_current == this)
        g_current = _previous;
}

Application* Application::Current() {
    return g_current;
}

std::uint64_t Application::Generation() {
    return g_generation;
}

TestApplication::TestApplication() : TestApplication(std::make_unique<SteppedClock>()) {}

// The raw pointer is taken before the clock moves into _app, which then owns it; this relies on
// _clock being declared first.
TestApplication::TestApplication(std::unique_ptr<SteppedClock> clock)
    : _clock(clock.get()), _app(std::move(clock)) {}

void TestApplication::Step(double seconds) {
    _clock->Advance(seconds);
    _app.GetEngine().Frame();
}

void TestApplication::Run(double seconds, double frameSeconds) {
    // The negated test also catches NaN; a zero step would loop forever. The 1e-9 absorbs rounding
    // in the sum. Run(0.1, 0.03) steps four frames.
    if (!(frameSeconds > 0))
        frameSeconds = 1.0 / 60.0;
    for (double passed = 0; passed < seconds - 1e-9; passed += frameSeconds)
        Step(frameSeconds);
}

}  // namespace vexor::engine
