#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vexor::engine {

class Object;

// Identifies a delayed or repeating call; zero is "none".
struct CallHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(CallHandle, CallHandle) = default;
};

// Delayed and repeating calls on scaled frame time, run after the routines.
// A call with an owner is dropped once the owner is destroyed. A call runs
// at most once per frame; a repeating one that falls behind catches up one
// interval per frame.
class Scheduler {
  public:
    explicit Scheduler(const double& time) : _time(time) {}

    CallHandle After(double delay, std::function<void()> call, const Object* owner = nullptr);
    // First run after `delay`, then every `interval` (non-positive: every
    // frame) until cancelled.
    CallHandle Every(double delay, double interval, std::function<void()> call,
                     const Object* owner = nullptr);
    void Cancel(CallHandle handle);
    void CancelOwnedBy(const Object* owner);
    bool IsPending(CallHandle handle) const;
    std::size_t Count() const;

    void Run();

  private:
    struct Call {
        std::uint64_t id;
        double due;
        double interval;  // < 0: once
        std::function<void()> fn;
        const Object* owner;
        std::weak_ptr<const void> ownerAlive;
        bool cancelled = false;
    };

    CallHandle Add(double delay, double interval, std::function<void()> call, const Object* owner);

    const double& _time;
    std::vector<Call> _calls;
    std::uint64_t _nextId = 1;
};

}  // namespace vexor::engine
