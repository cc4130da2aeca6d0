// Until the game is built, `vexor` runs a short headless demo of what exists:
// the managers, the event bus, the main-thread queue and the frame loop with a
// routine and a tween, on a stepped clock so it finishes at once.
#include <memory>
#include <thread>

#include "core/Ease.h"
#include "core/EventManager.h"
#include "core/EventNames.h"
#include "core/MainThreadQueue.h"
#include "core/UpdateManager.h"
#include "engine/Application.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Tween.h"

namespace {

using namespace vexor;
using engine::Log;

constexpr double kFrame = 1.0 / 60.0;
constexpr int kFrames = 240;

// Listens on the bus like a screen would, and runs the demo's timed sequence.
class Station : public engine::Behaviour {
  public:
    int heard = 0;

  protected:
    void Awake() override {
        auto* bus = core::EventManager::i();
        bus->Listen<&Station::OnPlayerJoined>(core::EventNames::PlayerJoined, this);
        bus->Listen<&Station::OnGameStarted>(core::EventNames::GameStarted, this);
        bus->Listen<&Station::OnPlayerKilled>(core::EventNames::PlayerKilled, this);
    }

    void Start() override { StartRoutine(Round()); }

    void OnDestroy() override {
        auto* bus = core::EventManager::i();
        if (!bus)
            return;  // already gone at shutdown
        bus->RemoveListener<&Station::OnPlayerJoined>(core::EventNames::PlayerJoined, this);
        bus->RemoveListener<&Station::OnGameStarted>(core::EventNames::GameStarted, this);
        bus->RemoveListener<&Station::OnPlayerKilled>(core::EventNames::PlayerKilled, this);
    }

  private:
    engine::Routine Round() {
        co_await engine::Wait(1.0);
        Log::Info("demo", "routine: starting the game after 1 s");
        core::EventManager::i()->Dispatch(
            core::EventNames::GameStarted,
            std::make_shared<core::EventGameStartData>(std::vector<std::uint8_t>{2}));
        co_await engine::Wait(1.0);
        core::EventManager::i()->Dispatch(
            core::EventNames::PlayerKilled,
            std::make_shared<core::EventKillPlayerData>(2, 1, 3.0f, 2.0f));
        co_await engine::EndOfFrame();
        Log::Info("demo", "routine: round over at the end of frame ", GetEngine().FrameCount());
    }

    void OnPlayerJoined(const core::EventDataPtr& data) {
        ++heard;
        Log::Info("demo", "g-pj: player ", core::EventCast<core::EventDataInt>(data)->value,
                  " joined (posted from a worker thread)");
    }
    void OnGameStarted(const core::EventDataPtr& data) {
        ++heard;
        const auto start = core::EventCast<core::EventGameStartData>(data);
        Log::Info("demo", "g-sg: game started with ", start->Vexors.size(), " Vexor");
    }
    void OnPlayerKilled(const core::EventDataPtr& data) {
        ++heard;
        const auto kill = core::EventCast<core::EventKillPlayerData>(data);
        Log::Info("demo", "g-pk: Vexor ", int{kill->Vexor}, " killed Agent ",
                  int{kill->PlayerNumber}, " at (", kill->X, ", ", kill->Y, ")");
    }
};

// A per-frame callback through the registry, leaving after three seconds.
struct Ticker {
    int frames = 0;
    void Tick() {
        ++frames;
        if (frames % 60 == 0)
            Log::Info("demo", "update registry: ", frames, " frames");
        if (frames == 180) {
            core::UpdateManager::i()->UnregisterUpdate(
                core::UpdateCallback::Of<&Ticker::Tick>(this));
        }
    }
};

void RunDemo() {
    auto clock = std::make_unique<engine::SteppedClock>();
    engine::SteppedClock& time = *clock;
    engine::Application app(std::move(clock));
    engine::Engine& engine = app.GetEngine();

    core::EventManager::Make();
    core::MainThreadQueue::initMainThreadQueue(false);
    core::UpdateManager::Make();
    Log::Info("demo", "managers made: EventManager, MainThreadExecuter, UpdateManager");

    auto* station = engine.CreateNode("Station")->AddComponent<Station>();
    engine::Node* player = engine.CreateNode("Player1");
    engine.GetTweens()
        .Move(*player, {3.0f, 2.0f, 0.0f}, 2.0)
        .SetEase(&core::Utils::Ease::BackOut)
        .OnComplete([player] {
            const engine::Vec3 at = player->WorldPosition();
            Log::Info("demo", "tween: Player1 arrived at (", at.x, ", ", at.y, ") with BackOut");
        });

    Ticker ticker;
    core::UpdateManager::i()->RegisterUpdate(core::UpdateCallback::Of<&Ticker::Tick>(&ticker));

    std::thread worker([] {
        for (int number = 1; number <= 3; ++number) {
            core::MainThreadQueue::executeInFixedUpdate([number] {
                core::EventManager::i()->Dispatch(core::EventNames::PlayerJoined, number);
            });
        }
    });
    worker.join();

    for (int frame = 0; frame < kFrames; ++frame) {
        time.Advance(kFrame);
        engine.Frame();
    }
    Log::Info("demo", kFrames, " frames in ", engine.RealTime(), " s of stepped time; ",
              station->heard, " events heard, ", ticker.frames, " registry ticks");
}

}  // namespace

int main() {
    RunDemo();
    Log::Info("vexor",
              "the game is not built yet: this was a headless demo of the event bus "
              "and the frame loop");
    return 0;
}
