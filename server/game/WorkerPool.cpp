#include "server/game/WorkerPool.h"

namespace vexor::server::game {

WorkerPool::WorkerPool(int threads) {
    for (int i = 1; i < threads; ++i)
        _threads.emplace_back([this](std::stop_token stop) { Serve(stop); });
}

WorkerPool::~WorkerPool() {
    for (auto& t : _threads)
        t.request_stop();
    _wake.notify_all();
    _threads.clear();  // joins
}

void WorkerPool::Run(std::size_t count, const std::function<void(std::size_t)>& work) {
    if (_threads.empty() || count < 2) {
        for (std::size_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    {
        std::lock_guard lock(_mutex);
        _work = &work;
        _count = count;
        _next = 0;
        _busy = _threads.size();
        ++_round;
    }
    _wake.notify_all();
    Drain();
    // Every helper has to be through the round before the job may go: one
    // still waking would otherwise read the next round's indices.
    std::unique_lock lock(_mutex);
    _done.wait(lock, [this] { return _busy == 0; });
    _work = nullptr;
}

void WorkerPool::Serve(std::stop_token stop) {
    uint64_t seen = 0;
    std::unique_lock lock(_mutex);
    while (_wake.wait(lock, stop, [&] { return _round != seen; })) {
        seen = _round;
        lock.unlock();
        Drain();
        lock.lock();
        if (--_busy == 0)
            _done.notify_one();
    }
}

void WorkerPool::Drain() {
    for (auto i = _next.fetch_add(1); i < _count; i = _next.fetch_add(1))
        (*_work)(i);
}

}  // namespace vexor::server::game
