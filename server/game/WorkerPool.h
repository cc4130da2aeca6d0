#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vexor::server::game {

// A fixed set of threads that runs one job over the indices [0, count) at a
// time: each index goes to exactly one thread, the caller's included, and
// Run returns once all are done. A pool of one thread runs everything inline.
// Each thread gets at least `grain` indices: waking a helper for less work
// than that costs more than it saves.
class WorkerPool {
  public:
    // `threads` counts the caller; below 1 means 1.
    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int Threads() const { return static_cast<int>(_threads.size()) + 1; }
    void Run(std::size_t count, std::size_t grain, const std::function<void(std::size_t)>& work);

  private:
    void Serve(std::stop_token stop);
    void Drain();

    std::mutex _mutex;
    std::condition_variable_any _wake;
    std::condition_variable _done;
    const std::function<void(std::size_t)>* _work = nullptr;
    std::size_t _count = 0;
    std::atomic<std::size_t> _next = 0;
    bool _open = false;       // helpers may still join the current round
    std::size_t _wanted = 0;  // helpers the current round may still take
    std::size_t _active = 0;  // helpers in the current round
    uint64_t _round = 0;
    std::vector<std::jthread> _threads;  // last: they stop before the rest goes
};

}  // namespace vexor::server::game
