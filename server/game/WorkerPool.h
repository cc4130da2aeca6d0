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
class WorkerPool {
  public:
    // `threads` counts the caller; below 1 means 1.
    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int Threads() const { return static_cast<int>(_threads.size()) + 1; }
    void Run(std::size_t count, const std::function<void(std::size_t)>& work);

  private:
    void Serve(std::stop_token stop);
    void Drain();

    std::mutex _mutex;
    std::condition_variable_any _wake;
    std::condition_variable _done;
    const std::function<void(std::size_t)>* _work = nullptr;
    std::size_t _count = 0;
    std::atomic<std::size_t> _next = 0;
    std::size_t _busy = 0;  // helpers not yet through the current round
    uint64_t _round = 0;
    std::vector<std::jthread> _threads;  // last: they stop before the rest goes
};

}  // namespace vexor::server::game
