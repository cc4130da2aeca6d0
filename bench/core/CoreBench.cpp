/*
 * Times the event bus and the main-thread queue, each beside a peer that does the same work with
 * plain std::function calls, so the gap between the two is the price of the abstraction. Setup
 * runs before the timed loop, and afterwards the elapsed time is divided by the items handled. One
 * bus case measures allocations per dispatch instead of time per item.
 */
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "core/EventData.h"
#include "core/EventManager.h"
#include "core/MainThreadQueue.h"
#include "engine/scene/Application.h"
#include "goals/Goal.h"

std::uint64_t AllocationCount();

namespace vexor::core {
namespace {

struct Counter {
    int hits = 0;
    // DoNotOptimize keeps the increment from being optimised away, which would leave an empty
    // handler to time.
    void OnEvent(const EventDataPtr&) { benchmark::DoNotOptimize(++hits); }
};

void PerItem(benchmark::State& state, std::int64_t itemsPerIteration, const char* name) {
    // Rate with invert gives seconds per item: 1000 iterations of 16 listeners taking 1 ms come
    // out as 62.5 ns. Call it after the loop, since iterations() is still 0 before it starts.
    state.counters[name] =
        benchmark::Counter(static_cast<double>(state.iterations() * itemsPerIteration),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One dispatch to N listeners, payload-less: the bus's own cost.
void BM_EventDispatch(benchmark::State& state) {
    const auto listeners = state.range(0);
    EventManager bus;
    // Sized up front because listeners are registered by element address; growing the vector later
    // would move them.
    std::vector<Counter> receivers(static_cast<std::size_t>(listeners));
    for (Counter& receiver : receivers)
        bus.Listen<&Counter::OnEvent>("g-pj", &receiver);
    for (auto _ : state)
        bus.Dispatch("g-pj");
    PerItem(state, listeners, "s_per_listener");
}
BENCHMARK(BM_EventDispatch)->Arg(1)->Arg(16)->Arg(256);

// A world state's dispatch: one reused payload to the few listeners a match
// has for it. The goal is no allocation.
void BM_EventDispatchOfAReusedPayload(benchmark::State& state) {
    EventManager bus;
    std::vector<Counter> receivers(4);
    for (Counter& receiver : receivers)
        bus.Listen<&Counter::OnEvent>("g-wsr", &receiver);
    const EventDataPtr payload =
        std::make_shared<EventWorldStateData>(1, std::vector<std::uint8_t>(200, 0x5A));
    // One dispatch before the count is read keeps any first-use allocation out of the figure.
    bus.Dispatch("g-wsr", payload);
    const std::uint64_t before = AllocationCount();
    for (auto _ : state)
        bus.Dispatch("g-wsr", payload);
    // With a limit of 0, even one allocation in 1000 dispatches shows, as 0.001.
    bench::AtMost(
        state, "allocs_per_dispatch",
        static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations()),
        0);
}
BENCHMARK(BM_EventDispatchOfAReusedPayload);

// The peer: the same calls through a plain vector of std::function.
void BM_EventDispatchPeer(benchmark::State& state) {
    const auto listeners = state.range(0);
    std::vector<Counter> receivers(static_cast<std::size_t>(listeners));
    std::vector<std::function<void(const EventDataPtr&)>> calls;
    for (Counter& receiver : receivers) {
        calls.emplace_back([&receiver](const EventDataPtr& data) { receiver.OnEvent(data); });
    }
    // A null payload is enough here, as OnEvent never reads its argument.
    const EventDataPtr none;
    for (auto _ : state) {
        for (const auto& call : calls)
            call(none);
    }
    PerItem(state, listeners, "s_per_listener");
}
BENCHMARK(BM_EventDispatchPeer)->Arg(1)->Arg(16)->Arg(256);

// N posts then one frame that drains them at its fixed step.
void BM_MainThreadQueuePostDrain(benchmark::State& state) {
    const auto actions = state.range(0);
    engine::TestApplication app;
    MainThreadQueue::initMainThreadQueue(false);
    int ran = 0;
    for (auto _ : state) {
        for (std::int64_t n = 0; n < actions; ++n) {
            MainThreadQueue::executeInFixedUpdate([&ran] { ++ran; });
        }
        app.Step();
    }
    benchmark::DoNotOptimize(ran);
    // The frame's own cost is in this figure: one action bears all of it, 1000 actions share it.
    PerItem(state, actions, "s_per_action");
}
BENCHMARK(BM_MainThreadQueuePostDrain)->Arg(1)->Arg(1000);

// The peer: the same actions through an unlocked vector and one empty frame.
void BM_MainThreadQueuePostDrainPeer(benchmark::State& state) {
    const auto actions = state.range(0);
    engine::TestApplication app;
    std::vector<std::function<void()>> queue;
    int ran = 0;
    for (auto _ : state) {
        for (std::int64_t n = 0; n < actions; ++n)
            queue.emplace_back([&ran] { ++ran; });
        app.Step();
        for (auto& action : queue)
            action();
        // Without this, earlier actions would run again each iteration. The capacity stays, so
        // later rounds refill without regrowing the vector.
        queue.clear();
    }
    benchmark::DoNotOptimize(ran);
    PerItem(state, actions, "s_per_action");
}
BENCHMARK(BM_MainThreadQueuePostDrainPeer)->Arg(1)->Arg(1000);

}  // namespace
}  // namespace vexor::core
