#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

#include "core/Singleton.h"

namespace vexor::core {

// The only way other threads hand work to the main thread. Three queues, run
// at the next per-frame update, late update and fixed step of the
// "MainThreadExecuter" object. Each queue has its own lock, held only to
// append or to swap the queue out, never while actions run; an action may
// post more, which run at that queue's next pass. Actions run in the order
// they were posted.
class MainThreadQueue : public Singleton<MainThreadQueue> {
  public:
    using Action = std::function<void()>;
    static constexpr std::string_view kNodeName = "MainThreadExecuter";

    // Creates the executer once, kept across scene loads. Our engine keeps
    // no hidden or unsaved objects, so `visible` changes nothing.
    static void initMainThreadQueue(bool visible);

    // Callable from any thread. Actions posted before the executer exists
    // wait for it; those still queued when it is destroyed are dropped.
    static void executeInUpdate(Action action);
    static void executeInLateUpdate(Action action);
    static void executeInFixedUpdate(Action action);

  protected:
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void OnDestroy() override;

  private:
    class Queue {
      public:
        void Post(Action action);
        // Main thread only.
        void Drain();
        void Discard();

      private:
        std::mutex _lock;
        std::vector<Action> _queued;
        std::atomic<bool> _empty{true};
        std::vector<Action> _working;  // main thread only
    };

    // Process-wide, so posting threads never touch the component.
    static Queue s_update;
    static Queue s_lateUpdate;
    static Queue s_fixedUpdate;
};

}  // namespace vexor::core
