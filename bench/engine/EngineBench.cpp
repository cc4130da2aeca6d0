#include <benchmark/benchmark.h>

#include "engine/anim/Tween.h"
#include "engine/scene/Application.h"
#include "engine/scene/Node.h"

namespace vexor::engine {
namespace {

struct Spinner : Behaviour {
    float angle = 0;
    void Update() override { angle += GetEngine().DeltaTime(); }
};

Routine Pulse(Node* node) {
    for (;;) {
        co_await NextFrame();
        node->SetLocalScale(node->LocalScale() * 1.0f);
        co_await Wait(0.05);
    }
}

// One frame of a scene of `nodes` nodes, each with an updating component,
// and with `busy` also a running routine and an endless tween.
void RunFrames(benchmark::State& state, bool busy) {
    const auto nodes = static_cast<int>(state.range(0));
    TestApplication app;
    Engine& engine = app.GetEngine();
    Node* root = engine.CreateNode("Root");
    for (int i = 0; i < nodes; ++i) {
        Node* node = root->CreateChild("N");
        node->AddComponent<Spinner>();
        if (!busy)
            continue;
        node->StartRoutine(Pulse(node));
        engine::Tweens::Of(engine).LocalMove(*node, {10, 0, 0}, 1).SetLoops(-1, LoopType::Yoyo);
    }
    app.Step();
    for (auto _ : state)
        app.Step();
    // Seconds per node and frame (printed with an SI suffix, e.g. 60n).
    state.counters["per_node"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * nodes,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The peer: the same nodes with only their per-frame update.
void BM_FrameUpdatesOnly(benchmark::State& state) {
    RunFrames(state, false);
}
void BM_FrameWithRoutinesAndTweens(benchmark::State& state) {
    RunFrames(state, true);
}

BENCHMARK(BM_FrameUpdatesOnly)->Arg(1000);
BENCHMARK(BM_FrameWithRoutinesAndTweens)->Arg(1000);

}  // namespace
}  // namespace vexor::engine
