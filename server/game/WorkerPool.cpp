#include "server/game/WorkerPool.h"

#include <algorithm>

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

void WorkerPool::Run(std::size_t count, std::size_t grain,
                     const std::function<void(std::size_t)>& work) {
    const std::size_t helpers = std::min(_threads.size(), count / std::max<std::size_t>(grain, 1));
    if (helpers == 0 || count < 2) {
        for (std::size_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    {
        std::lock_guard lock(_mutex);
        _work = &work;
        _count = count;
        _next = 0;
        _open = true;
        _wanted = helpers;
        ++_round;
    }
    for (std::size_t i = 0; i < helpers; ++i)
        _wake.notify_one();
    Drain();
    // Helpers that joined may still hold an index; one that wakes only now
    // finds the round closed, so the tick never waits on a slow wake-up nor
    // lets a late helper take the next round's indices.
    std::unique_lock lock(_mutex);
    _open = false;
    _done.wait(lock, [this] { return _active == 0; });
    _work = nullptr;
}

void WorkerPool::Serve(std::stop_token stop) {
    uint64_t seen = 0;
    std::unique_lock lock(_mutex);
    while (_wake.wait(lock, stop, [&] { return _round != seen; })) {
        seen = _round;
        if (!_open || _wanted == 0)
            continue;
        --_wanted;
        ++_active;
        lock.unlock();
        Drain();
        lock.lock();
        if (--_active == 0)
            _done.notify_one();
    }
}

void WorkerPool::Drain() {
    for (auto i = _next.fetch_add(1); i < _count; i = _next.fetch_add(1))
        (*_work)(i);
}

}  // namespace vexor::server::game
