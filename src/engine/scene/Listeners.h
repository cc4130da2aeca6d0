#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace vexor::engine {

// Callbacks of a UI event (a button's onClick, a slider's onValueChanged).
// Invoking runs a snapshot, so listeners may add or remove listeners.
template <typename... Args>
class Listeners {
  public:
    using Listener = std::function<void(Args...)>;

    std::uint64_t Add(Listener listener) {
        _entries.emplace_back(++_lastId, std::move(listener));
        return _lastId;
    }
    void Remove(std::uint64_t id) {
        std::erase_if(_entries, [id](const auto& entry) { return entry.first == id; });
    }
    void Clear() { _entries.clear(); }
    std::size_t Count() const { return _entries.size(); }

    void Invoke(const Args&... args) const {
        const auto snapshot = _entries;
        for (const auto& entry : snapshot) {
            if (entry.second)
                entry.second(args...);
        }
    }

  private:
    std::vector<std::pair<std::uint64_t, Listener>> _entries;
    std::uint64_t _lastId = 0;
};

}  // namespace vexor::engine
