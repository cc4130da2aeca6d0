#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vexor::engine {

class Node;
class Object;
struct RoutineTask;

// A timed sequence written as a C++20 coroutine:
//
//   Routine Blink(Node* lamp) {
//       co_await Wait(0.5f);            // scaled frame time
//       lamp->SetActive(false);
//       co_await Fade();                // a nested routine runs to its end
//   }
//   RoutineHandle h = behaviour->StartRoutine(Blink(lamp));
//
// A routine runs synchronously up to its first wait when started. Waits are
// checked after the per-frame updates, and every wait but EndOfFrame lasts at
// least until the next frame. A coroutine lambda keeps its captures in the
// lambda object, which must outlive the routine; members and free functions
// taking their state as parameters are the safer form.
class [[nodiscard]] Routine {
  public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle self) noexcept;
        void await_resume() noexcept {}
    };

    struct promise_type {
        RoutineTask* task = nullptr;
        std::coroutine_handle<> continuation;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Routine(Routine&& other) noexcept : _handle(std::exchange(other._handle, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    // Awaiting a routine from another one runs it as a nested step.
    bool await_ready() const noexcept { return !_handle || _handle.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}

  private:
    friend class RoutineRunner;
    explicit Routine(Handle handle) : _handle(handle) {}
    Handle Release() { return std::exchange(_handle, {}); }

    Handle _handle;
};

enum class WaitKind { None, Seconds, Realtime, Until, NextFrame, EndOfFrame };

struct WaitAwaiter {
    WaitKind kind;
    double seconds = 0;
    std::function<bool()> predicate;

    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle self);
    void await_resume() const noexcept {}
};

// Scaled frame time; zero, negative or non-finite waits last one frame.
inline WaitAwaiter Wait(double seconds) {
    return {WaitKind::Seconds, seconds, {}};
}
// Real time, unaffected by the time scale.
inline WaitAwaiter WaitRealtime(double seconds) {
    return {WaitKind::Realtime, seconds, {}};
}
// Polled once per frame after the updates, from the next frame on.
inline WaitAwaiter WaitUntil(std::function<bool()> predicate) {
    return {WaitKind::Until, 0, std::move(predicate)};
}
inline WaitAwaiter NextFrame() {
    return {WaitKind::NextFrame, 0, {}};
}
// After the late updates and rendering of the current frame.
inline WaitAwaiter EndOfFrame() {
    return {WaitKind::EndOfFrame, 0, {}};
}

// Identifies a started routine; zero is "none".
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(RoutineHandle, RoutineHandle) = default;
};

// Runs the started routines of one engine.
class RoutineRunner {
  public:
    struct Times {
        std::uint64_t frame;
        double time;
        double realtime;
    };

    explicit RoutineRunner(const Times& times);
    ~RoutineRunner();
    RoutineRunner(const RoutineRunner&) = delete;
    RoutineRunner& operator=(const RoutineRunner&) = delete;

    // `owner` is the node or component the routine belongs to, `ownerNode`
    // the node whose activation scopes it.
    RoutineHandle Start(Routine routine, const Object* owner, const Node* ownerNode);
    void Stop(RoutineHandle handle);
    void StopOwnedBy(const Object* owner);
    // Ends every routine whose node is no longer active in the hierarchy.
    void StopInactive();
    // Ends every routine whose owner or node has been destroyed.
    void StopDead();
    void StopAll();
    bool IsRunning(RoutineHandle handle) const;
    std::size_t Count() const;

    // The per-frame pass (after the updates) and the end-of-frame pass.
    void RunFramePass();
    void RunEndOfFramePass();

  private:
    void RunPass(bool endOfFrame);
    template <typename Pred>
    void StopWhere(Pred&& pred);
    void Resume(RoutineTask& task);
    void Release(RoutineTask& task);
    bool Due(const RoutineTask& task, bool endOfFrame, std::uint64_t serialLimit) const;

    const Times& _times;
    std::vector<std::unique_ptr<RoutineTask>> _tasks;
    std::uint64_t _nextId = 1;
    std::uint64_t _serial = 0;
    int _passDepth = 0;
};

}  // namespace vexor::engine
