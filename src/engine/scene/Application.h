#pragma once

#include <cstdint>
#include <memory>

#include "engine/scene/Clock.h"
#include "engine/scene/Engine.h"

namespace vexor::engine {

class Resources;
class SceneManager;

// The running game: the clock, the engine, the scenes and the resources.
// Exactly one is current at a time; code that must reach the engine from
// anywhere (the managers' static Make()) goes through Application::Current().
class Application {
  public:
    explicit Application(std::unique_ptr<Clock> clock = std::make_unique<SystemClock>());
    // Destroys every node (running OnDisable/OnDestroy) before it goes.
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Null when no application runs.
    static Application* Current();
    // Counts the applications created in this process; state cached in
    // statics can compare it to notice that a new application started.
    static std::uint64_t Generation();

    Engine& GetEngine() { return *_engine; }
    SceneManager& Scenes() { return *_scenes; }
    Resources& GetResources() { return *_resources; }
    Clock& GetClock() { return *_clock; }

  private:
    std::unique_ptr<Clock> _clock;
    std::unique_ptr<Engine> _engine;
    std::unique_ptr<SceneManager> _scenes;
    std::unique_ptr<Resources> _resources;
    Application* _previous;
};

// A fresh application on a stepped clock, for tests: each test makes its own
// and steps whole frames.
class TestApplication {
  public:
    TestApplication();

    Application& App() { return _app; }
    Engine& GetEngine() { return _app.GetEngine(); }
    SceneManager& Scenes() { return _app.Scenes(); }
    Resources& GetResources() { return _app.GetResources(); }
    SteppedClock& Clock() { return *_clock; }

    // Advances the clock by `seconds` and runs one frame.
    void Step(double seconds = 1.0 / 60.0);
    // Runs frames of `frameSeconds` until at least `seconds` have passed.
    void Run(double seconds, double frameSeconds = 1.0 / 60.0);

  private:
    explicit TestApplication(std::unique_ptr<SteppedClock> clock);

    SteppedClock* _clock;
    Application _app;
};

}  // namespace vexor::engine
